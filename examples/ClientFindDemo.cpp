// A find panel on a client data set file: the customers are put into a client data set with an
// index and saved to a file; a second data set loads the file, and the client data set
// module's find panel searches it through its search key (SetKey, GotoKey, GotoNearest).
//
// Usage: client_find_demo [FILE.cds]. The file is made when it is not there; without one, the
// program makes it in a temporary folder and removes it at the end.
#include "ClientCustomers.h"

#include <quorvel/QuorvelClient7/QvlClientSet.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  try {
    const examples::TExampleFile file(argc, argv, "customers.cds");
    if (!file.Exists()) {
      cds::TClientDataSet made(nullptr);
      examples::FillCustomers(made);
      made.SaveToFile(file.Path());
    }

    cds::TClientDataSet customers(nullptr);
    customers.LoadFromFile(file.Path());
    customers.SetIndexName("BY_NAME");
    examples::SearchWithPanel<QvlClientSet::TQVClientFindPanel>(
        customers,
        "Client data set file " + file.Path() + ", " + std::to_string(customers.RecordCount()) +
            " records, index BY_NAME:",
        {{true, {"Müller", "Karl"}},
         {true, {"ROSSI", "Giulia"}},
         {true, {"Nowak", "Jan"}},
         {false, {"Mo"}}});
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "client_find_demo: %s\n", error.what());
    return 1;
  }
}
