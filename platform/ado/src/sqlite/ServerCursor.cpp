// The server cursor: keyset moves and seeks on the engine's index (see ServerCursor.h).
#include "sqlite/ServerCursor.h"

#include "sqlite/Error.h"

#include "provider/Provider.h"

#include "rtl/Message.h"
#include "rtl/ScopeGuard.h"

#include "db/DatabaseError.h"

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

const TSqlValue& TServerCursor::TKeys::At(int Position) const {
  if (Row != nullptr)
    return (*Row)[static_cast<size_t>((*Order)[static_cast<size_t>(Position)].RowColumn)];
  return (*Sought)[static_cast<size_t>(Position)];
}

TServerCursor::TServerCursor(TConnection& Connection, TTableInfo Table, std::string_view IndexName)
    : Connection_(Connection), Table_(std::move(Table)) {
  if (Table_.Kind != TTableKind::Table)
    db::DatabaseError("", "A server cursor needs a table; " + rtl::Quoted(Table_.Name) +
                              " in database " + rtl::Quoted(Connection_.Path()) + " is a " +
                              (Table_.Kind == TTableKind::View ? "view" : "virtual table"));
  if (!Table_.WithoutRowid && Table_.RowidName.empty()) {
    // Every name of the rowid is a column's; a rowid primary key is the rowid under its own name.
    const TIndexInfo* key = Table_.PrimaryKey();
    if (key == nullptr || !key->RowidKey)
      db::DatabaseError("", "Table " + rtl::Quoted(Table_.Name) + " in database " +
                                rtl::Quoted(Connection_.Path()) +
                                " hides its rowid behind columns named rowid, _rowid_ and oid, "
                                "so a server cursor cannot name its rows");
  }
  Row_.resize(Table_.Columns.size() + (Table_.RowidName.empty() ? 0 : 1));
  Spare_.resize(Row_.size());
  // The locator: the rowid, or the primary key of a table without one.
  if (!Table_.WithoutRowid) {
    LocatorColumns_.push_back(RowidRowColumn());
  } else {
    for (const TIndexColumn& column : Table_.PrimaryKey()->Keys)
      LocatorColumns_.push_back(column.Column);
  }
  SetIndex(IndexName);
}

TServerCursor::~TServerCursor() {
  Connection_.ReadHold().Release();
}

void TServerCursor::SetIndex(std::string_view IndexName) {
  const TIndexInfo* index = nullptr;
  if (!IndexName.empty()) {
    index = Table_.FindIndex(IndexName);
    provider::CheckFollowable(
        index != nullptr, index && index->Partial, index && index->HasExpression(), IndexName,
        "table " + rtl::Quoted(Table_.Name) + " in database " + rtl::Quoted(Connection_.Path()),
        "");
  }
  std::vector<TOrderColumn> order;
  int keyCount = 0;
  BuildOrder(index, order, keyCount);
  // The new order is complete: only now does the cursor change. The current row stays; its
  // values of the new order columns are in it, so its place in the new order is known.
  Index_ = index;
  Order_ = std::move(order);
  KeyCount_ = keyCount;
  Where_ =
      "table " + rtl::Quoted(Table_.Name) + " in database " + rtl::Quoted(Connection_.Path()) +
      ", " +
      (Index_ ? "in the order of index " + rtl::Quoted(Index_->Name) : "in the table's own order");
  Context_ = "Reading " + Where_;
  Lookups_.clear();
  Lookups_.resize(static_cast<size_t>(Order_.size() + 1) * BoundCount * 2);
  Counts_.clear();
  Counts_.resize(static_cast<size_t>(Order_.size() + 1) * BoundCount);
}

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
    if (!Table_.WithoutRowid)
      return from + " NOT INDEXED";
    return from + " INDEXED BY " + QuoteIdentifier(Table_.PrimaryKey()->Name);
  }
  return from + " INDEXED BY " + QuoteIdentifier(Index_->Name);
}

TStatement TServerCursor::MakeLookup(int Equal, TBound Bound, bool Backward, bool Count) const {
  std::string sql = Count ? "SELECT count(*)" : "SELECT " + SelectList();
  sql.append(FromClause());
  const char* glue = " WHERE ";
  for (int i = 0; i < Equal; ++i) {
    sql.append(glue).append(Order_[static_cast<size_t>(i)].Sql);
    sql.append(" IS ?").append(std::to_string(i + 1));
    glue = " AND ";
  }
  if (Bound != TBound::None) {
    sql.append(glue).append(Order_[static_cast<size_t>(Equal)].Sql);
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
    for (size_t i = static_cast<size_t>(Equal); i < Order_.size(); ++i) {
      sql.append(glue).append(Order_[i].Sql).append(Direction(Order_[i].Descending != Backward));
      glue = ", ";
    }
    sql.append(" LIMIT 1");
  }
  return TStatement(Connection_, sql, true, Context_);
}

