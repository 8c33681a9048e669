// Helpers shared by the client data set tests: a fresh temporary folder per test, and reading a
// data set's records back in its current order.
#pragma once

#include "support/TempFolder.h"

#include "clientdata/ClientDataSet.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace cdstest {

using TTempFolder = qvtest::TTempFolder;

// The values of field Name over every record, in the data set's current order, as display
// text ("'a'", "3", "Null"), a string whole; the cursor ends on the last record.
inline std::vector<std::string> Column(db::TDataSet& DataSet, const std::string& Name) {
  std::vector<std::string> values;
  db::TField& field = DataSet.FieldByName(Name);
  for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
    const rtl::Variant value = field.Value();
    values.push_back(value.VarType() == rtl::TVarType::String ? "'" + value.AsString() + "'"
                                                              : value.ToDisplay());
  }
  return values;
}

// Appends and posts one record whose fields take Values in field order.
inline void AppendRecord(db::TDataSet& DataSet, const std::vector<rtl::Variant>& Values) {
  DataSet.Append();
  for (size_t i = 0; i < Values.size(); ++i)
    DataSet.Fields(static_cast<int>(i)).SetValue(Values[i]);
  DataSet.Post();
}

} // namespace cdstest
