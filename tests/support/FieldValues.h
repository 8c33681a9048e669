// The values one field takes over a whole data set, for tests that check an order or a filter
// by comparing the column they read with the one they expect.
#pragma once

#include <quorvel/db/DataSet.h>
#include <quorvel/rtl/Variant.h>

#include <string>
#include <vector>

namespace qvtest {

// The values of field Field of every record of DataSet, first to last; the data set ends on its
// last record (at Eof). Raises what FieldByName raises for an unknown field.
inline std::vector<rtl::Variant> FieldValues(db::TDataSet& DataSet, const std::string& Field) {
  std::vector<rtl::Variant> values;
  for (DataSet.First(); !DataSet.Eof(); DataSet.Next())
    values.push_back(DataSet.FieldByName(Field).Value());
  return values;
}

} // namespace qvtest
