// The buffer's searches by the engine's Unicode collations (see IBCollatedScan.h).
#include "IBCollatedScan.h"

#include "IBCollation.h"
#include "IBColumn.h"
#include "client/IBSqlda.h"

#include <quorvel/db/Compare.h>
#include <quorvel/db/Field.h>

#include <algorithm>

namespace ib {
namespace {

// The collation of each part of Matcher that one decides: a text key, a prefix only as the
// last part.
std::vector<const TIBCollation*> PartCollations(TIBCollatedScan& Scan,
                                                const db::TKeyMatcher& Matcher) {
  const auto& parts = Matcher.Parts();
  std::vector<const TIBCollation*> collations(parts.size(), nullptr);
  for (size_t i = 0; i < parts.size(); ++i) {
    const db::TKeyMatcher::Part& p = parts[i];
    if (db::IsStringType(p.DataType) && p.Key.VarType() == rtl::TVarType::String &&
        (!p.Partial || i + 1 == parts.size()) && p.Match != db::TKeyMatcher::TMatch::Never)
      collations[i] = Scan.Collation(p.FieldIndex, p.CaseInsensitive);
  }
  return collations;
}

// The collation of each key field of text that one orders.
std::vector<const TIBCollation*> KeyCollations(TIBCollatedScan& Scan,
                                               const std::vector<TNearestKey>& Keys) {
  std::vector<const TIBCollation*> collations(Keys.size(), nullptr);
  for (size_t i = 0; i < Keys.size(); ++i)
    if (db::IsStringType(Keys[i].Field->DataType()))
      collations[i] = Scan.Collation(Keys[i].Field->Index(), Keys[i].CaseInsensitive);
  return collations;
}

bool AnyOf(const std::vector<const TIBCollation*>& Collations) noexcept {
  return std::any_of(Collations.begin(), Collations.end(),
                     [](const TIBCollation* C) { return C != nullptr; });
}

} // namespace

TIBCollatedScan::TIBCollatedScan(TIBStatementDataSet& DataSet) : DataSet_(DataSet) {}

TIBCollatedScan::~TIBCollatedScan() = default;

void TIBCollatedScan::DescribeFields() {
  Columns_.clear();
  for (int i = 0; i < DataSet_.FieldDefs().Count(); ++i) {
    const client::TSqlVarInfo& info = DataSet_.ColumnInfo(i);
    Columns_.emplace_back(info.Relation, info.Name);
  }
  Described_ = true;
}

const TIBCollation* TIBCollatedScan::Collation(int Field, bool CaseInsensitive) {
  auto known = Collations_.find(Field);
  if (known == Collations_.end()) {
    if (!Described_)
      DescribeFields();
    known = Collations_.emplace(Field, nullptr).first;
    const db::TFieldType type = DataSet_.FieldDefs().Items(Field).DataType;
    const auto& [relationName, column] = Columns_[static_cast<size_t>(Field)];
    if ((type == db::TFieldType::ftString || type == db::TFieldType::ftFixedChar) &&
        !relationName.empty() && !column.empty()) {
      auto relation = Relations_.find(relationName);
      if (relation == Relations_.end())
        relation = Relations_.emplace(relationName, DataSet_.ReadColumnFacts(relationName)).first;
      for (const TIBStatementDataSet::TColumnFacts& facts : relation->second)
        if (facts.Name == column && !facts.Collation.empty())
          known->second = TIBCollation::Open(facts.Collation, facts.CollationAttributes);
    }
  }
  const TIBCollation* collation = known->second.get();
  return collation != nullptr && collation->IgnoresCase() == CaseInsensitive ? collation : nullptr;
}

bool TIBCollatedScan::Decides(const db::TKeyMatcher& Matcher) {
  return AnyOf(PartCollations(*this, Matcher));
}

bool TIBCollatedScan::Decides(const std::vector<TNearestKey>& Keys) {
  return AnyOf(KeyCollations(*this, Keys));
}

bool TIBCollatedScan::Locate(const db::TKeyMatcher& Matcher) {
  const auto& parts = Matcher.Parts();
  const std::vector<const TIBCollation*> collations = PartCollations(*this, Matcher);
  if (!AnyOf(collations) || Matcher.Unmatchable())
    return DataSet_.TIBCustomDataSet::InternalLocate(Matcher);
  const auto matches = [&](size_t Row) {
    for (size_t i = 0; i < parts.size(); ++i) {
      const db::TKeyMatcher::Part& p = parts[i];
      const TColumn& column = DataSet_.BufferColumn(static_cast<size_t>(p.FieldIndex));
      if (collations[i] == nullptr) {
        if (!column.Matches(Matcher, i, Row))
          return false;
      } else if (column.NullAt(Row)) {
        return false;
      } else if (p.Partial ? !collations[i]->StartsWith(column.TextAt(Row), p.Key.StringView())
                           : collations[i]->Compare(column.TextAt(Row), p.Key.StringView()) != 0) {
        return false;
      }
    }
    return true;
  };
  for (size_t row = 0; DataSet_.FetchThrough(row); ++row)
    if (matches(row)) {
      DataSet_.SetCurrentRow(row);
      return true;
    }
  return false;
}

bool TIBCollatedScan::Nearest(const std::vector<TNearestKey>& Keys) {
  const std::vector<const TIBCollation*> collations = KeyCollations(*this, Keys);
  if (!AnyOf(collations))
    return false; // the platform's order: the caller scans
  DataSet_.CheckBrowseMode();
  std::vector<rtl::Variant> key;
  for (size_t i = 0; i < Keys.size(); ++i) {
    key.push_back(Keys[i].Field->SearchKey(Keys[i].Key)); // raises as the scan would
    // A key beyond what its field holds (longer text, more places) is left to the platform, as
    // the engine's nearest search leaves it.
    if (!key[i].IsNull() && Keys[i].Field->BeyondTheField(key[i]))
      return false;
  }
  DataSet_.FetchAll();
  const size_t rows = static_cast<size_t>(DataSet_.FetchedCount());
  // The order of field I's value at Row against Value (of the field's type, or Null), in the
  // field's direction: Null first, collated text by its collation.
  const auto order = [&](size_t I, size_t Row, const rtl::Variant& Value, size_t ValueRow) {
    const TColumn& column = DataSet_.BufferColumn(static_cast<size_t>(Keys[I].Field->Index()));
    int c;
    if (collations[I] != nullptr) {
      const bool nullRow = column.NullAt(Row);
      const bool nullValue =
          ValueRow < rows ? column.NullAt(ValueRow) : Value.IsNull() || Value.IsEmpty();
      if (nullRow || nullValue)
        c = static_cast<int>(nullValue) - static_cast<int>(nullRow);
      else
        c = collations[I]->Compare(column.TextAt(Row),
                                   ValueRow < rows ? column.TextAt(ValueRow) : Value.StringView());
    } else {
      c = db::CompareValues(column.Get(Row), ValueRow < rows ? column.Get(ValueRow) : Value,
                            Keys[I].CaseInsensitive);
    }
    return Keys[I].Descending ? -c : c;
  };
  // The first row whose key is the least not below the wanted one (the earlier of equals).
  size_t best = rows;
  for (size_t row = 0; row < rows; ++row) {
    int vsWanted = 0;
    int vsBest = best < rows ? 0 : -1;
    bool below = false;
    for (size_t i = 0; i < Keys.size() && (vsWanted == 0 || vsBest == 0); ++i) {
      if (vsWanted == 0 && (vsWanted = order(i, row, key[i], rows)) < 0) {
        below = true;
        break;
      }
      if (vsBest == 0 && (vsBest = order(i, row, rtl::Null(), best)) > 0)
        break;
    }
    if (below || vsBest >= 0)
      continue;
    best = row;
    if (vsWanted == 0)
      break; // nothing is less than an equal key
  }
  if (best == rows) {
    DataSet_.Last(); // every record is below the key
    return true;
  }
  DataSet_.SetCurrentRow(best);
  DataSet_.SetCursorFlags(true, false, false);
  return true;
}

} // namespace ib
