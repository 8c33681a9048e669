// A table as a data set: the SELECT of its rows in the current index's order, and its index
// definitions read from the database's metadata (RDB$INDICES and RDB$INDEX_SEGMENTS, with the
// collation of each key column telling whether the index ignores case).
#include "interbase/IBTable.h"

#include "client/IBStatement.h"
#include "interbase/IBDatabase.h"

#include "db/Compare.h"
#include "db/DatabaseError.h"
#include "db/Field.h"
#include "db/ObjectName.h"
#include "db/Sql.h"
#include "rtl/Message.h"
#include "rtl/Strings.h"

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

// Each column's name, and whether its text compares by bytes: the default collation of a
// character set whose byte order is the order of its characters as the platform reads them.
constexpr const char* ColumnNamesSql =
    "SELECT TRIM(rf.RDB$FIELD_NAME),"
    " IIF(TRIM(c.RDB$COLLATION_NAME) = TRIM(cs.RDB$CHARACTER_SET_NAME) AND"
    "  TRIM(cs.RDB$CHARACTER_SET_NAME) IN ('UTF8', 'ASCII', 'NONE', 'OCTETS', 'UNICODE_FSS'), 1, "
    "0),"
    " IIF(TRIM(cs.RDB$CHARACTER_SET_NAME) = 'UTF8' AND"
    "  TRIM(c.RDB$COLLATION_NAME) IN ('UNICODE_CI', 'UNICODE_CI_AI'), TRIM(c.RDB$COLLATION_NAME), "
    "'')"
    " FROM RDB$RELATION_FIELDS rf"
    " JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE"
    " LEFT JOIN RDB$CHARACTER_SETS cs ON cs.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID"
    " LEFT JOIN RDB$COLLATIONS c ON c.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID"
    "  AND c.RDB$COLLATION_ID = COALESCE(rf.RDB$COLLATION_ID, f.RDB$COLLATION_ID, 0)"
    " WHERE rf.RDB$RELATION_NAME = ? ORDER BY rf.RDB$FIELD_POSITION";

// The characters whose case folding on the platform is plain ASCII other than themselves: a
// value that matches an ASCII key without case is made of these and ASCII letters.
constexpr const char* FoldsToAscii[] = {
    "\u212A", "\u212B", "\u017F", "\u00DF", "\u1E9E", "\uFB00", "\uFB01",
    "\uFB02", "\uFB03", "\uFB04", "\uFB05", "\uFB06", "\u0130",
};

bool IsAscii(std::string_view Text) noexcept {
  return std::all_of(Text.begin(), Text.end(),
                     [](char C) { return static_cast<unsigned char>(C) < 0x80; });
}

// True when the engine, padding text with spaces, orders Text against every other value as the
// platform does: it neither ends with a space nor holds a character below the space.
bool PadsAsThePlatform(std::string_view Text) noexcept {
  return (Text.empty() || Text.back() != ' ') && std::all_of(Text.begin(), Text.end(), [](char C) {
           return static_cast<unsigned char>(C) >= 0x20;
         });
}

// True when A and B hold equal values, as the platform compares them (by case).
bool SameValues(const std::vector<rtl::Variant>& A, const std::vector<rtl::Variant>& B) {
  if (A.size() != B.size())
    return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (db::CompareValues(A[i], B[i], false) != 0)
      return false;
  return true;
}

// The types whose values the engine orders and compares as the platform does.
bool ExactType(db::TFieldType Type) noexcept {
  using T = db::TFieldType;
  switch (Type) {
  case T::ftSmallint:
  case T::ftInteger:
  case T::ftLargeint:
  case T::ftWord:
  case T::ftFloat:
  case T::ftCurrency:
  case T::ftBCD:
  case T::ftDate:
  case T::ftTime:
  case T::ftDateTime:
    return true;
  default:
    return false;
  }
}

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

