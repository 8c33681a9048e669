// The server cursor: keyset moves and seeks on the engine's index (see ServerCursor.h).
#include "sqlite/ServerCursor.h"

#include "sqlite/Error.h"

#include "provider/Provider.h"

#include <quorvel/rtl/Message.h>
#include <quorvel/rtl/ScopeGuard.h>

#include <quorvel/db/DatabaseError.h>

#include <sqlite3.h>

#include <utility>

namespace ado::sqlite {

namespace {

const char* Direction(bool Descending) {
  return Descending ? " DESC" : "";
}

// Resets Stmt on every way out of a scope, so that it holds no read transaction.
auto ResetOnExit(TStatement& Stmt) noexcept {
  return rtl::TScopeExit([&Stmt]() noexcept { Stmt.Reset(); });
}

} // namespace

TServerCursor::TServerCursor(TConnection& Connection, TSchemaTable Table,
                             std::string_view IndexName)
    : Connection_(Connection), Table_(std::move(Table)) {
  // ReadSchemaTable fills RowidName and Indexes for real tables only, so a view has to be refused
  // here: the next check would otherwise blame its missing rowid on column names.
  if (Table_.Kind != TTableKind::Table)
    db::DatabaseError("", "A server cursor needs a table; " + rtl::Quoted(Table_.Name) +
                              " in database " + rtl::Quoted(Connection_.Path()) + " is a " +
                              (Table_.Kind == TTableKind::View ? "view" : "virtual table"));
  if (!Table_.WithoutRowid && Table_.RowidName.empty()) {
    // Every name of the rowid is a column's; a rowid primary key is the rowid under its own name.
    const TIndexInfo* key = Table_.PrimaryKey();
    // RowidSql and RowidRowColumn dereference PrimaryKey() whenever RowidName is empty; this check
    // is what makes that valid.
    if (key == nullptr || !key->RowidKey)
      db::DatabaseError("", "Table " + rtl::Quoted(Table_.Name) + " in database " +
                                rtl::Quoted(Connection_.Path()) +
                                " hides its rowid behind columns named rowid, _rowid_ and oid, "
                                "so a server cursor cannot name its rows");
  }
  // The locator: the rowid, or the primary key of a table without one.
  std::vector<int> locator;
  if (!Table_.WithoutRowid) {
    locator.push_back(RowidRowColumn());
  } else {
    // With no rowid, the primary key's Keys alone identify a row; ReadIndexes has emptied the
    // Locators of that index.
    for (const TIndexColumn& column : Table_.PrimaryKey()->Keys)
      locator.push_back(column.Column);
  }
  SetLocatorColumns(std::move(locator));
  SetIndex(IndexName);
}

TServerCursor::~TServerCursor() {
  // The hold belongs to the connection, so destroying the cursor's own members would not let go of
  // it.
  Connection_.ReadHold().Release();
}

void TServerCursor::SetIndex(std::string_view IndexName) {
  const TIndexInfo* index = nullptr;
  if (!IndexName.empty()) {
    index = Table_.FindIndex(IndexName);
    // From here on a null index means the table's own order, so a name that was not found has to
    // be reported before that. An expression key must not get past either: its Column is -2, which
    // BuildOrder would use as a position in Columns.
    provider::CheckFollowable(
        index != nullptr, index && index->Partial, index && index->HasExpression(), IndexName,
        "table " + rtl::Quoted(Table_.Name) + " in database " + rtl::Quoted(Connection_.Path()),
        "");
  }
  std::vector<TOrderColumn> order;
  int keyCount = 0;
  BuildOrder(index, order, keyCount);
  // The engine puts NULLs first in an ascending column and last in a descending one, and a
  // column of any table may hold them.
  provider::TKeysetOrder keyset;
  for (const TOrderColumn& column : order) {
    keyset.Columns.push_back({column.Descending, !column.Descending, false});
    // The position in the captured row, not in the order, so that a key value can be picked out of
    // a row.
    keyset.RowColumns.push_back(column.RowColumn);
  }
  keyset.KeyCount = keyCount;
  keyset.Name = provider::OrderName(Table_.Name, index ? std::string_view(index->Name) : "");
  // The new order is complete: only now does the cursor change.
  Index_ = index;
  Columns_ = std::move(order);
  Context_ =
      "Reading table " + rtl::Quoted(Table_.Name) + " in database " +
      rtl::Quoted(Connection_.Path()) + ", " +
      (Index_ ? "in the order of index " + rtl::Quoted(Index_->Name) : "in the table's own order");
  // The prepared texts embed the old index and order. Clearing first matters, since resize alone
  // would keep the old statements in the slots that remain.
  Lookups_.clear();
  // Equal runs from 0 to the number of columns, hence the + 1; the factor 2 is for forward and
  // backward.
  Lookups_.resize(static_cast<size_t>(Columns_.size() + 1) * BoundCount * 2);
  Counts_.clear();
  Counts_.resize(static_cast<size_t>(Columns_.size() + 1) * BoundCount);
  Follow(std::move(keyset));
}

// Order must come in empty, as KeyCount may be taken from its size. For an index on City of a
// rowid table the result is City, rowid with KeyCount 1: the locator makes each position unique
// but is no part of the key. In the table's own order every column counts as key.
void TServerCursor::BuildOrder(const TIndexInfo* Index, std::vector<TOrderColumn>& Order,
                               int& KeyCount) const {
  auto add = [&](const TIndexColumn& Column) {
    TOrderColumn order;
    order.Descending = Column.Descending;
    if (Column.Column == RowidColumn) {
      order.Sql = RowidSql();
      order.RowColumn = RowidRowColumn();
    } else {
      const TColumnInfo& info = Table_.Columns[static_cast<size_t>(Column.Column)];
      // The collation is spelled out because the engine uses an index for comparing and sorting
      // text only when the collations agree, and an index may have another one than its column,
      // such as NOCASE over a BINARY column.
      order.Sql = QuoteIdentifier(info.Name) + " COLLATE " + QuoteIdentifier(Column.Collation);
      order.RowColumn = Column.Column;
    }
    Order.push_back(std::move(order));
  };
  if (Index != nullptr) {
    for (const TIndexColumn& column : Index->Keys)
      add(column);
    KeyCount = static_cast<int>(Index->Keys.size());
    for (const TIndexColumn& column : Index->Locators)
      add(column);
    return;
  }
  if (Table_.WithoutRowid) {
    for (const TIndexColumn& column : Table_.PrimaryKey()->Keys)
      add(column);
  } else {
    add({RowidColumn, {}, false, "BINARY"});
  }
  KeyCount = static_cast<int>(Order.size());
}

std::string TServerCursor::RowidSql() const {
  if (!Table_.RowidName.empty())
    return Table_.RowidName;
  return QuoteIdentifier(Table_.PrimaryKey()->Keys.front().Name); // the rowid's own column
}

// Has to agree with SelectList. With three columns at 0 to 2 and a usable rowid name, the rowid is
// at 3; otherwise it is the position of the primary-key column itself.
int TServerCursor::RowidRowColumn() const {
  if (!Table_.RowidName.empty())
    return static_cast<int>(Table_.Columns.size()); // selected after the table's columns
  return Table_.PrimaryKey()->Keys.front().Column;
}

std::string TServerCursor::SelectList() const {
  std::string list;
  for (const TColumnInfo& column : Table_.Columns) {
    if (!list.empty())
      list.append(", ");
    list.append(QuoteIdentifier(column.Name));
  }
  if (!Table_.RowidName.empty()) {
    if (!list.empty())
      list.append(", ");
    list.append(Table_.RowidName);
  }
  return list;
}

std::string TServerCursor::FromClause() const {
  std::string from = " FROM " + QuoteIdentifier(Table_.Schema) + "." + QuoteIdentifier(Table_.Name);
  // The engine must walk exactly the cursor's index: the table's own b-tree for the rowid
  // order, the named index otherwise (a WITHOUT ROWID table's primary key is its b-tree too).
  if (Index_ == nullptr || Index_->RowidKey) {
    // NOT INDEXED rules out the secondary indexes but still lets the engine seek by rowid. INDEXED
    // BY makes preparing fail when the index cannot be used, rather than quietly walking another
    // one.
    if (!Table_.WithoutRowid)
      return from + " NOT INDEXED";
    return from + " INDEXED BY " + QuoteIdentifier(Table_.PrimaryKey()->Name);
  }
  return from + " INDEXED BY " + QuoteIdentifier(Index_->Name);
}

// Builds the statement for rows that equal the first Equal order columns and satisfy Bound on the
// next one, so any Bound but None needs Equal to be less than the number of columns. For the order
// City, rowid with Equal 1 and Greater, going forward, the conditions are City IS ?1 AND rowid >
// ?2, followed by ORDER BY rowid LIMIT 1.
TStatement TServerCursor::MakeLookup(int Equal, TBound Bound, bool Backward, bool Count) const {
  std::string sql = Count ? "SELECT count(*)" : "SELECT " + SelectList();
  sql.append(FromClause());
  const char* glue = " WHERE ";
  for (int i = 0; i < Equal; ++i) {
    sql.append(glue).append(Columns_[static_cast<size_t>(i)].Sql);
    // IS rather than =, because a NULL key has to match NULL rows and = never does.
    sql.append(" IS ?").append(std::to_string(i + 1));
    glue = " AND ";
  }
  if (Bound != TBound::None) {
    sql.append(glue).append(Columns_[static_cast<size_t>(Equal)].Sql);
    // Greater and Less compare values, whatever the direction of the column or the move. Neither
    // is ever true for a NULL, which is why NULL has bounds of its own.
    switch (Bound) {
    case TBound::Greater:
      sql.append(" > ?").append(std::to_string(Equal + 1));
      break;
    case TBound::Less:
      sql.append(" < ?").append(std::to_string(Equal + 1));
      break;
    case TBound::IsNull:
      sql.append(" IS NULL");
      break;
    case TBound::NotNull:
      sql.append(" IS NOT NULL");
      break;
    case TBound::None:
      break;
    }
  }
  if (!Count) {
    glue = " ORDER BY ";
    // The first Equal columns are fixed by the conditions, so sorting starts after them; when all
    // are fixed there is no ORDER BY.
    for (size_t i = static_cast<size_t>(Equal); i < Columns_.size(); ++i) {
      // Going backward flips every column, which is the same index walked from its other end: City
      // DESC, rowid becomes City, rowid DESC.
      sql.append(glue)
          .append(Columns_[i].Sql)
          .append(Direction(Columns_[i].Descending != Backward));
      glue = ", ";
    }
    sql.append(" LIMIT 1");
  }
  return TStatement(Connection_, sql, true, Context_);
}

TStatement& TServerCursor::Lookup(int Equal, TBound Bound, bool Backward) {
  // Each combination of Equal, Bound and direction has its own slot, prepared on first use. Key
  // values are parameters, so one statement serves them all.
  TStatement& slot =
      Lookups_[(static_cast<size_t>(Equal) * BoundCount + static_cast<size_t>(Bound)) * 2 +
               (Backward ? 1 : 0)];
  if (!slot)
    slot = MakeLookup(Equal, Bound, Backward, false);
  return slot;
}

void TServerCursor::BindKeys(TStatement& Statement, int Equal, TBound Bound,
                             const TKeys& Keys) const {
  // Only Greater and Less have a parameter of their own: with Equal 1, Greater binds ?1 and ?2,
  // while NotNull binds ?1 alone.
  const int count = Equal + (Bound == TBound::Greater || Bound == TBound::Less ? 1 : 0);
  // The values live in the current row or the seek's values, which stay unchanged until the
  // statement is bound again, so the engine may point into them rather than copy.
  for (int i = 0; i < count; ++i)
    Keys.At(static_cast<size_t>(i)).Bind(Statement, i + 1);
}

void TServerCursor::CaptureRow(TStatement& Statement, TRow& Out) const {
  sqlite3_stmt* stmt = Statement.Handle();
  Out.resize(static_cast<size_t>(RowWidth()));
  for (size_t i = 0; i < Out.size(); ++i)
    Out[i].Capture(stmt, static_cast<int>(i));
}

bool TServerCursor::Probe(int Equal, TBound Bound, bool Backward, const TKeys& Keys, TRow& Out) {
  TStatement& stmt = Lookup(Equal, Bound, Backward);
  // Every lookup resets its statement on the way out (and Step on a failure), so it is ready.
  BindKeys(stmt, Equal, Bound, Keys);
  const auto reset = ResetOnExit(stmt);
  if (!stmt.Step())
    return false;
  // The row has to be captured before the reset on the way out, which ends access to its columns.
  // When no row matches, Out is left as it was.
  CaptureRow(stmt, Out);
  return true;
}

int64_t TServerCursor::Count(int Equal, TBound Bound, const TKeys& Keys) {
  TStatement& slot = Counts_[static_cast<size_t>(Equal) * BoundCount + static_cast<size_t>(Bound)];
  if (!slot)
    slot = MakeLookup(Equal, Bound, false, true);
  slot.Reset();
  BindKeys(slot, Equal, Bound, Keys);
  const auto reset = ResetOnExit(slot);
  // An aggregate without GROUP BY gives exactly one row, 0 when nothing matches, so the result of
  // Step needs no test.
  slot.Step();
  return sqlite3_column_int64(slot.Handle(), 0);
}

void TServerCursor::KeyOf(const rtl::Variant& Value, int Position, TSqlValue& Out) const {
  AssignVariant(Out, Value, Position + 1);
}

// Probe and Count open no read scope themselves; this hold spans a group of them, and each Enter
// needs its Leave in EndLookups.
void TServerCursor::BeginLookups() {
  Connection_.ReadHold().Enter();
}

void TServerCursor::EndLookups() noexcept {
  Connection_.ReadHold().Leave();
}

void TServerCursor::ForgetView() noexcept {
  // A refresh reads what is committed now, not what a kept snapshot still shows.
  Connection_.ReadHold().Release();
}

void TServerCursor::ReadAll(const std::function<void(std::span<const TSqlValue> Row)>& Visit) {
  std::string sql = "SELECT " + SelectList() + FromClause();
  const char* glue = " ORDER BY ";
  for (const TOrderColumn& column : Columns_) {
    sql.append(glue).append(column.Sql).append(Direction(column.Descending));
    glue = ", ";
  }
  TStatement stmt(Connection_, sql, false, Context_);
  TReadScope read(Connection_.ReadHold());
  // One buffer serves all rows, so the span given to Visit holds its values only until Visit
  // returns.
  TRow row(static_cast<size_t>(RowWidth()));
  while (stmt.Step()) {
    for (size_t i = 0; i < row.size(); ++i)
      row[i].Capture(stmt.Handle(), static_cast<int>(i));
    Visit(row);
  }
}

rtl::Variant TServerCursor::Value(int Column) const {
  // Column must be one of the table's own: a rowid selected after them has no entry in Columns.
  const TColumnType& type = Table_.Columns[static_cast<size_t>(Column)].Type;
  return RawValue(Column).ToVariant(type.FieldType, type.Size);
}

bool TServerCursor::Fetch(std::span<const TSqlValue> Locator, TRow& Out) {
  const std::span<const int> columns = LocatorColumns();
  // The text names neither index nor order, so the statement stays usable after SetIndex. The
  // values in Locator must come in the order of LocatorColumns.
  if (!ByLocator_) {
    std::string sql = "SELECT " + SelectList() + " FROM " + QuoteIdentifier(Table_.Schema) + "." +
                      QuoteIdentifier(Table_.Name);
    const char* glue = " WHERE ";
    for (size_t i = 0; i < columns.size(); ++i) {
      const int column = columns[i];
      sql.append(glue);
      sql.append(Table_.WithoutRowid
                     ? QuoteIdentifier(Table_.Columns[static_cast<size_t>(column)].Name)
                     : RowidSql());
      sql.append(" IS ?").append(std::to_string(i + 1));
      glue = " AND ";
    }
    ByLocator_ = TStatement(Connection_, sql, true, Context_);
  }
  ByLocator_.Reset();
  for (size_t i = 0; i < Locator.size(); ++i)
    Locator[i].Bind(ByLocator_, static_cast<int>(i + 1));
  const auto reset = ResetOnExit(ByLocator_);
  if (!ByLocator_.Step())
    return false;
  CaptureRow(ByLocator_, Out);
  return true;
}

int64_t TServerCursor::RecordCount() {
  if (!CountAll_)
    CountAll_ = TStatement(Connection_,
                           "SELECT count(*) FROM " + QuoteIdentifier(Table_.Schema) + "." +
                               QuoteIdentifier(Table_.Name),
                           true, Context_);
  // Declared before the reset guard and so destroyed after it: the statement is reset while the
  // hold is still in place.
  const TReadScope read(Connection_.ReadHold());
  CountAll_.Reset();
  const auto reset = ResetOnExit(CountAll_);
  CountAll_.Step();
  return sqlite3_column_int64(CountAll_.Handle(), 0);
}

} // namespace ado::sqlite