TStatement& TServerCursor::Lookup(int Equal, TBound Bound, bool Backward) {
  TStatement& slot =
      Lookups_[(static_cast<size_t>(Equal) * BoundCount + static_cast<size_t>(Bound)) * 2 +
               (Backward ? 1 : 0)];
  if (!slot)
    slot = MakeLookup(Equal, Bound, Backward, false);
  return slot;
}

void TServerCursor::BindKeys(TStatement& Statement, int Equal, TBound Bound,
                             const TKeys& Keys) const {
  const int count = Equal + (Bound == TBound::Greater || Bound == TBound::Less ? 1 : 0);
  // The values live in Row_, Spare_ or Sought_, which stay unchanged until the statement is
  // bound again, so the engine may point into them rather than copy.
  for (int i = 0; i < count; ++i)
    Keys.At(i).Bind(Statement, i + 1);
}

void TServerCursor::CaptureRow(TStatement& Statement) {
  sqlite3_stmt* stmt = Statement.Handle();
  for (size_t i = 0; i < Spare_.size(); ++i)
    Spare_[i].Capture(stmt, static_cast<int>(i));
}

bool TServerCursor::Probe(int Equal, TBound Bound, bool Backward, const TKeys& Keys) {
  TStatement& stmt = Lookup(Equal, Bound, Backward);
  // Every lookup resets its statement on the way out (and Step on a failure), so it is ready.
  BindKeys(stmt, Equal, Bound, Keys);
  const auto reset = ResetOnExit(stmt);
  if (!stmt.Step())
    return false;
  CaptureRow(stmt);
  // The lookup's parameters may point into Row_ (a move binds the current row's values without
  // copying them); the new row was read into Spare_, and only now takes Row_'s place.
  Row_.swap(Spare_);
  Place_ = TPlace::OnRow;
  return true;
}

int TServerCursor::Segments(int Column, bool Backward, const TKeys& Keys, TBound (&Out)[2]) const {
  // The engine puts NULLs first in an ascending column and last in a descending one, and a
  // column of any table may hold them.
  const bool descending = Order_[static_cast<size_t>(Column)].Descending;
  return provider::Segments({descending, !descending, false},
                            Keys.At(Column).Class == TStorageClass::Null, Backward, Out);
}

bool TServerCursor::Beyond(int Count, bool Backward, const TKeys& Keys) {
  for (int column = Count - 1; column >= 0; --column) {
    TBound parts[2];
    const int n = Segments(column, Backward, Keys, parts);
    for (int i = 0; i < n; ++i)
      if (Probe(column, parts[i], Backward, Keys))
        return true;
  }
  return false;
}

bool TServerCursor::First() {
  TReadScope read(Connection_.ReadHold());
  if (Probe(0, TBound::None, false, {}))
    return true;
  Place_ = TPlace::AfterLast;
  return false;
}

bool TServerCursor::Last() {
  TReadScope read(Connection_.ReadHold());
  if (Probe(0, TBound::None, true, {}))
    return true;
  Place_ = TPlace::BeforeFirst;
  return false;
}

bool TServerCursor::Next() {
  if (Place_ == TPlace::BeforeFirst)
    return First();
  if (Place_ == TPlace::AfterLast)
    return false;
  TReadScope read(Connection_.ReadHold());
  return Beyond(static_cast<int>(Order_.size()), false, {&Row_, nullptr, &Order_});
}

bool TServerCursor::Prior() {
  if (Place_ == TPlace::AfterLast)
    return Last();
  if (Place_ == TPlace::BeforeFirst)
    return false;
  TReadScope read(Connection_.ReadHold());
  return Beyond(static_cast<int>(Order_.size()), true, {&Row_, nullptr, &Order_});
}

bool TServerCursor::Seek(std::span<const rtl::Variant> KeyValues, TSeekOption Option) {
  const int count = static_cast<int>(KeyValues.size());
  provider::CheckKeyCount(KeyValues.size(), static_cast<size_t>(KeyCount_),
                          [&] { return std::pair(Where_, std::string()); });
  Sought_.resize(KeyValues.size());
  for (int i = 0; i < count; ++i)
    AssignVariant(Sought_[static_cast<size_t>(i)], KeyValues[static_cast<size_t>(i)], i + 1);
  TReadScope read(Connection_.ReadHold());
  const TKeys keys{nullptr, &Sought_, &Order_};
  const provider::TSeekPlan plan = provider::PlanSeek(Option);
  const bool found = (plan.Equal && Probe(count, TBound::None, plan.Backward, keys)) ||
                     (plan.Beyond && Beyond(count, plan.Backward, keys));
  if (!found)
    Place_ = TPlace::AfterLast;
  return found;
}