TIBTable::TIBTable(vcl::TComponent* Owner) : TIBStatementDataSet(Owner) {}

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
  ColumnNames_.clear();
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

  client::TStatement columns(Database()->Connection(), transaction.Handle());
  columns.Prepare(ColumnNamesSql);
  columns.SetParam(0, rtl::Variant(TableName_));
  columns.Execute();
  ColumnNames_.clear();
  ExactText_.clear();
  CaseCollations_.clear();
  while (columns.FetchRow(row)) {
    ColumnNames_.push_back(row[0].AsString());
    ExactText_.push_back(row[1].AsInteger() != 0);
    CaseCollations_.push_back(row[2].AsString());
  }
  IndexChanged();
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

void TIBTable::SetCursorMode(TIBCursorMode Value) {
  if (Value == CursorMode_)
    return;
  Close();
  CursorMode_ = Value;
}

std::string TIBTable::StoredColumn(const std::string& Field) const {
  // The column as the table stores it, so that a name written in another case still quotes
  // to the right column; a table the metadata does not know is left to the engine.
  if (ColumnNames_.empty())
    return Field;
  for (const std::string& stored : ColumnNames_)
    if (db::SameFieldName(stored, Field))
      return stored;
  db::DatabaseError(DisplayName(), "index field " + rtl::Quoted(Field) + " not found in table " +
                                       rtl::Quoted(TableName_));
}

void TIBTable::OpenCursor() {
  UpdateIndexDefs();
  Keys_.clear();
  PrimaryFields_.clear();
  Window_.clear();
  WindowParams_.clear();
  RowsBefore_ = 0;
  Probes_.clear();
  TIBStatementDataSet::OpenCursor();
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
  if (CursorMode_ != TIBCursorMode::cmKeyed)
    return;
  for (const std::string& field : db::SplitFieldNames(ActiveIndexFields())) {
    const std::string column = StoredColumn(field);
    const int index = FieldDefs().IndexOf(field);
    if (index < 0) {
      Keys_.clear();
      return;
    }
    const db::TFieldType type = FieldDefs().Items(index).DataType;
    bool exact = ExactType(type), folds = false;
    std::vector<std::string> missed;
    if (type == db::TFieldType::ftString)
      for (size_t c = 0; c < ColumnNames_.size(); ++c)
        if (ColumnNames_[c] == column) {
          exact = exact || (c < ExactText_.size() && ExactText_[c]);
          folds = c < CaseCollations_.size() && !CaseCollations_[c].empty();
          if (folds)
            missed = FoldsTheCollationMisses(CaseCollations_[c]);
        }
    Keys_.push_back({QuoteIdentifier(column), index, IndexFieldDescending(field), exact, folds,
                     std::move(missed)});
  }
  // The primary key's fields the index lacks tell rows of an equal index key apart.
  for (int i = 0; i < IndexDefs().Count(); ++i) {
    const db::TIndexDef& def = IndexDefs().Items(i);
    if (!def.Options.Contains(db::TIndexOption::ixPrimary))
      continue;
    for (const std::string& field : db::SplitFieldNames(def.Fields)) {
      const int index = FieldDefs().IndexOf(field);
      if (index < 0) {
        PrimaryFields_.clear();
        break;
      }
      if (std::none_of(Keys_.begin(), Keys_.end(),
                       [&](const TKeyColumn& k) { return k.Field == index; }))
        PrimaryFields_.push_back(index);
    }
  }
}

std::vector<std::string> TIBTable::FoldsTheCollationMisses(const std::string& Collation) {
  // One row per character the platform folds to ASCII: its folding, and whether the collation
  // holds the two equal.
  std::string sql;
  std::vector<rtl::Variant> params;
  std::vector<std::string> folds;
  for (const char* c : FoldsToAscii) {
    const std::string folded = rtl::FoldCase(c);
    if (!IsAscii(folded))
      continue;
    sql += std::string(sql.empty() ? "" : " UNION ALL ") + "SELECT " +
           std::to_string(folds.size()) +
           ", IIF(CAST(? AS VARCHAR(8) CHARACTER SET UTF8) COLLATE " + Collation +
           " = CAST(? AS VARCHAR(8) CHARACTER SET UTF8), 1, 0) FROM RDB$DATABASE";
    params.push_back(rtl::Variant(std::string(c)));
    params.push_back(rtl::Variant(folded));
    folds.push_back(folded);
  }
  std::vector<std::string> missed;
  if (folds.empty())
    return missed;
  client::TStatement& probe = Probe(sql);
  probe.SetParams(params);
  probe.Execute();
  std::vector<rtl::Variant> row;
  while (probe.FetchRow(row))
    if (row[1].AsInteger() == 0)
      missed.push_back(folds[static_cast<size_t>(row[0].AsInteger())]);
  probe.CloseCursor();
  return missed;
}

