// A table as a data set: the SELECT of its rows in the current index's order, and its index
// definitions read from the database's metadata (RDB$INDICES and RDB$INDEX_SEGMENTS, with the
// collation of each key column telling whether the index ignores case).
#include "interbase/IBTable.h"

#include "client/IBStatement.h"
#include "interbase/IBDatabase.h"

#include "db/DatabaseError.h"
#include "db/ObjectName.h"
#include "db/Sql.h"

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

constexpr const char* ColumnNamesSql =
    "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ?"
    " ORDER BY RDB$FIELD_POSITION";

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
  while (columns.FetchRow(row))
    ColumnNames_.push_back(row[0].AsString());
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

void TIBTable::OpenCursor() {
  UpdateIndexDefs();
  TIBStatementDataSet::OpenCursor();
  // The engine orders numbers, dates and times as the platform compares them (Null first,
  // last when descending); text it compares by its collation, padded, which the platform does
  // not. The rows are known to be in the order of the leading fields that are not text.
  std::vector<TOrderKey> order;
  for (const std::string& field : db::SplitFieldNames(ActiveIndexFields())) {
    const int column = FieldDefs().IndexOf(field);
    if (column < 0)
      break;
    const db::TFieldType type = FieldDefs().Items(column).DataType;
    if (db::IsStringType(type) || type == db::TFieldType::ftBlob ||
        type == db::TFieldType::ftBoolean || type == db::TFieldType::ftUnknown)
      break;
    order.push_back({static_cast<size_t>(column), false, IndexFieldDescending(field)});
  }
  SetBufferOrder(std::move(order));
}

std::string TIBTable::StatementText() {
  if (TableName_.empty())
    db::DatabaseError(DisplayName(), "no table name");
  std::string sql = "SELECT * FROM " + QuoteIdentifier(TableName_);
  const std::vector<std::string> fields = db::SplitFieldNames(ActiveIndexFields());
  if (fields.empty())
    return sql;
  const char* separator = " ORDER BY ";
  for (const std::string& field : fields) {
    // The column as the table stores it, so that a name written in another case still quotes
    // to the right column; a table the metadata does not know is left to the engine.
    std::string column = field;
    if (!ColumnNames_.empty()) {
      column.clear();
      for (const std::string& stored : ColumnNames_)
        if (db::SameFieldName(stored, field))
          column = stored;
      if (column.empty())
        db::DatabaseError(DisplayName(),
                          "index field '" + field + "' not found in table [" + TableName_ + "]");
    }
    sql += separator + QuoteIdentifier(column) + (IndexFieldDescending(field) ? " DESC" : "");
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
