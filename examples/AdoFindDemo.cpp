// A find panel on an SQLite table: the ADO module's find panel bound to a table read through a
// server cursor, so that each search seeks on the table's index.
//
// Usage: ado_find_demo [DATABASE.sqlite]. The file is made with a table CUSTOMERS when it is
// not there; without one, the program makes it in a temporary folder and removes it at the end.
#include "AdoCustomers.h"

#include <quorvel/QuorvelAdo7/QvlAdoSet.h>

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
  try {
    const examples::TExampleFile file(argc, argv, "customers.sqlite");
    ado::TADOConnection connection(nullptr);
    examples::OpenCustomerFile(connection, file.Path());
    const auto customers = examples::OpenCustomers(connection);
    examples::SearchWithPanel<QvlAdoSet::TQVAdoFindPanel>(
        *customers, "SQLite table CUSTOMERS in " + file.Path() + ", index BY_NAME:",
        {{true, {"Müller", "Karl"}}, {true, {"NOWAK"}}, {true, {"Nowak", "Jan"}}, {false, {"Ro"}}});
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ado_find_demo: %s\n", error.what());
    return 1;
  }
}
