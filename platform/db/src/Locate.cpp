// The key matchers: one search's conditions, compiled once and tested per record.
#include <quorvel/db/Locate.h>

#include <quorvel/db/Compare.h>
#include <quorvel/db/Field.h>
#include <quorvel/rtl/Exception.h>
#include <quorvel/rtl/Strings.h>

#include <cmath>

namespace db {
namespace {

// A fixed-length text value is padded with spaces to its size; the padding is no part of it.
std::string_view Unpadded(std::string_view Text, TFieldType Type) noexcept {
  if (Type == TFieldType::ftFixedChar)
    while (!Text.empty() && Text.back() == ' ')
      Text.remove_suffix(1);
  return Text;
}

} // namespace

void TKeyMatcher::Add(const TField& Field, const rtl::Variant& Key, bool CaseInsensitive,
                      bool Partial) {
  const TFieldType type = Field.DataType();
  const bool text = IsStringType(type);
  Part part;
  part.FieldIndex = Field.Index();
  part.DataType = type;
  part.Key = rtl::Null();
  part.CaseInsensitive = CaseInsensitive && text;
  part.Partial = Partial && text;
  // The key as it compares, exactly as written; a value the field's type cannot hold raises
  // the field's conversion error. Partial text keys are prefixes: only their own length
  // matters. A key beyond what the field holds (longer text, more places) equals no value, and
  // no value starts with a text longer than the field.
  if (!Key.IsNull() && !Key.IsEmpty())
    part.Key = part.Partial ? rtl::Variant(Key.AsString()) : Field.SearchKey(Key);
  part.Unmatchable = !part.Key.IsNull() && Field.BeyondTheField(part.Key);
  if ((type == TFieldType::ftDate || type == TFieldType::ftTime) && !Key.IsNull() &&
      !Key.IsEmpty()) {
    // A date keeps no time of day and a time no date: a key that has one equals no value.
    const double when = Key.AsDateTime();
    const double day = std::floor(when);
    if (type == TFieldType::ftDate ? when != day : day != 0)
      part.Unmatchable = true;
  }
  if (part.CaseInsensitive && part.Key.VarType() == rtl::TVarType::String)
    part.FoldedKey = rtl::FoldCase(Unpadded(part.Key.StringView(), type));
  if (part.Unmatchable)
    part.Match = TMatch::Never;
  else if (part.Key.IsNull())
    part.Match = TMatch::Null;
  else if (part.Key.VarType() == rtl::TVarType::String && !part.CaseInsensitive && !part.Partial &&
           type != TFieldType::ftFixedChar)
    part.Match = TMatch::Bytes;
  else if (part.Key.VarType() == rtl::TVarType::Integer)
    part.Match = TMatch::Integer;
  Unmatchable_ = Unmatchable_ || part.Unmatchable;
  if (Count_ < InlineParts) {
    Inline_[Count_++] = std::move(part);
    return;
  }
  if (More_.empty()) {
    More_.reserve(InlineParts * 2);
    for (Part& p : Inline_)
      More_.push_back(std::move(p));
  }
  More_.push_back(std::move(part));
  ++Count_;
}

bool TKeyMatcher::MatchesGeneral(const Part& p, const rtl::Variant& Value) {
  if (p.Unmatchable)
    return false;
  if (p.Key.IsNull())
    return Value.IsNull();
  if (Value.IsNull() || Value.IsEmpty())
    return false;
  if (p.Key.VarType() == rtl::TVarType::String) {
    if (Value.VarType() != rtl::TVarType::String)
      return false;
    const std::string_view value = Unpadded(Value.StringView(), p.DataType);
    if (p.CaseInsensitive) {
      const std::string folded = rtl::FoldCase(value);
      return p.Partial ? folded.starts_with(p.FoldedKey) : folded == p.FoldedKey;
    }
    const std::string_view key = Unpadded(p.Key.StringView(), p.DataType);
    return p.Partial ? value.starts_with(key) : value == key;
  }
  return CompareValues(Value, p.Key) == 0;
}

void TNearestMatcher::Add(const TField& Field, const rtl::Variant& Key, bool CaseInsensitive,
                          bool Descending) {
  Parts_.push_back({&Field, Field.SearchKey(Key), CaseInsensitive, Descending});
  Offer_.resize(Parts_.size());
  Best_.resize(Parts_.size());
}

int TNearestMatcher::Order(size_t I, const rtl::Variant& A, const rtl::Variant& B) const {
  const Part& p = Parts_[I];
  const int c = CompareValues(A, B, p.CaseInsensitive);
  return p.Descending ? -c : c;
}

bool TNearestMatcher::Offer() {
  for (size_t i = 0; i < Parts_.size(); ++i)
    Offer_[i] = Parts_[i].Field->Value();
  // One walk decides both: the first field that differs from the wanted key tells whether the
  // record is below it, the first that differs from the best key whether it is nearer.
  int vsWanted = 0;
  int vsBest = HasBest_ ? 0 : -1; // with no best yet, any record not below is nearer
  for (size_t i = 0; i < Parts_.size() && (vsWanted == 0 || vsBest == 0); ++i) {
    if (vsWanted == 0 && (vsWanted = Order(i, Offer_[i], Parts_[i].Key)) < 0)
      return false;
    if (vsBest == 0 && (vsBest = Order(i, Offer_[i], Best_[i])) > 0)
      return false;
  }
  if (vsBest == 0)
    return false; // the same key as the best: the earlier record stays
  Best_.swap(Offer_);
  HasBest_ = true;
  Exact_ = vsWanted == 0;
  return true;
}

} // namespace db
