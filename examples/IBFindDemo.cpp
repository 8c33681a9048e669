// The find panel at work, as an end user would use it: a form with an InterBase find panel
// bound to a data set of customers; the user types key values and asks for the exact record
// and for the nearest one, and the program prints what was found.
#include "QvlIBSet.h"
#include "interbase/IBCustomDataSet.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Customer {
  const char* Last;
  const char* First;
  const char* City;
};

const Customer Customers[] = {
    {"Andersen", "Lene", "Aarhus"}, {"Bauer", "Jonas", "Graz"},     {"Çelik", "Ayşe", "Izmir"},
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

} // namespace

int main() {
  try {
    ib::TIBBufferDataSet customers(nullptr);
    customers.Rename("Customers");
    customers.FieldDefs().Add("ID", db::TFieldType::ftInteger);
    customers.FieldDefs().Add("LAST_NAME", db::TFieldType::ftString, 30);
    customers.FieldDefs().Add("FIRST_NAME", db::TFieldType::ftString, 30);
    customers.FieldDefs().Add("CITY", db::TFieldType::ftString, 30);
    customers.CreateDataSet();
    int id = 1;
    for (const Customer& c : Customers)
      customers.AppendRecord({rtl::Variant(id++), c.Last, c.First, c.City});
    db::TIndexDef& byName = customers.IndexDefs().Add("BY_NAME", "LAST_NAME;FIRST_NAME");
    byName.CaseInsFields = "LAST_NAME";
    customers.SetIndexName("BY_NAME");

    vcl::TComponent form(nullptr);
    auto* panel = new QvlIBSet::TQVIBFindPanel(&form); // the form owns it
    panel->SetDataSet(&customers);

    std::printf("Customers by last and first name, %lld records; the panel searches %d fields.\n",
                static_cast<long long>(customers.RecordCount()), panel->ValueCount());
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