std::string TIBTable::StatementText() {
  if (TableName_.empty())
    db::DatabaseError(DisplayName(), "no table name");
  std::string sql = "SELECT * FROM " + QuoteIdentifier(TableName_);
  if (!Window_.empty()) {
    WindowParams_.clear();
    sql += " WHERE " + KeyCondition(Window_, true, WindowParams_);
  }
  return sql + OrderBy(false);
}

std::string TIBTable::OrderBy(bool Reverse) const {
  std::string sql;
  const char* separator = " ORDER BY ";
  for (const std::string& field : db::SplitFieldNames(ActiveIndexFields())) {
    const bool desc = const_cast<TIBTable*>(this)->IndexFieldDescending(field) != Reverse;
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

// ---- the keyed cursor

void TIBTable::BindParams(client::TStatement& Statement) {
  if (!Window_.empty())
    Statement.SetParams(WindowParams_);
}

void TIBTable::CloseCursor() {
  Probes_.clear();
  TIBStatementDataSet::CloseCursor();
}

client::TStatement& TIBTable::Probe(const std::string& Sql) {
  auto found = Probes_.find(Sql);
  if (found != Probes_.end())
    return *found->second;
  TIBTransaction& transaction = ActiveTransaction();
  auto statement =
      std::make_unique<client::TStatement>(Database()->Connection(), transaction.Handle());
  statement->Prepare(Sql);
  return *Probes_.emplace(Sql, std::move(statement)).first->second;
}

bool TIBTable::ProbeKey(const std::string& Sql, const std::vector<rtl::Variant>& Params,
                        std::vector<rtl::Variant>& Key) {
  client::TStatement& probe = Probe(Sql);
  probe.SetParams(Params);
  probe.Execute();
  const bool found = probe.FetchRow(Key);
  probe.CloseCursor();
  return found;
}

int64_t TIBTable::ProbeCount(const std::string& Sql, const std::vector<rtl::Variant>& Params) {
  std::vector<rtl::Variant> row;
  ProbeKey(Sql, Params, row);
  return row.empty() ? 0 : row[0].AsInt64();
}

void TIBTable::OpenWindow(std::vector<rtl::Variant> Key) {
  Window_ = std::move(Key);
  RowsBefore_ = Window_.empty() ? 0 : -1;
  ReopenCursor();
}

std::string TIBTable::KeyCondition(const std::vector<rtl::Variant>& Key, bool AtOrAfter,
                                   std::vector<rtl::Variant>& Params) const {
  // Lexicographic over the index fields, in the index's order: Null first ascending, last
  // descending, as the engine orders them. Field I comes after (or before) Key[I], or equals
  // it and the rest decides; the last field may also equal it when AtOrAfter.
  std::string sql;
  size_t open = 0;
  const size_t n = std::min(Key.size(), Keys_.size());
  // A bound the engine can start its index walk from: the first field at or after its value.
  if (AtOrAfter && n > 1 && !Keys_[0].Descending && !Key[0].IsNull()) {
    sql += Keys_[0].Sql + " >= ? AND ";
    Params.push_back(Key[0]);
  }
  for (size_t i = 0; i < n; ++i) {
    const std::string& c = Keys_[i].Sql;
    const bool null = Key[i].IsNull();
    // "after" in the index order, or "before" when looking back.
    const bool greater = AtOrAfter != Keys_[i].Descending;
    std::string beyond;
    if (null)
      beyond = greater ? c + " IS NOT NULL" : "1 = 0";
    else
      beyond = greater ? c + " > ?" : "(" + c + " < ? OR " + c + " IS NULL)";
    const std::string equal = null ? c + " IS NULL" : c + " = ?";
    if (i + 1 == n) {
      if (AtOrAfter) {
        // One comparison, which the engine can start its index walk from.
        if (null)
          sql += Keys_[i].Descending ? c + " IS NULL" : "1 = 1";
        else
          sql += Keys_[i].Descending ? "(" + c + " <= ? OR " + c + " IS NULL)" : c + " >= ?";
        if (!null)
          Params.push_back(Key[i]);
      } else {
        sql += beyond;
        if (!null)
          Params.push_back(Key[i]);
      }
      break;
    }
    sql += "(" + beyond + " OR (" + equal + " AND ";
    if (!null) {
      Params.push_back(Key[i]);
      Params.push_back(Key[i]);
    }
    ++open;
  }
  sql.append(open * 2, ')');
  return sql.empty() ? "1 = 1" : sql;
}

bool TIBTable::MatchCondition(const db::TKeyMatcher& Matcher, std::string& Sql,
                              std::vector<rtl::Variant>& Params, size_t& Equal) const {
  Equal = 0;
  using TMatch = db::TKeyMatcher::TMatch;
  const auto& parts = Matcher.Parts();
  if (parts.size() > Keys_.size())
    return false;
  // The candidates' index columns are verified part by part: each part must be the index's
  // field at its place.
  for (size_t i = 0; i < parts.size(); ++i)
    if (parts[i].FieldIndex != Keys_[i].Field)
      return false;
  // A condition for each leading part the engine answers as the platform does (or with more
  // rows: then the platform picks); the first part it cannot answer ends them.
  for (size_t i = 0; i < parts.size(); ++i) {
    const db::TKeyMatcher::Part& p = parts[i];
    const TKeyColumn& k = Keys_[i];
    const bool text = db::IsStringType(p.DataType);
    bool foldedAscii = p.CaseInsensitive && k.FoldsAscii && !p.Partial &&
                       p.Key.VarType() == rtl::TVarType::String &&
                       p.DataType == db::TFieldType::ftString && IsAscii(p.Key.StringView());
    // A character the collation holds unequal to its folding could match the key on the
    // platform where the folding appears in the key ("s" for the long s).
    for (const std::string& fold : k.Misses)
      foldedAscii = foldedAscii && p.FoldedKey.find(fold) == std::string::npos;
    std::string condition;
    if (foldedAscii) {
      // The collation's equal values, among which the platform picks its matches.
      condition = k.Sql + " = ?";
      Params.push_back(p.Key);
    } else if (!k.Exact || p.CaseInsensitive) {
    } else if (p.Match == TMatch::Null) {
      condition = k.Sql + " IS NULL";
    } else if (p.Match == TMatch::Bytes) {
      // Equal by the collation (which ignores trailing spaces) and of the same bytes' length.
      condition = k.Sql + " = ? AND OCTET_LENGTH(" + k.Sql + ") = ?";
      Params.push_back(p.Key);
      Params.push_back(rtl::Variant(static_cast<int64_t>(p.Key.StringView().size())));
    } else if (text && p.Partial && i + 1 == parts.size() &&
               p.Key.VarType() == rtl::TVarType::String) {
      condition = k.Sql + " STARTING WITH ?";
      Params.push_back(p.Key);
    } else if (!text && (p.Match == TMatch::Integer || p.Match == TMatch::General)) {
      condition = k.Sql + " = ?";
      Params.push_back(p.Key);
    }
    if (condition.empty())
      break;
    if (Equal == i && condition.find("STARTING WITH") == std::string::npos)
      ++Equal;
    Sql += (Sql.empty() ? "" : " AND ") + condition;
  }
  return !Sql.empty();
}

std::string TIBTable::KeyColumnList() const {
  std::string list;
  for (const TKeyColumn& k : Keys_)
    list += (list.empty() ? "" : ", ") + k.Sql;
  return list;
}

bool TIBTable::InternalFirst() {
  if (Keyed() && !Window_.empty())
    OpenWindow({});
  return TIBCustomDataSet::InternalFirst();
}

bool TIBTable::InternalLast() {
  if (!Keyed())
    return TIBCustomDataSet::InternalLast();
  // The last key, field by field among the rows of the key so far: the greatest value, or
  // where the index sorts the field descending (its Nulls last) Null if there is one, else the
  // least. The engine answers MAX and MIN from an index that sorts that way and otherwise reads
  // the rows once; the first row of a descending ORDER BY over an ascending index would have
  // it sort them all.
  const std::string table = QuoteIdentifier(TableName_);
  std::vector<rtl::Variant> last, params, row;
  std::string where;
  for (const TKeyColumn& k : Keys_) {
    const std::string from =
        " FROM " + table + (where.empty() ? " WHERE " : " WHERE " + where + " AND ");
    if (k.Descending && ProbeKey("SELECT FIRST 1 1" + from + k.Sql + " IS NULL", params, row))
      row = {rtl::Null()};
    else if (!ProbeKey("SELECT " + std::string(k.Descending ? "MIN(" : "MAX(") + k.Sql + ")" +
                           from + "1 = 1",
                       params, row))
      return false;
    last.push_back(row.at(0));
    where += (where.empty() ? "" : " AND ") + k.Sql + (row[0].IsNull() ? " IS NULL" : " = ?");
    if (!row[0].IsNull())
      params.push_back(row[0]);
  }
  OpenWindow(std::move(last));
  return TIBCustomDataSet::InternalLast();
}

bool TIBTable::InternalPrior() {
  if (!Keyed() || CurrentRow() > 0 || Window_.empty())
    return TIBCustomDataSet::InternalPrior();
  // Before the window's first row: a window that starts some rows earlier, up to that row.
  const std::vector<rtl::Variant> first = Window_;
  std::vector<rtl::Variant> params;
  const std::string before = KeyCondition(first, false, params);
  std::vector<rtl::Variant> start;
  params.insert(params.begin(), rtl::Variant(static_cast<int64_t>(BatchSize - 1)));
  if (!ProbeKey("SELECT FIRST 1 SKIP ? " + KeyColumnList() + " FROM " +
                    QuoteIdentifier(TableName_) + " WHERE " + before + OrderBy(true),
                params, start))
    start.clear(); // fewer rows than that before it: from the first row
  std::vector<rtl::Variant> countParams;
  std::string where = KeyCondition(first, false, countParams);
  if (!start.empty()) {
    std::vector<rtl::Variant> from;
    where = KeyCondition(start, true, from) + " AND " + where;
    from.insert(from.end(), countParams.begin(), countParams.end());
    countParams = std::move(from);
  }
  const int64_t rows = ProbeCount(
      "SELECT COUNT(*) FROM " + QuoteIdentifier(TableName_) + " WHERE " + where, countParams);
  if (rows == 0)
    return false; // nothing before it any more
  OpenWindow(std::move(start));
  if (!FetchThrough(static_cast<size_t>(rows - 1)))
    return false;
  SetCurrentRow(static_cast<size_t>(rows - 1));
  return true;
}

int64_t TIBTable::InternalRecNo() {
  if (Keyed() && RowsBefore_ < 0) {
    std::vector<rtl::Variant> params;
    RowsBefore_ = ProbeCount("SELECT COUNT(*) FROM " + QuoteIdentifier(TableName_) + " WHERE " +
                                 KeyCondition(Window_, false, params),
                             params);
  }
  return (Keyed() ? RowsBefore_ : 0) + TIBCustomDataSet::InternalRecNo();
}

int64_t TIBTable::InternalRecordCount() {
  if (!Keyed())
    return TIBCustomDataSet::InternalRecordCount();
  return ProbeCount("SELECT COUNT(*) FROM " + QuoteIdentifier(TableName_), {});
}

std::vector<int> TIBTable::KeyFields() const {
  std::vector<int> fields;
  for (const TKeyColumn& k : Keys_)
    fields.push_back(k.Field);
  return fields;
}

std::vector<rtl::Variant> TIBTable::RowValues(size_t Row, const std::vector<int>& Fields) {
  const size_t current = CurrentRow();
  SetCurrentRow(Row);
  std::vector<rtl::Variant> values;
  for (const int field : Fields)
    values.push_back(InternalGetValue(field));
  SetCurrentRow(current);
  return values;
}

bool TIBTable::GotoRow(const std::vector<rtl::Variant>& Key, size_t Skip,
                       const std::vector<rtl::Variant>& Primary) {
  if (Key != Window_)
    OpenWindow(Key);
  // The window starts at the first row the engine holds not below Key. Those it holds equal to
  // Key come first, in its order, with values the platform tells apart among them (another
  // letter case on a collation without case, trailing spaces); the search gives up a batch of
  // rows past the last row of Key, or past the start without one.
  const std::vector<int> fields = KeyFields();
  for (size_t row = 0, since = 0; since < BatchSize && FetchThrough(row); ++row) {
    if (!SameValues(RowValues(row, fields), Key)) {
      ++since;
      continue;
    }
    since = 0;
    const bool match =
        Primary.empty() ? Skip-- == 0 : SameValues(RowValues(row, PrimaryFields_), Primary);
    if (match) {
      SetCurrentRow(row);
      return true;
    }
  }
  return false;
}

db::TBookmark TIBTable::InternalGetBookmark() {
  if (!Keyed())
    return TIBCustomDataSet::InternalGetBookmark();
  if (FetchedCount() == 0)
    return db::TBookmark();
  // The row's index key, and its primary key or its place among the rows of an equal key.
  const size_t row = CurrentRow();
  const std::vector<int> fields = KeyFields();
  const std::vector<rtl::Variant> key = RowValues(row, fields);
  // Without a primary key: the rows of an equal key before it in the window, which a window
  // opened on the key holds in the same order (a walk over the window's rows before it).
  int64_t skip = 0;
  if (PrimaryFields_.empty())
    for (size_t r = 0; r < row; ++r)
      skip += SameValues(RowValues(r, fields), key) ? 1 : 0;
  return rtl::VarArrayOf(
      {rtl::VarArrayOf(key), rtl::Variant(skip),
       PrimaryFields_.empty() ? rtl::Null() : rtl::VarArrayOf(RowValues(row, PrimaryFields_))});
}

bool TIBTable::InternalGotoBookmark(const db::TBookmark& Bookmark) {
  if (!Keyed())
    return TIBCustomDataSet::InternalGotoBookmark(Bookmark);
  if (!Bookmark.IsArray() || rtl::VarArrayElements(Bookmark).size() != 3)
    return false;
  const auto parts = rtl::VarArrayElements(Bookmark);
  if (!parts[0].IsArray() || parts[1].VarType() != rtl::TVarType::Int64 ||
      parts[1].RawInt64() < 0 || (!parts[2].IsNull() && !parts[2].IsArray()))
    return false;
  const auto key = rtl::VarArrayElements(parts[0]);
  std::vector<rtl::Variant> primary;
  if (parts[2].IsArray()) {
    const auto values = rtl::VarArrayElements(parts[2]);
    primary.assign(values.begin(), values.end());
  }
  if (key.size() != Keys_.size() || primary.size() != PrimaryFields_.size())
    return false;
  return GotoRow({key.begin(), key.end()}, static_cast<size_t>(parts[1].RawInt64()), primary);
}

bool TIBTable::LocateNearest(const std::vector<TNearestKey>& Wanted) {
  if (!Active() || !Keyed() || Wanted.empty() || Wanted.size() > Keys_.size())
    return false;
  CheckBrowseMode();
  std::vector<rtl::Variant> key;
  for (const TNearestKey& w : Wanted)
    key.push_back(w.Field->Coerce(w.Key)); // raises as the scan would
  // Whether the engine orders each field as the platform compares it; at most one text field.
  size_t text = key.size(); // that text field, if any
  for (size_t i = 0; i < Wanted.size(); ++i) {
    const TNearestKey& w = Wanted[i];
    const TKeyColumn& k = Keys_[i];
    if (w.Field->Index() != k.Field || w.Descending != k.Descending)
      return false;
    const db::TFieldType type = w.Field->DataType();
    if (!db::IsStringType(type)) {
      if (!ExactType(type))
        return false;
      continue;
    }
    if (text != key.size() || type != db::TFieldType::ftString || !k.Exact || w.CaseInsensitive ||
        k.Descending || (!key[i].IsNull() && !PadsAsThePlatform(key[i].StringView())))
      return false;
    text = i;
  }
  const std::string table = QuoteIdentifier(TableName_);
  if (text < key.size() && !key[text].IsNull()) {
    // Values that start with the key and that the engine compares as not above it: on the
    // platform they come after the key, so where one exists the scan answers. The comparison is
    // kept off the index, whose keys drop trailing spaces where the comparison pads them.
    std::string sql = "SELECT FIRST 1 1 FROM " + table + " WHERE ";
    std::vector<rtl::Variant> params;
    for (size_t i = 0; i < text; ++i) {
      sql += Keys_[i].Sql + (key[i].IsNull() ? " IS NULL AND " : " = ? AND ");
      if (!key[i].IsNull())
        params.push_back(key[i]);
    }
    const std::string& c = Keys_[text].Sql;
    const std::string_view value = key[text].StringView();
    params.push_back(key[text]);
    params.push_back(key[text]);
    if (text + 1 == key.size()) {
      // The last field: values the engine holds equal to the key come with it anyway.
      sql += c + " STARTING WITH ? AND " + c + " || '' < ?";
    } else {
      sql += c + " STARTING WITH ? AND " + c + " || '' <= ? AND OCTET_LENGTH(" + c + ") > ?";
      params.push_back(rtl::Variant(static_cast<int64_t>(value.size())));
    }
    std::vector<rtl::Variant> row;
    if (ProbeKey(sql, params, row))
      return false;
  }
  // The engine's rows at or after the key in the index order; the platform keeps the least of
  // them (the earlier of equals). Once the one kept is text the engine pads as the platform
  // does, no later row can come before it.
  std::vector<rtl::Variant> params;
  client::TStatement& probe = Probe("SELECT " + KeyColumnList() + " FROM " + table + " WHERE " +
                                    KeyCondition(key, true, params) + OrderBy(false));
  probe.SetParams(params);
  probe.Execute();
  const auto order = [&](const std::vector<rtl::Variant>& A, const std::vector<rtl::Variant>& B) {
    for (size_t i = 0; i < key.size(); ++i)
      if (const int c = db::CompareValues(A[i], B[i], false))
        return Keys_[i].Descending ? -c : c;
    return 0;
  };
  std::vector<rtl::Variant> row, best;
  bool settled = false, exhausted = false;
  for (size_t read = 0; !settled && read < BatchSize; ++read) {
    if (!probe.FetchRow(row)) {
      exhausted = true;
      break;
    }
    if (order(row, key) < 0 || (!best.empty() && order(row, best) >= 0))
      continue;
    best = row;
    settled =
        text == key.size() || best[text].IsNull() || PadsAsThePlatform(best[text].StringView());
  }
  probe.CloseCursor();
  if (!settled && !exhausted)
    return false; // undecided within a batch: the scan answers
  if (best.empty()) {
    Last(); // every record is below the key
    return true;
  }
  if (!GotoRow(best, 0, {}))
    return false;
  SetCursorFlags(true, false, false);
  return true;
}

bool TIBTable::EngineMatchesExactly(const db::TKeyMatcher& Matcher) const {
  using TMatch = db::TKeyMatcher::TMatch;
  const auto& parts = Matcher.Parts();
  if (parts.size() > Keys_.size())
    return false;
  for (size_t i = 0; i < parts.size(); ++i) {
    const db::TKeyMatcher::Part& p = parts[i];
    const TKeyColumn& k = Keys_[i];
    if (p.FieldIndex != k.Field || !k.Exact || p.CaseInsensitive || p.Partial)
      return false;
    const bool text = db::IsStringType(p.DataType);
    const bool exact = p.Match == TMatch::Null ||
                       (p.Match == TMatch::Bytes && p.DataType == db::TFieldType::ftString &&
                        PadsAsThePlatform(p.Key.StringView())) ||
                       (!text && (p.Match == TMatch::Integer || p.Match == TMatch::General));
    if (!exact)
      return false;
  }
  return true;
}

bool TIBTable::LocateFromTheKey(const db::TKeyMatcher& Matcher) {
  using TMatch = db::TKeyMatcher::TMatch;
  const auto& parts = Matcher.Parts();
  std::vector<rtl::Variant> key;
  std::vector<int> fields;
  for (const db::TKeyMatcher::Part& p : parts) {
    key.push_back(p.Match == TMatch::Null ? rtl::Null() : p.Key);
    fields.push_back(p.FieldIndex);
  }
  OpenWindow(key);
  // The window's first rows are those the engine holds equal to the key: the match and values
  // that differ from it by trailing spaces only. The first row beyond them ends the search.
  for (size_t row = 0; FetchThrough(row); ++row) {
    const std::vector<rtl::Variant> values = RowValues(row, fields);
    size_t i = 0;
    while (i < parts.size() && Matcher.Matches(i, values[i]))
      ++i;
    if (i == parts.size()) {
      SetCurrentRow(row);
      return true;
    }
    const bool paddedTwin =
        parts[i].Match == TMatch::Bytes && values[i].VarType() == rtl::TVarType::String &&
        values[i].StringView().starts_with(key[i].StringView()) &&
        std::all_of(values[i].StringView().begin() +
                        static_cast<std::ptrdiff_t>(key[i].StringView().size()),
                    values[i].StringView().end(), [](char C) { return C == ' '; });
    if (!paddedTwin)
      return false;
  }
  return false;
}

bool TIBTable::InternalLocate(const db::TKeyMatcher& Matcher) {
  if (!Keyed())
    return TIBCustomDataSet::InternalLocate(Matcher);
  const db::TBookmark start = FetchedCount() > 0 ? InternalGetBookmark() : db::TBookmark();
  std::string where;
  std::vector<rtl::Variant> params;
  if (EngineMatchesExactly(Matcher)) {
    if (LocateFromTheKey(Matcher))
      return true;
  } else if (size_t equal = 0; MatchCondition(Matcher, where, params, equal)) {
    // The platform's matches are among the values the engine holds equal to the key on the
    // first Equal fields, so they all come at or after it; where the first row from there
    // matches, it is the first match, and one statement answers.
    if (equal > 0) {
      std::vector<rtl::Variant> key;
      for (size_t i = 0; i < equal; ++i) {
        const db::TKeyMatcher::Part& p = Matcher.Parts()[i];
        key.push_back(p.Match == db::TKeyMatcher::TMatch::Null ? rtl::Null() : p.Key);
      }
      OpenWindow(std::move(key));
      bool first = FetchThrough(0);
      SetCurrentRow(0);
      for (size_t i = 0; first && i < Matcher.Parts().size(); ++i)
        first = Matcher.Matches(i, InternalGetValue(Matcher.Parts()[i].FieldIndex));
      if (first)
        return true;
    }
    // The engine's candidates in the index order; the first the platform accepts opens the
    // window. Where the engine compares exactly, the first candidate is the one.
    client::TStatement& probe =
        Probe("SELECT " + KeyColumnList() + " FROM " + QuoteIdentifier(TableName_) + " WHERE " +
              where + OrderBy(false));
    probe.SetParams(params);
    probe.Execute();
    std::vector<rtl::Variant> key;
    bool found = false;
    while (!found && probe.FetchRow(key)) {
      found = true;
      for (size_t i = 0; found && i < Matcher.Parts().size(); ++i)
        found = Matcher.Matches(i, key[i]);
    }
    probe.CloseCursor();
    if (!found && equal == 0)
      return false; // nothing moved
    if (found) {
      OpenWindow(std::move(key));
      if (TIBCustomDataSet::InternalLocate(Matcher))
        return true;
    }
  } else {
    // The engine would not answer as the platform does: scan from the first row.
    if (!Window_.empty())
      OpenWindow({});
    if (TIBCustomDataSet::InternalLocate(Matcher))
      return true;
  }
  if (!start.IsEmpty())
    InternalGotoBookmark(start);
  return false;
}

} // namespace ib
