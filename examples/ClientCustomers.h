// The customers in a client data set, for the examples that keep them there.
#pragma once

#include "Customers.h"

#include <quorvel/clientdata/ClientDataSet.h>

namespace examples {

// Makes Customers' fields, opens it empty, adds the index BY_NAME (case-insensitive on
// LAST_NAME) and appends every customer.
inline void FillCustomers(cds::TClientDataSet& Customers) {
  Customers.FieldDefs().Add("ID", db::TFieldType::ftInteger, 0, true);
  Customers.FieldDefs().Add("LAST_NAME", db::TFieldType::ftString, 30);
  Customers.FieldDefs().Add("FIRST_NAME", db::TFieldType::ftString, 30);
  Customers.FieldDefs().Add("CITY", db::TFieldType::ftString, 30);
  Customers.CreateDataSet();
  Customers.AddIndex("BY_NAME", "LAST_NAME;FIRST_NAME", {}, {}, "LAST_NAME");
  for (const TCustomer& c : examples::Customers) {
    Customers.Append();
    Customers.FieldByName("ID").SetValue(rtl::Variant(c.Id));
    Customers.FieldByName("LAST_NAME").SetValue(rtl::Variant(c.Last));
    Customers.FieldByName("FIRST_NAME").SetValue(rtl::Variant(c.First));
    Customers.FieldByName("CITY").SetValue(rtl::Variant(c.City));
    Customers.Post();
  }
}

} // namespace examples
