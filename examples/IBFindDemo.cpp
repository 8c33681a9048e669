// The find panel at work, as an end user would use it: a form with an InterBase find panel
// bound to a table of customers in a Firebird database; the user types key values and asks for
// the exact record and for the nearest one, and the program prints what was found.
//
// Usage: ib_find_demo [database file]. Without one, the database is
// $XDG_DATA_HOME/quorvel/customers.fdb (or ~/.local/share/quorvel/customers.fdb). It is created,
// with its customers, on first use; the embedded engine opens it, no server needed.
#include "QvlIBSet.h"
#include "interbase/IBDatabase.h"
#include "interbase/IBTable.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Customer {
  const char* Last;
  const char* First;
  const char* City;
};

const Customer Customers[] = {
    {"Andersen", "Lene", "Aarhus"}, {"Bauer", "Jonas", "Graz"},     {"Ekström", "Ayşe", "Malmö"},
    {"Dubois", "Claire", "Lyon"},   {"Müller", "Jörg", "Zürich"},   {"Müller", "Karl", "Bern"},
    {"Nowak", "Piotr", "Kraków"},   {"O'Brien", "Siobhán", "Cork"}, {"Rossi", "Giulia", "Torino"},
    {"Straße", "Uwe", "Kassel"},
};

void PrintRecord(const char* What, db::TDataSet& Ds) {
  std::printf("  %-34s -> #%lld %s, %s (%s)\n", What, static_cast<long long>(Ds.RecNo()),
              Ds.FieldByName("LAST_NAME").AsString().c_str(),
              Ds.FieldByName("FIRST_NAME").AsString().c_str(),
              Ds.FieldByName("CITY").AsString().c_str());
}

// Types Texts into the panel's key fields, as the user would, and runs one search.
void Search(QvlIBSet::TQVIBFindPanel& Panel, db::TDataSet& Ds, bool Exact,
            const std::vector<std::string>& Texts) {
  Panel.ClearKeys();
  std::string typed;
  for (size_t i = 0; i < Texts.size(); ++i) {
    Panel.SetKeyText(static_cast<int>(i), Texts[i]);
    typed += (i ? ", " : "") + ("\"" + Texts[i] + "\"");
  }
  const std::string what = std::string(Exact ? "exact " : "nearest ") + typed;
  if (!Exact) {
    Panel.FindNearest();
    PrintRecord(what.c_str(), Ds);
  } else if (Panel.FindKey()) {
    PrintRecord(what.c_str(), Ds);
  } else {
    std::printf("  %-34s -> not found\n", what.c_str());
  }
}

// The database file: the one named on the command line, else the user's data folder's.
std::filesystem::path DatabasePath(int Argc, char** Argv) {
  if (Argc > 1)
    return Argv[1];
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  std::filesystem::path folder = data != nullptr && *data == '/' ? std::filesystem::path(data)
                                 : home != nullptr ? std::filesystem::path(home) / ".local/share"
                                                   : std::filesystem::temp_directory_path();
  return folder / "quorvel" / "customers.fdb";
}

// Runs Sql in the database's default transaction and commits it.
void Run(ib::TIBDatabase& Db, const std::string& Sql) {
  ib::TIBQuery query(nullptr);
  query.SetDatabase(&Db);
  query.SetSQL(Sql);
  query.ExecSQL();
  Db.DefaultTransaction()->Commit();
}

// Creates the database with its table of customers. LAST_NAME's collation ignores case, so the
// index BY_NAME over it is case-insensitive and so is the panel's search on it.
void CreateCustomers(ib::TIBDatabase& Db) {
  Db.CreateDatabase();
  Run(Db, "CREATE TABLE CUSTOMERS (ID INTEGER NOT NULL PRIMARY KEY, "
          "LAST_NAME VARCHAR(30) COLLATE UNICODE_CI, FIRST_NAME VARCHAR(30), CITY VARCHAR(30))");
  Run(Db, "CREATE INDEX BY_NAME ON CUSTOMERS (LAST_NAME, FIRST_NAME)");
  ib::TIBQuery insert(nullptr);
  insert.SetDatabase(&Db);
  insert.SetSQL("INSERT INTO CUSTOMERS VALUES (:ID, :LAST, :FIRST, :CITY)");
  int32_t id = 1;
  for (const Customer& c : Customers) {
    insert.ParamByName("ID").Value = rtl::Variant(id++);
    insert.ParamByName("LAST").Value = rtl::Variant(c.Last);
    insert.ParamByName("FIRST").Value = rtl::Variant(c.First);
    insert.ParamByName("CITY").Value = rtl::Variant(c.City);
    insert.ExecSQL();
  }
  Db.DefaultTransaction()->Commit();
}

} // namespace

int main(int argc, char** argv) {
  try {
    const std::filesystem::path path = DatabasePath(argc, argv);
    ib::TIBDatabase database(nullptr);
    ib::TIBTransaction transaction(nullptr);
    database.Rename("CustomersDb");
    database.SetDatabaseName(path.string());
    database.SetDefaultTransaction(&transaction);
    if (std::filesystem::exists(path)) {
      database.Open();
    } else {
      std::filesystem::create_directories(path.parent_path());
      std::printf("Creating %s\n", path.string().c_str());
      CreateCustomers(database);
    }

    ib::TIBTable customers(nullptr);
    customers.Rename("Customers");
    customers.SetDatabase(&database);
    customers.SetTableName("CUSTOMERS");
    customers.IndexDefs().Update();
    customers.SetIndexName("BY_NAME");
    customers.Open();

    vcl::TComponent form(nullptr);
    auto* panel = new QvlIBSet::TQVIBFindPanel(&form); // the form owns it
    panel->SetDataSet(&customers);

    std::printf("Customers by last and first name in %s, %lld records; the panel searches %d "
                "fields.\n",
                path.string().c_str(), static_cast<long long>(customers.RecordCount()),
                panel->ValueCount());
    Search(*panel, customers, true, {"Müller", "Karl"});
    Search(*panel, customers, true, {"STRASSE"});
    Search(*panel, customers, true, {"Nowak", "Jan"});
    Search(*panel, customers, false, {"Ro"});
    Search(*panel, customers, false, {"Mo"});
    Search(*panel, customers, false, {"Zeller"});
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ib_find_demo: %s\n", e.what());
    return 1;
  }
}
