// The users' databases of the host's program tests. The SQL is fixed text of the test.
#include "UserFixtures.h"

#include <quorvel/ado/ADODB.h>
#include <quorvel/clientdata/ClientDataSet.h>
#include <quorvel/interbase/IBDatabase.h>
#include <quorvel/interbase/IBQuery.h>

#include <cstdio>
#include <fstream>

namespace hosttest {

namespace {

// One order as plain literals, shared by the three builders of the orders table so that their
// files hold equal rows. Date() and Note() turn parts of it into variants, while the SQLite
// builder formats the date itself. The header lists the same rows, so a change here needs one
// there.
struct TOrder {
  int32_t Id;
  const char* Customer;
  const char* Region;
  const char* City;
  int Year, Month, Day;
  const char* Amount;
  const char* Note; // null: NULL
};

// These values tell a right comparison from a wrong one: ignoring case, anna comes before Bob, but
// bytewise after Dave; as a number 5.00 is the least amount, but as text 12.50 is.
constexpr TOrder Orders[] = {
    {1, "Dave", "North", "Oslo", 2024, 2, 29, "12.50", nullptr},
    {2, "anna", "North", "Bergen", 2023, 12, 31, "99.95", "rush"},
    {3, "Émile", "South", "Nice", 2024, 1, 15, "5.00", "say \"hi\", then go"},
    {4, "Bob", "South", "Lyon", 2022, 7, 4, "250.00", nullptr},
};

// The orders table's name as an SQL identifier.
const std::string QuotedOrders = "\"Dave's \"\"big\"\" orders\"";

// Gives the date as a date-time variant for the Firebird and client builders; SQLite gets text
// instead.
rtl::Variant Date(const TOrder& Order) {
  return rtl::Variant::FromDateTime(rtl::EncodeDateTime(Order.Year, Order.Month, Order.Day));
}

// The null test has to come first, since a std::string must not be built from a null pointer. NULL
// stays distinct from an empty text.
rtl::Variant Note(const TOrder& Order) {
  return Order.Note != nullptr ? rtl::Variant(std::string(Order.Note)) : rtl::Variant::Null();
}

} // namespace

// Commits the schema statement by statement, then inserts the four orders in one transaction and
// closes the database, so that the path is answered with no connection of this function left on
// the file.
std::string MakeFirebirdOrders(const qvtest::TTempFolder& Folder) {
  const std::string path = Folder.File("orders.fdb");
  ib::TIBDatabase database(nullptr);
  ib::TIBTransaction transaction(nullptr);
  database.SetDatabaseName(path);
  database.SetDefaultTransaction(&transaction);
  database.CreateDatabase();
  // Runs one statement in a query of its own and commits it. Firebird puts a table into effect at
  // the commit, so the inserts further down depend on the earlier commits.
  auto run = [&](const std::string& Sql) {
    ib::TIBQuery query(nullptr);
    query.SetDatabase(&database);
    query.SetSQL(Sql);
    query.ExecSQL();
    transaction.Commit();
  };
  // UNICODE_CI is a collation of UTF8, so this column relies on the database's default character
  // set. ID is only NOT NULL: the table has to stay without a primary key.
  run("CREATE TABLE " + QuotedOrders +
      " (ID INTEGER NOT NULL, CUSTOMER VARCHAR(30) COLLATE UNICODE_CI, REGION VARCHAR(20),"
      " CITY VARCHAR(20), ORDERED DATE, AMOUNT NUMERIC(10, 2), NOTE VARCHAR(40))");
  run("CREATE INDEX BY_REGION_CITY ON " + QuotedOrders + " (REGION, CITY)");
  // Firebird sets the direction for the whole index, where SQLite sets it per column.
  run("CREATE DESCENDING INDEX BY_AMOUNT_DESC ON " + QuotedOrders + " (AMOUNT)");
  // Nothing here asks for ignoring case; the index takes that from the column's collation.
  run("CREATE INDEX BY_CUSTOMER ON " + QuotedOrders + " (CUSTOMER)");
  run("CREATE INDEX BY_ORDERED ON " + QuotedOrders + " (ORDERED)");
  run("CREATE TABLE OTHER (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))");
  run("INSERT INTO OTHER VALUES (1, 'one')");
  ib::TIBQuery insert(nullptr);
  insert.SetDatabase(&database);
  insert.SetSQL("INSERT INTO " + QuotedOrders +
                " VALUES (:ID, :CUSTOMER, :REGION, :CITY, :ORDERED, :AMOUNT, :NOTE)");
  // One query serves the four rows, so each parameter is set anew every time. Bob's NULL note, for
  // example, has to replace the text left by order 3.
  for (const TOrder& order : Orders) {
    insert.ParamByName("ID").Value = rtl::Variant(order.Id);
    insert.ParamByName("CUSTOMER").Value = rtl::Variant(std::string(order.Customer));
    insert.ParamByName("REGION").Value = rtl::Variant(std::string(order.Region));
    insert.ParamByName("CITY").Value = rtl::Variant(std::string(order.City));
    insert.ParamByName("ORDERED").Value = Date(order);
    // Handed over as text, so that 99.95, which has no exact binary fraction, does not pass
    // through a double here.
    insert.ParamByName("AMOUNT").Value = rtl::Variant(std::string(order.Amount));
    insert.ParamByName("NOTE").Value = Note(order);
    insert.ExecSQL();
  }
  // Until this commit other connections would see the orders table empty.
  transaction.Commit();
  database.Close();
  return path;
}

// Stores no rows of its own: the file holds just a view, and the engine computes its rows whenever
// they are read.
std::string MakeFirebirdMany(const qvtest::TTempFolder& Folder) {
  const std::string path = Folder.File("many.fdb");
  ib::TIBDatabase database(nullptr);
  ib::TIBTransaction transaction(nullptr);
  database.SetDatabaseName(path);
  database.SetDefaultTransaction(&transaction);
  database.CreateDatabase();
  ib::TIBQuery query(nullptr);
  query.SetDatabase(&database);
  // The cross join cubes the row count of the system table RDB$TYPES, so 67 rows there are enough
  // (67 * 67 * 67 = 300,763) and FIRST cuts the rest. Types 1, 2 and 3 give the ID 1002003. IDs
  // can repeat, as RDB$TYPE is unique only within one field name, and without ORDER BY the row
  // order is not fixed.
  query.SetSQL("CREATE VIEW MANY (ID, NAME) AS SELECT FIRST 300000"
               " a.RDB$TYPE * 1000000 + b.RDB$TYPE * 1000 + c.RDB$TYPE, a.RDB$TYPE_NAME"
               " FROM RDB$TYPES a CROSS JOIN RDB$TYPES b CROSS JOIN RDB$TYPES c");
  query.ExecSQL();
  transaction.Commit();
  database.Close();
  return path;
}

namespace {

// Makes the empty SQLite file Path and opens Connection on it.
void CreateSqlite(ado::TADOConnection& Connection, const std::string& Path) {
  std::ofstream(Path, std::ios::binary); // the engine opens only existing files
  Connection.SetConnectionString("Data Source=\"" + Path + "\"");
  Connection.Open();
}

} // namespace

std::string MakeSqliteNames(const qvtest::TTempFolder& Folder) {
  const std::string path = Folder.File("names.sqlite");
  ado::TADOConnection connection(nullptr);
  CreateSqlite(connection, path);
  // The escapes keep the two accented names apart even if an editor normalizes the source. SQLite
  // does not normalize names, so they are two columns: in UTF-8 the composed one takes 5 bytes,
  // the decomposed one 6, and both fill four terminal cells.
  connection.Execute("CREATE TABLE NAMES (ID INTEGER PRIMARY KEY, \"\u540d\u524d\" TEXT,"
                     " \"Caf\u00e9\" TEXT, \"Cafe\u0301\" TEXT);"
                     "INSERT INTO NAMES VALUES (1, 'Anna', 'composed', 'decomposed')");
  return path;
}

std::string MakeSqliteOrders(const qvtest::TTempFolder& Folder) {
  const std::string path = Folder.File("orders.sqlite");
  ado::TADOConnection connection(nullptr);
  CreateSqlite(connection, path);
  // NOCASE on the column makes BY_CUSTOMER ignore case, but it folds ASCII letters only, so É and
  // é would still differ.
  connection.Execute("CREATE TABLE " + QuotedOrders +
                     " (ID INTEGER NOT NULL, CUSTOMER VARCHAR(30) COLLATE NOCASE,"
                     " REGION VARCHAR(20), CITY VARCHAR(20), ORDERED DATE, AMOUNT DECIMAL(10, 2),"
                     " NOTE VARCHAR(40));"
                     "CREATE INDEX BY_REGION_CITY ON " +
                     QuotedOrders +
                     " (REGION, CITY);"
                     "CREATE INDEX BY_AMOUNT_DESC ON " +
                     QuotedOrders +
                     " (AMOUNT DESC);"
                     "CREATE INDEX BY_CUSTOMER ON " +
                     QuotedOrders +
                     " (CUSTOMER);"
                     "CREATE INDEX BY_ORDERED ON " +
                     QuotedOrders +
                     " (ORDERED);"
                     "CREATE TABLE OTHER (ID INTEGER PRIMARY KEY, NAME TEXT);"
                     "INSERT INTO OTHER VALUES (1, 'one')");
  ado::TADOQuery insert(nullptr);
  insert.SetConnection(&connection);
  insert.SetSQL("INSERT INTO " + QuotedOrders +
                " VALUES (:ID, :CUSTOMER, :REGION, :CITY, :ORDERED, :AMOUNT, :NOTE)");
  for (const TOrder& order : Orders) {
    insert.Parameters().SetValue("ID", rtl::Variant(order.Id));
    insert.Parameters().SetValue("CUSTOMER", rtl::Variant(std::string(order.Customer)));
    insert.Parameters().SetValue("REGION", rtl::Variant(std::string(order.Region)));
    insert.Parameters().SetValue("CITY", rtl::Variant(std::string(order.City)));
    // As a user's own file holds a date: ISO text.
    char date[16];
    // The zero padding makes text order equal date order, which BY_ORDERED needs: 2022-07-04 sorts
    // before 2023-12-31. Ten characters and the terminator fit the buffer.
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", order.Year, order.Month, order.Day);
    insert.Parameters().SetValue("ORDERED", rtl::Variant(std::string(date)));
    // Converted to a decimal before it is bound, unlike in the other two builders, which pass the
    // text on.
    insert.Parameters().SetValue("AMOUNT", rtl::Variant(std::string(order.Amount)).AsDecimal());
    insert.Parameters().SetValue("NOTE", Note(order));
    insert.ExecSQL();
  }
  connection.Close();
  return path;
}

// Builds the table in memory and writes it out at the end. The file holds a single table, so the
// orders' name goes into the file name and there is no OTHER table.
std::string MakeClientOrders(const qvtest::TTempFolder& Folder) {
  const std::string path = Folder.File(std::string(OrdersTable) + ".cds");
  cds::TClientDataSet table(nullptr);
  table.FieldDefs().Add("ID", db::TFieldType::ftInteger, 0, true);
  table.FieldDefs().Add("CUSTOMER", db::TFieldType::ftString, 30);
  table.FieldDefs().Add("REGION", db::TFieldType::ftString, 20);
  table.FieldDefs().Add("CITY", db::TFieldType::ftString, 20);
  table.FieldDefs().Add("ORDERED", db::TFieldType::ftDate);
  // For ftBCD the size is the number of decimals, not a length as for the strings.
  table.FieldDefs().Add("AMOUNT", db::TFieldType::ftBCD, 2);
  table.FieldDefs().Add("NOTE", db::TFieldType::ftString, 40);
  table.CreateDataSet();
  table.AddIndex("BY_REGION_CITY", "REGION;CITY");
  table.AddIndex("BY_AMOUNT_DESC", "AMOUNT", {db::TIndexOption::ixDescending});
  // Here ignoring case belongs to the index, not to the column as in the SQL families.
  table.AddIndex("BY_CUSTOMER", "CUSTOMER", {db::TIndexOption::ixCaseInsensitive});
  table.AddIndex("BY_ORDERED", "ORDERED");
  for (const TOrder& order : Orders) {
    table.Append();
    table.FieldByName("ID").SetValue(rtl::Variant(order.Id));
    table.FieldByName("CUSTOMER").SetValue(rtl::Variant(std::string(order.Customer)));
    table.FieldByName("REGION").SetValue(rtl::Variant(std::string(order.Region)));
    table.FieldByName("CITY").SetValue(rtl::Variant(std::string(order.City)));
    table.FieldByName("ORDERED").SetValue(Date(order));
    table.FieldByName("AMOUNT").SetValue(rtl::Variant(std::string(order.Amount)));
    table.FieldByName("NOTE").SetValue(Note(order));
    // Ends the Append above; the row joins the data set only when posted.
    table.Post();
  }
  table.SaveToFile(path);
  return path;
}

} // namespace hosttest