void TServerCursor::ReadAll(const std::function<void(std::span<const TSqlValue> Row)>& Visit) {
  std::string sql = "SELECT " + SelectList() + FromClause();
  const char* glue = " ORDER BY ";
  for (const TOrderColumn& column : Order_) {
    sql.append(glue).append(column.Sql).append(Direction(column.Descending));
    glue = ", ";
  }
  TStatement stmt(Connection_, sql, false, Context_);
  TReadScope read(Connection_.ReadHold());
  TCursorRow row(Row_.size());
  while (stmt.Step()) {
    for (size_t i = 0; i < row.size(); ++i)
      row[i].Capture(stmt.Handle(), static_cast<int>(i));
    Visit(row);
  }
}

rtl::Variant TServerCursor::Value(int Column) const {
  const TColumnType& type = Table_.Columns[static_cast<size_t>(Column)].Type;
  return Row_[static_cast<size_t>(Column)].ToVariant(type.FieldType, type.Size);
}

std::vector<TSqlValue> TServerCursor::Locator() const {
  std::vector<TSqlValue> locator;
  if (Place_ != TPlace::OnRow)
    return locator;
  for (int column : LocatorColumns_)
    locator.push_back(Row_[static_cast<size_t>(column)]);
  return locator;
}

bool TServerCursor::GotoLocator(std::span<const TSqlValue> Locator) {
  if (Locator.size() != LocatorColumns_.size())
    return false;
  if (!ByLocator_) {
    std::string sql = "SELECT " + SelectList() + " FROM " + QuoteIdentifier(Table_.Schema) + "." +
                      QuoteIdentifier(Table_.Name);
    const char* glue = " WHERE ";
    for (size_t i = 0; i < LocatorColumns_.size(); ++i) {
      const int column = LocatorColumns_[i];
      sql.append(glue);
      sql.append(Table_.WithoutRowid
                     ? QuoteIdentifier(Table_.Columns[static_cast<size_t>(column)].Name)
                     : RowidSql());
      sql.append(" IS ?").append(std::to_string(i + 1));
      glue = " AND ";
    }
    ByLocator_ = TStatement(Connection_, sql, true, Context_);
  }
  TReadScope read(Connection_.ReadHold());
  ByLocator_.Reset();
  for (size_t i = 0; i < Locator.size(); ++i)
    Locator[i].Bind(ByLocator_, static_cast<int>(i + 1));
  const auto reset = ResetOnExit(ByLocator_);
  if (!ByLocator_.Step())
    return false;
  CaptureRow(ByLocator_);
  Row_.swap(Spare_);
  Place_ = TPlace::OnRow;
  return true;
}

bool TServerCursor::Refresh() {
  if (Place_ != TPlace::OnRow)
    return false;
  // A refresh reads what is committed now, not what a kept snapshot still shows.
  Connection_.ReadHold().Release();
  TReadScope read(Connection_.ReadHold());
  // The old row stays in Row_ until a lookup finds its replacement, so its place is known.
  const std::vector<TSqlValue> locator = Locator();
  if (GotoLocator(locator))
    return true;
  const TKeys keys{&Row_, nullptr, &Order_};
  const int count = static_cast<int>(Order_.size());
  if (Beyond(count, false, keys) || Beyond(count, true, keys))
    return true;
  Place_ = TPlace::AfterLast;
  return false;
}

int64_t TServerCursor::RecordCount() {
  if (!CountAll_)
    CountAll_ = TStatement(Connection_,
                           "SELECT count(*) FROM " + QuoteIdentifier(Table_.Schema) + "." +
                               QuoteIdentifier(Table_.Name),
                           true, Context_);
  TReadScope read(Connection_.ReadHold());
  CountAll_.Reset();
  const auto reset = ResetOnExit(CountAll_);
  CountAll_.Step();
  return sqlite3_column_int64(CountAll_.Handle(), 0);
}

int64_t TServerCursor::RecNo() {
  if (Place_ != TPlace::OnRow)
    return 0;
  TReadScope read(Connection_.ReadHold());
  // The rows before the current one are the parts a backward move would try, all of them.
  const TKeys keys{&Row_, nullptr, &Order_};
  int64_t before = 0;
  for (int column = static_cast<int>(Order_.size()) - 1; column >= 0; --column) {
    TBound parts[2];
    const int n = Segments(column, true, keys, parts);
    for (int i = 0; i < n; ++i) {
      TStatement& slot =
          Counts_[static_cast<size_t>(column) * BoundCount + static_cast<size_t>(parts[i])];
      if (!slot)
        slot = MakeLookup(column, parts[i], false, true);
      slot.Reset();
      BindKeys(slot, column, parts[i], keys);
      const auto reset = ResetOnExit(slot);
      slot.Step();
      before += sqlite3_column_int64(slot.Handle(), 0);
    }
  }
  return before + 1;
}

} // namespace ado::sqlite
