// Databases of the kind a user points the host at, one per family, all holding the same
// orders: a table whose name has a space and quotes, without a primary key, with a compound
// index, a descending index, a case-insensitive index and an index over a date field; and (in
// the families with several tables) a second table with a primary key.
#pragma once

#include "support/TempFolder.h"

#include <string>

namespace hosttest {

// The orders table's name, as the engines store it.
inline constexpr const char* OrdersTable = "Dave's \"big\" orders";
// The second table (InterBase and ADO families), with the primary key ID.
inline constexpr const char* OtherTable = "OTHER";

// The orders (ID, CUSTOMER, REGION, CITY, ORDERED, AMOUNT, NOTE):
//   1 Dave   North Oslo   2024-02-29  12.50 NULL
//   2 anna   North Bergen 2023-12-31  99.95 rush
//   3 Émile  South Nice   2024-01-15   5.00 say "hi", then go
//   4 Bob    South Lyon   2022-07-04 250.00 NULL
// Indexes: BY_REGION_CITY (REGION;CITY), BY_AMOUNT_DESC (AMOUNT, descending), BY_CUSTOMER
// (CUSTOMER, case-insensitive), BY_ORDERED (ORDERED).

// Makes the Firebird database "orders.fdb" in Folder (embedded engine) and answers its path.
std::string MakeFirebirdOrders(const qvtest::TTempFolder& Folder);
// Makes the Firebird database "many.fdb" in Folder, whose view MANY (ID, NAME) answers 300,000
// rows made by the engine on the fly, and answers its path: a read that takes a while.
std::string MakeFirebirdMany(const qvtest::TTempFolder& Folder);
// Makes the SQLite file "orders.sqlite" in Folder and answers its path.
std::string MakeSqliteOrders(const qvtest::TTempFolder& Folder);
// Makes the SQLite file "names.sqlite" in Folder and answers its path: a table NAMES whose
// columns' names are as wide on a terminal as they are long in characters or not: ID (primary
// key), 名前 (two wide characters), Café (é composed), Café (e and a combining accent), with
// one row: 1, Anna, composed, decomposed.
std::string MakeSqliteNames(const qvtest::TTempFolder& Folder);
// Makes the client data set file named after OrdersTable in Folder and answers its path.
std::string MakeClientOrders(const qvtest::TTempFolder& Folder);

} // namespace hosttest
