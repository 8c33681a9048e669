// The find panel at work, as an end user would use it: a form with an InterBase find panel
// bound to a table of customers in a Firebird database; the user types key values and asks for
// the exact record and for the nearest one, and the program prints what was found.
//
// Usage: ib_find_demo [database file]. Without one, the database is
// $XDG_DATA_HOME/quorvel/customers.fdb (or ~/.local/share/quorvel/customers.fdb). It is created,
// with the sample customers that qvhost's search uses too, on first use; the embedded engine
// opens it, no server needed.
#include "QuorvelIB7/QvlIBSet.h"
#include "SampleCustomers.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

void PrintRecord(const char* What, db::TDataSet& Ds) {
  // The customer's ID, as qvhost prints it, and its position in the index's order.
  std::printf(
      "  %-34s -> #%s (record %lld) %s, %s (%s)\n", What, Ds.FieldByName("ID").AsString().c_str(),
      static_cast<long long>(Ds.RecNo()), Ds.FieldByName("LAST_NAME").AsString().c_str(),
      Ds.FieldByName("FIRST_NAME").AsString().c_str(), Ds.FieldByName("CITY").AsString().c_str());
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
std::string DatabasePath(int Argc, char** Argv) {
  return Argc > 1 ? std::string(Argv[1])
                  : samples::DefaultFile(samples::TSampleFamily::InterBase).string();
}

} // namespace

int main(int argc, char** argv) {
  try {
    const std::string path = DatabasePath(argc, argv);
    const std::unique_ptr<samples::TSample> sample =
        samples::OpenSample(samples::TSampleFamily::InterBase, path);
    if (sample->Created())
      std::printf("Created %s\n", path.c_str());
    db::TDataSet& customers = sample->DataSet();

    vcl::TComponent form(nullptr);
    auto* panel = new QvlIBSet::TQVIBFindPanel(&form); // the form owns it
    panel->SetDataSet(&customers);

    std::printf("Customers by last and first name in %s, %lld records; the panel searches %d "
                "fields.\n",
                path.c_str(), static_cast<long long>(customers.RecordCount()), panel->ValueCount());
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
