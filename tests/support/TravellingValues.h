// Values of every type that a test writes as parameters and reads back on every cursor of a
// provider: one row holding each value, one holding NULL in each.
#pragma once

#include "VariantPrinter.h"

#include <quorvel/ado/ADODB.h>
#include <quorvel/db/DataSet.h>
#include <quorvel/rtl/Variant.h>

#include <gtest/gtest.h>

#include <span>

namespace qvtest {

// A value of one column: written as In, read back as Out (Empty: as In) in a field of Type.
struct TTravellingValue {
  const char* Field;
  rtl::Variant In;
  rtl::Variant Out;
  db::TFieldType Type;
};

// Runs Insert (an INSERT of the parameters :id and one named as each value's field) for the
// row of id 1 holding every value and the row of id 2 holding NULL in each, expecting each to
// write one row.
inline void InsertValuesAndNulls(ado::TADOQuery& Insert, std::span<const TTravellingValue> Values) {
  Insert.Parameters().SetValue("id", rtl::Variant(int32_t{1}));
  for (const TTravellingValue& v : Values)
    Insert.Parameters().SetValue(v.Field, v.In);
  EXPECT_EQ(Insert.ExecSQL(), 1);
  Insert.Parameters().SetValue("id", rtl::Variant(int32_t{2}));
  for (const TTravellingValue& v : Values)
    Insert.Parameters().SetValue(v.Field, rtl::Variant::Null());
  EXPECT_EQ(Insert.ExecSQL(), 1);
}

// Expects DataSet (open on the rows InsertValuesAndNulls wrote, in id order) to read them back:
// each field of the first with its type and value, each field of the second NULL.
inline void ExpectValuesAndNulls(db::TDataSet& DataSet, std::span<const TTravellingValue> Values) {
  DataSet.First();
  for (const TTravellingValue& v : Values) {
    SCOPED_TRACE(v.Field);
    EXPECT_EQ(DataSet.FieldByName(v.Field).DataType(), v.Type);
    EXPECT_EQ(DataSet.FieldByName(v.Field).Value(), v.Out.IsEmpty() ? v.In : v.Out);
  }
  DataSet.Next();
  for (const TTravellingValue& v : Values)
    EXPECT_TRUE(DataSet.FieldByName(v.Field).Value().IsNull()) << v.Field;
}

} // namespace qvtest
