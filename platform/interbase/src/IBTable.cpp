// A table as a data set: the SELECT of its rows in the current index's order, and its index
// definitions read from the database's metadata (RDB$INDICES and RDB$INDEX_SEGMENTS, with the
// collation of each key column telling whether the index ignores case), once per snapshot.
#include <quorvel/interbase/IBTable.h>

#include "IBKeyedCursor.h"

#include "client/IBRowEstimate.h"
#include "client/IBStatement.h"
#include <quorvel/interbase/IBDatabase.h>

#include <quorvel/db/Compare.h>
#include <quorvel/db/DatabaseError.h>
#include <quorvel/db/Field.h>
#include <quorvel/db/Locate.h>
#include <quorvel/db/ObjectName.h>
#include <quorvel/db/Sql.h>
#include <quorvel/rtl/Message.h>
#include <quorvel/rtl/ScopeGuard.h>
#include <quorvel/rtl/Strings.h>

#include <algorithm>
#include <cstdio>

#include <string>

namespace ib {

using db::QuoteIdentifier;

namespace {

// One row per key column of every index of a table, index by index, columns in key order. The
// collation attributes' bit 2 is the engine's "case-insensitive".
constexpr const char* IndexSegmentsSql =
    "SELECT TRIM(i.RDB$INDEX_NAME), COALESCE(i.RDB$UNIQUE_FLAG, 0), COALESCE(i.RDB$INDEX_TYPE, 0),"
    " COALESCE(i.RDB$INDEX_INACTIVE, 0), TRIM(s.RDB$FIELD_NAME),"
    " BIN_AND(COALESCE(c.RDB$COLLATION_ATTRIBUTES, 0), 2),"
    " (SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS rc"
    "   WHERE rc.RDB$INDEX_NAME = i.RDB$INDEX_NAME AND rc.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY')"
    " FROM RDB$INDICES i"
    " JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = i.RDB$INDEX_NAME"
    " JOIN RDB$RELATION_FIELDS rf ON rf.RDB$RELATION_NAME = i.RDB$RELATION_NAME"
    "  AND rf.RDB$FIELD_NAME = s.RDB$FIELD_NAME"
    " JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE"
    " LEFT JOIN RDB$COLLATIONS c ON c.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID"
    "  AND c.RDB$COLLATION_ID = COALESCE(rf.RDB$COLLATION_ID, f.RDB$COLLATION_ID, 0)"
    " WHERE i.RDB$RELATION_NAME = ?"
    " ORDER BY i.RDB$INDEX_NAME, s.RDB$FIELD_POSITION";

// What the segments of one index say.
struct TIndexRows {
  std::string Name;          // the index's name
  std::string Fields;        // "A;B"
  std::string CaseInsFields; // the fields whose collation ignores case
  int FieldCount = 0;        // key columns
  int CaseInsCount = 0;      // of which ignore case
  db::TIndexOptions Options; // primary, unique, descending, not maintained
};

void AddIndex(db::TIndexDefs& Defs, const TIndexRows& Index) {
  db::TIndexOptions options = Index.Options;
  const bool allCaseIns = Index.CaseInsCount == Index.FieldCount;
  if (allCaseIns)
    options.Include(db::TIndexOption::ixCaseInsensitive);
  db::TIndexDef& def = Defs.Add(Index.Name, Index.Fields, options);
  if (!allCaseIns)
    def.CaseInsFields = Index.CaseInsFields;
}

} // namespace

QV_DEFINE_COMPONENT(TIBTable, TIBStatementDataSet)

TIBTable::TIBTable(vcl::TComponent* Owner) : TIBStatementDataSet(Owner, TIBCursorMode::cmKeyed) {}

TIBTable::~TIBTable() {
  // The hooks of this class end here; close while they still exist.
  Unprepare();
}

void TIBTable::SetTableName(const std::string& Value) {
  db::CheckObjectName(DisplayName(), "table", Value);
  if (Value == TableName_)
    return;
  Unprepare();
  TableName_ = Value;
  IndexDefs().Clear();
  Columns_.clear();
  ReadIn_ = nullptr;
  IndexChanged();
}

void TIBTable::UpdateIndexDefs() {
  if (TableName_.empty())
    db::DatabaseError(DisplayName(), "no table name");
  TIBTransaction& transaction = ActiveTransaction();
  client::TStatement segments(Database()->Connection(), transaction.Handle());
  segments.Prepare(IndexSegmentsSql);
  segments.SetParam(0, rtl::Variant(TableName_));
  segments.Execute();
  db::TIndexDefs& defs = IndexDefs();
  defs.Clear();
  TIndexRows index;
  std::vector<rtl::Variant> row;
  while (segments.FetchRow(row)) {
    const std::string name = row[0].AsString();
    if (name != index.Name) {
      if (!index.Name.empty())
        AddIndex(defs, index);
      index = TIndexRows{};
      index.Name = name;
      if (row[1].AsInteger() != 0)
        index.Options.Include(db::TIndexOption::ixUnique);
      if (row[2].AsInteger() != 0)
        index.Options.Include(db::TIndexOption::ixDescending);
      if (row[3].AsInteger() != 0)
        index.Options.Include(db::TIndexOption::ixNonMaintained);
      if (row[6].AsInt64() != 0)
        index.Options.Include(db::TIndexOption::ixPrimary).Include(db::TIndexOption::ixUnique);
    }
    const std::string field = row[4].AsString();
    index.Fields += (index.FieldCount++ == 0 ? "" : ";") + field;
    if (row[5].AsInteger() != 0)
      index.CaseInsFields += (index.CaseInsCount++ == 0 ? "" : ";") + field;
  }
  if (!index.Name.empty())
    AddIndex(defs, index);

  Columns_ = ReadColumnFacts(TableName_);
  ReadIn_ = &transaction;
  ReadStamp_ = transaction.Stamp();
  IndexChanged();
}

int64_t TIBTable::EstimatedRecordCount() {
  if (!Active())
    return -1;
  return client::EstimatedRows(
      client::ReadRowFacts(Database()->Connection(), ActiveTransaction().Handle(), TableName_));
}

bool TIBTable::IndexFieldDescending(const std::string& Field) {
  const db::TIndexDef* def = IndexName().empty() ? nullptr : IndexDefs().FindIndex(IndexName());
  if (def == nullptr)
    return false;
  if (def->Options.Contains(db::TIndexOption::ixDescending))
    return true;
  for (const std::string& name : db::SplitFieldNames(def->DescFields))
    if (db::SameFieldName(name, Field))
      return true;
  return false;
}

std::string TIBTable::StoredColumn(const std::string& Field) const {
  // The column as the table stores it, so that a name written in another case still quotes
  // to the right column; a table the metadata does not know is left to the engine.
  if (Columns_.empty())
    return Field;
  for (const TColumnFacts& stored : Columns_)
    if (db::SameFieldName(stored.Name, Field))
      return stored.Name;
  db::DatabaseError(DisplayName(), "index field " + rtl::Quoted(Field) + " not found in table " +
                                       rtl::Quoted(TableName_));
}

void TIBTable::OpenCursor() {
  // What an UpdateIndexDefs read in this same snapshot still holds: it is not read again.
  const TIBTransaction& transaction = ActiveTransaction();
  if (ReadIn_ != &transaction || ReadStamp_ != transaction.Stamp() || !transaction.ReadsSnapshot())
    UpdateIndexDefs();
  // Where the keyed cursor will run the windows, the open prepares its first run's statement
  // (which it runs); where the table stays buffered, that statement is prepared again.
  OpensTheFirstRun_ = CursorMode() == TIBCursorMode::cmKeyed && !ActiveIndexFields().empty() &&
                      TIBKeyedCursor::WindowsRunIn(transaction);
  {
    const rtl::TScopeExit prepared([this]() noexcept { OpensTheFirstRun_ = false; });
    TIBStatementDataSet::OpenCursor();
  }
  // The engine orders numbers, dates and times as the platform compares them (Null first,
  // last when descending); text it compares by its collation, padded, which the platform does
  // not. The rows are known to be in the order of the leading fields that are not text.
  std::vector<TOrderKey> order;
  for (const std::string& field : db::SplitFieldNames(ActiveIndexFields())) {
    const int column = FieldDefs().IndexOf(field);
    if (column < 0)
      break;
    if (!EngineOrdersAsThePlatform(FieldDefs().Items(column).DataType))
      break;
    order.push_back({static_cast<size_t>(column), false, IndexFieldDescending(field)});
  }
  SetBufferOrder(std::move(order));
  if (CursorMode() != TIBCursorMode::cmKeyed)
    return;
  auto cursor = std::make_unique<TIBKeyedCursor>(*this, QuoteIdentifier(TableName_),
                                                 std::vector<rtl::Variant>());
  std::vector<TIBKeyedCursor::TKeyColumn> keys;
  for (const std::string& field : db::SplitFieldNames(ActiveIndexFields())) {
    const std::string column = StoredColumn(field);
    const int index = FieldDefs().IndexOf(field);
    if (index < 0)
      return; // not an index of this table's fields: buffered
    const auto facts = std::find_if(Columns_.begin(), Columns_.end(),
                                    [&](const TColumnFacts& c) { return c.Name == column; });
    keys.push_back(cursor->MakeKeyColumn(QuoteIdentifier(column), index,
                                         IndexFieldDescending(field),
                                         facts == Columns_.end() ? nullptr : &*facts));
  }
  if (keys.empty())
    return; // no current index: buffered
  // The primary key's fields the index lacks tell rows of an equal index key apart.
  std::vector<int> primary;
  for (int i = 0; i < IndexDefs().Count(); ++i) {
    const db::TIndexDef& def = IndexDefs().Items(i);
    if (!def.Options.Contains(db::TIndexOption::ixPrimary))
      continue;
    for (const std::string& field : db::SplitFieldNames(def.Fields))
      primary.push_back(FieldDefs().IndexOf(field));
  }
  cursor->SetOrder(std::move(keys), std::move(primary));
  UseKeyedCursor(std::move(cursor));
}

std::vector<TIBTable::TIndexColumn> TIBTable::IndexColumns() {
  std::vector<TIndexColumn> columns;
  for (const std::string& field : db::SplitFieldNames(ActiveIndexFields())) {
    const int index = FieldDefs().IndexOf(field);
    if (index < 0)
      return {};
    const std::string stored = StoredColumn(field);
    const auto facts = std::find_if(Columns_.begin(), Columns_.end(),
                                    [&](const TColumnFacts& c) { return c.Name == stored; });
    const bool text = FieldDefs().Items(index).DataType == db::TFieldType::ftString;
    columns.push_back({QuoteIdentifier(stored), index, IndexFieldDescending(field),
                       text && facts != Columns_.end() && !facts->CaseCollation.empty()});
  }
  return columns;
}

bool TIBTable::GotoIndexKey(const std::string& Where, const std::vector<rtl::Variant>& Params) {
  const std::vector<TIndexColumn> columns = IndexColumns();
  std::string list;
  for (const TIndexColumn& c : columns)
    list += (list.empty() ? "" : ", ") + c.Sql;
  TIBTransaction& transaction = ActiveTransaction();
  client::TStatement probe(ConnectedDatabase().Connection(), transaction.Handle());
  probe.Prepare("SELECT FIRST 1 " + list + " FROM " + QuoteIdentifier(TableName_) + " WHERE " +
                Where + OrderBy());
  probe.SetParams(Params);
  probe.Execute();
  std::vector<rtl::Variant> key;
  if (!probe.FetchRow(key))
    return false;
  probe.CloseCursor();
  // The buffer is in the same order: its first row of these very values is the one.
  db::TKeyMatcher same;
  for (size_t i = 0; i < columns.size(); ++i)
    same.Add(Fields(columns[i].Field), key[i], false, false);
  return TIBCustomDataSet::InternalLocate(same);
}

bool TIBTable::InternalLocate(const db::TKeyMatcher& Matcher) {
  if (KeyedCursor())
    return TIBStatementDataSet::InternalLocate(Matcher);
  // Text without case on a collation that ignores case: the rows are in its order, and it
  // decides the match, as on the keyed cursor. The engine names the first match's index key.
  const std::vector<TIndexColumn> columns = IndexColumns();
  const auto& parts = Matcher.Parts();
  std::string where;
  std::vector<rtl::Variant> params;
  bool collation = false;
  for (size_t i = 0; i < parts.size() && parts.size() <= columns.size(); ++i) {
    const db::TKeyMatcher::Part& p = parts[i];
    const TIndexColumn& c = columns[i];
    if (p.FieldIndex != c.Field) {
      where.clear();
      break;
    }
    std::string condition;
    if (p.CaseInsensitive && c.IgnoresCase && p.Key.VarType() == rtl::TVarType::String &&
        (!p.Partial || i + 1 == parts.size())) {
      condition = c.Sql + (p.Partial ? " STARTING WITH ?" : " = ?");
      collation = true;
    } else if (p.Match == db::TKeyMatcher::TMatch::Null) {
      condition = c.Sql + " IS NULL";
    } else if (!db::IsStringType(p.DataType) && EngineOrdersAsThePlatform(p.DataType) &&
               (p.Match == db::TKeyMatcher::TMatch::Integer ||
                p.Match == db::TKeyMatcher::TMatch::General)) {
      condition = c.Sql + " = ?";
    } else {
      where.clear();
      break;
    }
    if (condition.ends_with("?"))
      params.push_back(p.Key);
    where += (where.empty() ? "" : " AND ") + condition;
  }
  if (!collation || where.empty())
    return TIBStatementDataSet::InternalLocate(Matcher);
  return GotoIndexKey(where, params);
}

bool TIBTable::LocateNearest(const std::vector<TNearestKey>& Keys) {
  if (!Active() || KeyedCursor() || Keys.empty())
    return TIBStatementDataSet::LocateNearest(Keys);
  // Leading fields of an ascending index, one of them text without case on a collation that
  // ignores case, the others numbers, dates and times: the first record the engine holds at
  // or after the key in the index order, which the rows are in.
  const std::vector<TIndexColumn> columns = IndexColumns();
  bool collation = false;
  for (size_t i = 0; i < Keys.size(); ++i) {
    const TNearestKey& k = Keys[i];
    if (i >= columns.size() || k.Field->Index() != columns[i].Field || k.Descending ||
        columns[i].Descending)
      return TIBStatementDataSet::LocateNearest(Keys);
    const bool byCollation = k.CaseInsensitive && columns[i].IgnoresCase;
    if (!byCollation && !EngineOrdersAsThePlatform(k.Field->DataType()))
      return TIBStatementDataSet::LocateNearest(Keys);
    collation = collation || byCollation;
  }
  if (!collation)
    return TIBStatementDataSet::LocateNearest(Keys);
  CheckBrowseMode();
  std::vector<rtl::Variant> key;
  for (const TNearestKey& k : Keys) {
    key.push_back(k.Field->SearchKey(k.Key)); // raises as the scan would
    if (!key.back().IsNull() && k.Field->BeyondTheField(key.back()))
      return false;
  }
  // Lexicographic, Null first: field I comes after Key[I], or equals it and the rest decides;
  // the last field may equal it.
  std::string where;
  std::vector<rtl::Variant> params;
  size_t open = 0;
  for (size_t i = 0; i < key.size(); ++i) {
    const std::string& c = columns[i].Sql;
    const bool null = key[i].IsNull();
    if (i + 1 == key.size()) {
      where += null ? "1 = 1" : c + " >= ?";
    } else {
      where += null ? "(" + c + " IS NOT NULL OR (" + c + " IS NULL AND "
                    : "(" + c + " > ? OR (" + c + " = ? AND ";
      ++open;
    }
    for (int n = null ? 0 : i + 1 == key.size() ? 1 : 2; n > 0; --n)
      params.push_back(key[i]);
  }
  where.append(open * 2, ')');
  if (!GotoIndexKey(where, params)) {
    Last(); // every record is before the key
    return true;
  }
  SetCursorFlags(true, false, false);
  return true;
}

std::string TIBTable::StatementText() {
  if (TableName_.empty())
    db::DatabaseError(DisplayName(), "no table name");
  return TIBKeyedCursor::WindowSelect(OpensTheFirstRun_) + " FROM " + QuoteIdentifier(TableName_) +
         OrderBy();
}

std::string TIBTable::OrderBy() const {
  std::string sql;
  const char* separator = " ORDER BY ";
  for (const std::string& field : db::SplitFieldNames(ActiveIndexFields())) {
    const bool desc = const_cast<TIBTable*>(this)->IndexFieldDescending(field);
    sql += separator + QuoteIdentifier(StoredColumn(field)) + (desc ? " DESC" : "");
    separator = ", ";
  }
  return sql;
}

void TIBTable::IndexOrderChanged() {
  if (!Active())
    return;
  Close();
  Open();
}

} // namespace ib
