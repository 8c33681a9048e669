// Fields: one column of a data set's current record. A field reads its value from its data set
// and writes it back there, converting what it is given to its own type first; the data set
// decides where the value goes (the record, an edit buffer, a search key).
#pragma once

#include <quorvel/db/Export.h>

#include <quorvel/db/FieldDef.h>
#include <quorvel/rtl/Class.h>
#include <quorvel/rtl/Variant.h>

#include <string>

namespace db {

class TDataSet;

// One field of a data set: the value of the current record in that column, read and written
// as the field's type.
class QV_DB_EXPORT TField : public rtl::TObject {
  QV_CLASS(TField)
public:
  // A field of DataSet at position Index, made as FieldDef says.
  TField(TDataSet& DataSet, int Index, const TFieldDef& FieldDef);
  ~TField() override;

  TDataSet& DataSet() const noexcept { return DataSet_; }
  const std::string& FieldName() const noexcept { return Def_.Name; }
  TFieldType DataType() const noexcept { return Def_.DataType; }
  int Size() const noexcept { return Def_.Size; }
  bool Required() const noexcept { return Def_.Required; }
  // The position among the data set's fields, from 0.
  int Index() const noexcept { return Index_; }

  // The value in the current record (or edit buffer, or search key); Null when there is none.
  rtl::Variant Value() const;
  // Converts Value to this field's type (Coerce; SearchKey while the data set edits a search
  // key) and hands it to the data set; raises what Coerce raises, or the data set's error when
  // its state takes no values.
  void SetValue(const rtl::Variant& Value);

  bool IsNull() const { return Value().IsNull(); }
  // The value as another type; Null reads as the empty value of that type. A value that does
  // not convert raises rtl::EConvertError naming the field and the value.
  std::string AsString() const;      // "" for Null
  int32_t AsInteger() const;         // 0 for Null
  int64_t AsLargeInt() const;        // 0 for Null
  double AsFloat() const;            // 0 for Null
  bool AsBoolean() const;            // false for Null
  rtl::TDateTime AsDateTime() const; // 0 for Null
  void SetAsString(const std::string& Text) { SetValue(rtl::Variant(Text)); }

  // Value as this field holds it: Null and Empty become Null; anything else is converted to
  // the field's type. Raises rtl::EConvertError naming the field and the value when it does
  // not convert, is out of the type's range, or is longer than the field's size.
  rtl::Variant Coerce(const rtl::Variant& Value) const;
  // The same without a copy: answers Value itself when it is of the field's type already and
  // fits (the usual case, which then costs no reference count), else puts the converted value
  // into Converted and answers that. The answer lives as long as both arguments. Raises as
  // Coerce; Converted may have changed then.
  const rtl::Variant& Coerce(const rtl::Variant& Value, rtl::Variant& Converted) const;
  // Value as a search key on this field, which compares with the field's values exactly as
  // written: converted as Coerce converts it, except that text keeps the characters beyond the
  // field's size, and an exact number (integer, currency, BCD) the places beyond the field's
  // scale (as a decimal of the key's own scale), so that such a key equals no value of the field
  // and the nearest value is the next one in the order. Raises as Coerce for a value the field's
  // type cannot hold (no number, no date, out of the type's range). The answer lives as long as
  // both arguments.
  const rtl::Variant& SearchKey(const rtl::Variant& Value, rtl::Variant& Converted) const;
  rtl::Variant SearchKey(const rtl::Variant& Value) const;
  // True when Key, an answer of SearchKey, is beyond what the field holds (text longer than
  // its size, places beyond its scale): no value of the field equals it or starts with it.
  bool BeyondTheField(const rtl::Variant& Key) const;
  // For such a Key, the value the field can hold that bounds the same values of the field:
  // text cut to the field's size (below Key, and every value above it is above Key too); a
  // decimal rounded to the field's scale up (Up: the least value not below Key) or down (the
  // greatest not above it). Any other Key is answered as it is.
  rtl::Variant BoundWithinTheField(const rtl::Variant& Key, bool Up) const;

private:
  template <class T, class F> T ReadAs(T Empty, F Read) const;
  // The places an exact number type keeps after the point, or NoScale for other types.
  static constexpr uint8_t NoScale = 0xFF;
  uint8_t ExactScale() const noexcept;
  // True when Coerce would answer Value itself or an equal value: Null, or a value of the one
  // variant type this field stores without conversion or check (text within the field's size
  // in bytes, so within it in characters too). Checked before anything else, so that the usual
  // key or edit costs two comparisons.
  bool TakesAsIs(const rtl::Variant& Value) const noexcept {
    const rtl::TVarType type = Value.VarType();
    return type == rtl::TVarType::Null ||
           (type == AsIs_ &&
            (type != rtl::TVarType::String || Value.StringView().size() <= MaxBytes_));
  }

  TDataSet& DataSet_;   // the data set whose records hold this field's values
  int Index_;           // position among the data set's fields
  TFieldDef Def_;       // name, type, size, required
  rtl::TVarType AsIs_;  // the variant type stored unconverted; Null when every type converts
  size_t MaxBytes_ = 0; // text of at most these bytes needs no counting, when AsIs_ is String
};

} // namespace db
