// Maintained indexes: building, comparing and positioning.
#include "ClientIndex.h"
#include "SearchByHalves.h"

#include "db/Compare.h"
#include "db/DatabaseError.h"
#include "rtl/Message.h"
#include "rtl/Strings.h"

#include <algorithm>

namespace cds {
namespace {

int Sign(int C) noexcept {
  return (C > 0) - (C < 0);
}

bool Listed(const std::vector<std::string>& Names, const std::string& Name) {
  return std::any_of(Names.begin(), Names.end(),
                     [&](const std::string& n) { return db::SameFieldName(n, Name); });
}

} // namespace

std::string TSearchKey::Display() const {
  std::string text = "(";
  for (size_t i = 0; i < Parts.size(); ++i) {
    if (i > 0)
      text += ", ";
    text += Parts[i].IsNull ? std::string("Null") : Parts[i].Value->ToDisplay();
  }
  return text + ")";
}

TClientIndex::TClientIndex(std::string Name, std::string FieldNames, std::vector<TKeyField> Fields,
                           bool Unique)
    : Name_(std::move(Name)), FieldNames_(std::move(FieldNames)), Fields_(std::move(Fields)),
      Unique_(Unique) {}

void TClientIndex::FillKey(std::span<const rtl::Variant> Values, TSearchKey& Key) const {
  Key.Parts.resize(Fields_.size());
  for (size_t i = 0; i < Fields_.size(); ++i) {
    const TKeyField& f = Fields_[i];
    const rtl::Variant& v = Values[static_cast<size_t>(f.Field)];
    TSearchKey::TPart& part = Key.Parts[i];
    part.Value = &v;
    part.IsNull = v.IsNull() || v.IsEmpty();
    part.IsText = v.VarType() == rtl::TVarType::String;
    part.Text = part.IsText ? TTextProbe(v.StringView()) : TTextProbe();
    if (part.IsText && f.CaseInsensitive)
      part.Folded = rtl::FoldCase(part.Text.Text);
  }
}

TSearchKey TClientIndex::KeyOfValues(std::span<const rtl::Variant> Values) const {
  TSearchKey key;
  FillKey(Values, key);
  return key;
}

TSearchKey TClientIndex::KeyOfRow(const TRecordStore& Store, uint32_t Row) const {
  TSearchKey key;
  key.Owned.resize(static_cast<size_t>(Store.FieldCount()));
  for (const TKeyField& f : Fields_)
    key.Owned[static_cast<size_t>(f.Field)] = Store.Value(Row, f.Field);
  FillKey(key.Owned, key);
  return key;
}

int TClientIndex::Compare(const TRecordStore& Store, uint32_t Row, const TSearchKey& Key) const {
  for (size_t i = 0; i < Fields_.size(); ++i) {
    const TKeyField& f = Fields_[i];
    const TSearchKey::TPart& part = Key.Parts[i];
    int c;
    if (!Store.IsText(f.Field))
      c = db::CompareValues(Store.Value(Row, f.Field), *part.Value);
    else if (part.IsNull)
      c = Store.IsNull(Row, f.Field) ? 0 : 1;
    else if (!part.IsText)
      c = db::CompareValues(Store.Value(Row, f.Field), *part.Value); // orders by kind
    else if (!f.CaseInsensitive)
      c = Sign(Store.CompareText(Row, f.Field, part.Text));
    else if (Store.IsNull(Row, f.Field))
      c = -1;
    else // the same order as rtl::CompareText, with the key folded once per search
      c = Sign(rtl::FoldCase(Store.Text(Row, f.Field)).compare(part.Folded));
    if (c != 0)
      return f.Descending ? -c : c;
  }
  return 0;
}

template <class Before>
uint32_t TClientIndex::Search(Before&& IsBefore, const TRecordStore& Store) const {
  const uint32_t* rows = Rows_.data();
  const int field = Fields_[0].Field;
  return static_cast<uint32_t>(SearchByHalves(
      Rows_.size(), [&](size_t p) { return IsBefore(rows[p]); },
      [&](size_t p) { Store.Prefetch(rows[p], field); },
      [&](size_t p) { __builtin_prefetch(rows + p); }));
}

bool TClientIndex::IsPlainText(const TRecordStore& Store, const TSearchKey& Key) const noexcept {
  return Fields_.size() == 1 && Store.IsText(Fields_[0].Field) && !Fields_[0].CaseInsensitive &&
         Key.Parts[0].IsText;
}

uint32_t TClientIndex::LowerBound(const TRecordStore& Store, const TSearchKey& Key) const {
  if (IsPlainText(Store, Key)) {
    // The common search, one text field by bytes, compares slots without leaving the loop.
    const int field = Fields_[0].Field;
    const TTextProbe& probe = Key.Parts[0].Text;
    if (Fields_[0].Descending)
      return Search([&](uint32_t row) { return Store.CompareText(row, field, probe) > 0; }, Store);
    return Search([&](uint32_t row) { return Store.CompareText(row, field, probe) < 0; }, Store);
  }
  return Search([&](uint32_t row) { return Compare(Store, row, Key) < 0; }, Store);
}

int64_t TClientIndex::FindKey(const TRecordStore& Store, const TSearchKey& Key) const {
  const uint32_t pos = LowerBound(Store, Key);
  if (pos >= Rows_.size())
    return -1;
  const bool equal = IsPlainText(Store, Key)
                         ? Store.CompareText(Rows_[pos], Fields_[0].Field, Key.Parts[0].Text) == 0
                         : Compare(Store, Rows_[pos], Key) == 0;
  return equal ? static_cast<int64_t>(pos) : -1;
}

uint32_t TClientIndex::UpperBound(const TRecordStore& Store, const TSearchKey& Key) const {
  return Search([&](uint32_t row) { return Compare(Store, row, Key) <= 0; }, Store);
}

int64_t TClientIndex::Find(const TRecordStore& Store, uint32_t Row) const {
  const TSearchKey key = KeyOfRow(Store, Row);
  for (size_t p = LowerBound(Store, key); p < Rows_.size(); ++p) {
    if (Rows_[p] == Row)
      return static_cast<int64_t>(p);
    if (Compare(Store, Rows_[p], key) != 0)
      break;
  }
  return -1;
}

int64_t TClientIndex::FindEqualOther(const TRecordStore& Store, const TSearchKey& Key,
                                     int64_t Except) const {
  for (size_t p = LowerBound(Store, Key); p < Rows_.size(); ++p) {
    if (Compare(Store, Rows_[p], Key) != 0)
      break;
    if (static_cast<int64_t>(Rows_[p]) != Except)
      return Rows_[p];
  }
  return -1;
}

std::optional<uint32_t> TClientIndex::Build(const TRecordStore& Store) {
  // Case-insensitive text is folded once per row for the sort, not once per comparison.
  std::vector<std::vector<std::string>> folded(Fields_.size());
  for (size_t i = 0; i < Fields_.size(); ++i) {
    const TKeyField& f = Fields_[i];
    if (!f.CaseInsensitive || !Store.IsText(f.Field))
      continue;
    folded[i].resize(Store.SlotCount());
    for (uint32_t row : Store.Order())
      if (!Store.IsNull(row, f.Field))
        folded[i][row] = rtl::FoldCase(Store.Text(row, f.Field));
  }
  auto compareRows = [&](uint32_t a, uint32_t b) {
    for (size_t i = 0; i < Fields_.size(); ++i) {
      const TKeyField& f = Fields_[i];
      int c;
      if (Store.IsText(f.Field)) {
        const bool nullA = Store.IsNull(a, f.Field), nullB = Store.IsNull(b, f.Field);
        if (nullA || nullB)
          c = nullB - nullA;
        else if (!folded[i].empty())
          c = Sign(folded[i][a].compare(folded[i][b]));
        else
          c = Sign(Store.Text(a, f.Field).compare(Store.Text(b, f.Field)));
      } else {
        c = db::CompareValues(Store.Value(a, f.Field), Store.Value(b, f.Field));
      }
      if (c != 0)
        return f.Descending ? -c : c;
    }
    return 0;
  };
  Rows_.assign(Store.Order().begin(), Store.Order().end());
  std::stable_sort(Rows_.begin(), Rows_.end(),
                   [&](uint32_t a, uint32_t b) { return compareRows(a, b) < 0; });
  if (Unique_)
    for (size_t p = 1; p < Rows_.size(); ++p)
      if (compareRows(Rows_[p - 1], Rows_[p]) == 0)
        return Rows_[p];
  return std::nullopt;
}

std::unique_ptr<TClientIndex> MakeIndex(const db::TFieldDefs& Defs, const db::TIndexDef& Def,
                                        std::string_view Who) {
  const std::string what = Def.Name.empty() ? "index on fields " + rtl::Quoted(Def.Fields)
                                            : "index " + rtl::Quoted(Def.Name);
  if (Def.Options.Contains(db::TIndexOption::ixExpression))
    db::DatabaseError(Who, what + ": expression indexes are not supported");
  const std::vector<std::string> names = db::SplitFieldNames(Def.Fields);
  if (names.empty())
    db::DatabaseError(Who, what + " names no fields");
  const std::vector<std::string> desc = db::SplitFieldNames(Def.DescFields);
  const std::vector<std::string> caseIns = db::SplitFieldNames(Def.CaseInsFields);
  const bool allDesc = Def.Options.Contains(db::TIndexOption::ixDescending);
  const bool allCaseIns = Def.Options.Contains(db::TIndexOption::ixCaseInsensitive);
  std::vector<TKeyField> fields;
  for (const std::string& name : names) {
    const int field = Defs.IndexOf(name);
    if (field < 0)
      db::DatabaseError(Who, what + ": field " + rtl::Quoted(name) + " not found");
    // Binary data has no letter case: only the text types fold.
    const bool text = db::IsStringType(Defs.Items(field).DataType);
    fields.push_back(TKeyField{field, allDesc || Listed(desc, name),
                               text && (allCaseIns || Listed(caseIns, name))});
  }
  const bool unique = Def.Options.Contains(db::TIndexOption::ixUnique) ||
                      Def.Options.Contains(db::TIndexOption::ixPrimary);
  return std::make_unique<TClientIndex>(Def.Name, Def.Fields, std::move(fields), unique);
}

} // namespace cds
