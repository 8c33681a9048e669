// The buffered rows: a statement data set's one run of its statement as a record source (see
// IBRecordSource.h).
#include "IBRecordSource.h"

#include "IBCollation.h"
#include "IBColumn.h"
#include "client/IBSqlda.h"

#include <quorvel/db/Compare.h>
#include <quorvel/db/Field.h>

#include <map>

namespace ib {

TIBRecordSource::~TIBRecordSource() = default;

// Reaches the buffer's hooks of TIBCustomDataSet through the data set, whose friend it is.
// Text searched without case in a column whose collation is UNICODE_CI or UNICODE_CI_AI
// compares as that collation does (IBCollation.h), as on the keyed cursor: equal, starting
// with the key (STARTING WITH, the last located field only) and the nearest search's order.
// Everything else compares as the platform does.
class TIBBufferedRows : public TIBRecordSource {
public:
  explicit TIBBufferedRows(TIBStatementDataSet& DataSet) noexcept : DataSet_(DataSet) {}

  bool Keyed() const noexcept override { return false; }
  std::string StatementText() override { return DataSet_.StatementText(); }
  void BindParams(client::TStatement& Statement) override { DataSet_.BindParams(Statement); }
  bool RowsGoOn() override { return false; }

  bool First() override { return DataSet_.TIBCustomDataSet::InternalFirst(); }
  bool Last() override { return DataSet_.TIBCustomDataSet::InternalLast(); }
  bool Prior() override { return DataSet_.TIBCustomDataSet::InternalPrior(); }
  int64_t RecNo() override { return DataSet_.TIBCustomDataSet::InternalRecNo(); }
  int64_t RecordCount() override { return DataSet_.TIBCustomDataSet::InternalRecordCount(); }
  db::TBookmark Bookmark() override { return DataSet_.TIBCustomDataSet::InternalGetBookmark(); }
  bool GotoBookmark(const db::TBookmark& Bookmark) override {
    return DataSet_.TIBCustomDataSet::InternalGotoBookmark(Bookmark);
  }
  bool Locate(const db::TKeyMatcher& Matcher) override;
  bool LocateNearest(const std::vector<TNearestKey>& Keys) override;

private:
  // The collation field Field's values compare by when searched without case: its column's
  // (the describe names the table or view column it comes from), as the engine's metadata
  // tells, read once per relation; null for text the platform compares.
  const TIBCollation* Collation(int Field);

  TIBStatementDataSet& DataSet_;
  std::map<int, std::unique_ptr<TIBCollation>> Collations_; // by field, once asked
  std::map<std::string, std::vector<TIBStatementDataSet::TColumnFacts>> Relations_;
};

const TIBCollation* TIBBufferedRows::Collation(int Field) {
  if (const auto known = Collations_.find(Field); known != Collations_.end())
    return known->second.get();
  std::unique_ptr<TIBCollation>& collation = Collations_[Field];
  const db::TFieldType type = DataSet_.FieldDefs().Items(Field).DataType;
  if (type != db::TFieldType::ftString && type != db::TFieldType::ftFixedChar)
    return nullptr;
  const client::TSqlVarInfo& info = DataSet_.ColumnInfo(Field);
  if (info.Relation.empty() || info.Name.empty())
    return nullptr;
  auto relation = Relations_.find(info.Relation);
  if (relation == Relations_.end())
    relation = Relations_.emplace(info.Relation, DataSet_.ReadColumnFacts(info.Relation)).first;
  for (const TIBStatementDataSet::TColumnFacts& facts : relation->second)
    if (facts.Name == info.Name && !facts.CaseCollation.empty())
      collation = TIBCollation::Open(facts.CaseCollation, facts.CaseCollationAttributes);
  return collation.get();
}

bool TIBBufferedRows::Locate(const db::TKeyMatcher& Matcher) {
  const auto& parts = Matcher.Parts();
  // The collation of each part it decides: text without case, a text key, a prefix only as the
  // last part.
  std::vector<const TIBCollation*> collations(parts.size(), nullptr);
  bool collated = false;
  for (size_t i = 0; i < parts.size(); ++i) {
    const db::TKeyMatcher::Part& p = parts[i];
    if (p.CaseInsensitive && p.Key.VarType() == rtl::TVarType::String &&
        (!p.Partial || i + 1 == parts.size()) && p.Match != db::TKeyMatcher::TMatch::Never)
      collations[i] = Collation(p.FieldIndex);
    collated = collated || collations[i] != nullptr;
  }
  if (!collated || Matcher.Unmatchable())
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

bool TIBBufferedRows::LocateNearest(const std::vector<TNearestKey>& Keys) {
  // The collation of each key field it orders: text without case.
  std::vector<const TIBCollation*> collations(Keys.size(), nullptr);
  bool collated = false;
  for (size_t i = 0; i < Keys.size(); ++i) {
    if (Keys[i].CaseInsensitive)
      collations[i] = Collation(Keys[i].Field->Index());
    collated = collated || collations[i] != nullptr;
  }
  if (!collated)
    return false; // the platform's order: the caller scans
  DataSet_.CheckBrowseMode();
  std::vector<rtl::Variant> key;
  for (const TNearestKey& k : Keys)
    key.push_back(k.Field->SearchKey(k.Key)); // raises as the scan would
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

std::unique_ptr<TIBRecordSource> MakeBufferedRows(TIBStatementDataSet& DataSet) {
  return std::make_unique<TIBBufferedRows>(DataSet);
}

} // namespace ib
