// A keyset cursor: the moves and seeks of every provider's server cursor, written once over the
// few lookups a provider gives in its engine's SQL.
//
// Position. The cursor keeps its current row and nothing else. An order is the key columns of
// an index followed by tie-breakers that make every place unique (a rowid, a primary key, a
// ctid): the values of those "order columns" in the current row name one place in the order.
// Where it stands is one of three: before the first row (as opened, or after a Last of an empty
// table), on a row, or after the last row (a First of an empty table, a seek that found
// nothing). Each move is a keyset step from the current place; none reads the table through.
//
// Steps. "The first row after these values" is taken column by column from the last: rows
// that share every order column but the last and follow in it; failing those, rows that share
// all but the last two and follow in the one before; and so on. Where "follows" is not one
// range because of NULLs, the parts come from Segments (provider/Keyset.h), tried nearest
// first. Each part is one lookup of the provider (Probe): an equality prefix and one bound on
// the next column, the first row in order (the last when backward). Where every order column is
// NOT NULL and all sort one way, and the provider compares rows, one row comparison over the
// order columns takes the whole step instead (ProbeRow). Seeks run the same lookups with the
// sought values; RecNo counts the parts a backward step would try, all of them.
//
// A provider. TSelf derives from TKeysetCursor<TRaw>, where TRaw is the engine's copy of one
// value, kept to be bound back unchanged (SQLite's storage value, PostgreSQL's text). It says
// which order it follows (Follow, from its constructor and its change of index) and where a row
// holds its locator (SetLocatorColumns), and gives
//   Probe, Count    one lookup: its first (or last) row, or how many rows it holds;
//   Fetch           the row a locator names;
//   IsNull, KeyOf   its Null test, and its key value for a sought Variant;
// and, only where it has them, ProbeRow and CountRow (a row comparison), BeginLookups and
// EndLookups (around the lookups of one operation: a read transaction, a check), ForgetView
// (before a refresh). The defaults of those do nothing. Adding a provider is its SQL and its
// bindings; the moves are never written again.
//
// Cost. An operation costs its lookups (usually one or two) and a few virtual calls; the keys of
// a move are read in place from the current row, never copied.
#pragma once

#include "provider/Keyset.h"
#include "provider/Provider.h"

#include <quorvel/ado/ADOTypes.h>
#include <quorvel/rtl/Message.h>
#include <quorvel/rtl/ScopeGuard.h>
#include <quorvel/rtl/Variant.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ado::provider {

// The key values a lookup compares with: the current row's values of the order columns (for a
// move, a refresh, a count), or a seek's values, one per leading order column.
template <class TRaw> class TKeyValues {
public:
  // Order column i's value is Row[Columns[i]].
  TKeyValues(std::span<const TRaw> Row, std::span<const int> Columns) noexcept
      : Values_(Row), Columns_(Columns), InRow_(true) {}
  // Order column i's value is Values[i].
  explicit TKeyValues(std::span<const TRaw> Values) noexcept : Values_(Values) {}

  // The value of order column Position.
  const TRaw& At(size_t Position) const noexcept {
    return InRow_ ? Values_[static_cast<size_t>(Columns_[Position])] : Values_[Position];
  }
  // How many leading order columns have a value.
  size_t Count() const noexcept { return InRow_ ? Columns_.size() : Values_.size(); }

private:
  std::span<const TRaw> Values_;
  std::span<const int> Columns_;
  bool InRow_ = false;
};

// The order a keyset cursor follows, as its provider describes it.
struct TKeysetOrder {
  std::vector<TKeysetColumn> Columns; // how each order column sorts: keys, then tie-breakers
  std::vector<int> RowColumns;        // where each order column's value sits in a row
  int KeyCount = 0;                   // leading order columns a seek may give values for
  // Every order column is NOT NULL, all sort one way, and the provider compares rows: a whole
  // step is one row comparison (ProbeRow, CountRow).
  bool RowComparison = false;
  std::string Name; // "index [I] of table [T]" (OrderName), for messages
};

// How messages name the order of index Index (empty: the table's own order) of table Table:
// "index [I] of table [T]", "the own order of table [T]".
inline std::string OrderName(std::string_view Table, std::string_view Index) {
  return (Index.empty() ? std::string("the own order") : "index " + rtl::Quoted(Index)) +
         " of table " + rtl::Quoted(Table);
}

// The order a provider follows, from its order columns Columns (keys, then tie-breakers; each
// with Descending, NullsFirst, NotNull and RowColumn, where its value sits in a row), of which
// the first KeyCount take a seek's values, along index Index (empty: the table's own order) of
// table Table. A whole step is one row comparison where the provider CompareRows, every order
// column is NOT NULL and all sort one way.
template <class TColumn>
TKeysetOrder OrderOf(const std::vector<TColumn>& Columns, int KeyCount, bool CompareRows,
                     std::string_view Table, std::string_view Index) {
  TKeysetOrder order;
  order.RowComparison = CompareRows && !Columns.empty();
  for (const TColumn& c : Columns) {
    order.Columns.push_back({c.Descending, c.NullsFirst, c.NotNull});
    order.RowColumns.push_back(c.RowColumn);
    order.RowComparison =
        order.RowComparison && c.NotNull && c.Descending == Columns.front().Descending;
  }
  order.KeyCount = KeyCount;
  order.Name = OrderName(Table, Index);
  return order;
}

template <class TRaw> class TKeysetCursor {
public:
  using TRow = std::vector<TRaw>;
  using TKeys = TKeyValues<TRaw>;

  TKeysetCursor(const TKeysetCursor&) = delete;
  TKeysetCursor& operator=(const TKeysetCursor&) = delete;
  virtual ~TKeysetCursor() = default;

  // The number of leading order columns a seek may give values for: the index's key columns,
  // or the locator in the table's own order.
  int KeyCount() const noexcept { return Order_.KeyCount; }

  // Each move answers whether a row is current afterwards, and raises what the provider's
  // lookups raise (EADOError when the engine fails; the cursor then stays where it was).
  // The first or last row in order; false for an empty table (then after the last row, or
  // before the first one).
  bool First() {
    const auto lookups = Lookups();
    if (Take(Probe(0, TBound::None, false, NoKeys(), Spare_)))
      return true;
    Place_ = TPlace::AfterLast;
    return false;
  }
  bool Last() {
    const auto lookups = Lookups();
    if (Take(Probe(0, TBound::None, true, NoKeys(), Spare_)))
      return true;
    Place_ = TPlace::BeforeFirst;
    return false;
  }
  // The row after (before) the current one. At the last (first) row: false, and the current
  // row stays. Without a current row: from before the first row Next goes to the first; from
  // after the last row Prior goes to the last; otherwise false.
  bool Next() {
    if (Place_ == TPlace::BeforeFirst)
      return First();
    if (Place_ == TPlace::AfterLast)
      return false;
    const auto lookups = Lookups();
    return Beyond(Order_.Columns.size(), false, RowKeys());
  }
  bool Prior() {
    if (Place_ == TPlace::AfterLast)
      return Last();
    if (Place_ == TPlace::BeforeFirst)
      return false;
    const auto lookups = Lookups();
    return Beyond(Order_.Columns.size(), true, RowKeys());
  }
  // Goes to the row that Option names (see TSeekOption) among the rows whose leading order
  // columns compare with KeyValues, one value per leading key column (fewer name a prefix;
  // none name every row). Null matches the rows whose key is NULL. When there is no such row
  // the cursor stands after the last row and the answer is false. Raises db::EDatabaseError for
  // more values than KeyCount (RaiseKeyCount), and what KeyOf raises for a value that cannot be
  // a key (an array).
  bool Seek(std::span<const rtl::Variant> KeyValues, TSeekOption Option) {
    const auto lookups = Lookups();
    const size_t count = KeyValues.size();
    CheckKeyCount(count, static_cast<size_t>(Order_.KeyCount),
                  [&] { return std::pair(Order_.Name, std::string()); });
    Sought_.resize(count);
    for (size_t i = 0; i < count; ++i)
      KeyOf(KeyValues[i], static_cast<int>(i), Sought_[i]);
    const TKeys keys(Sought_);
    const TSeekPlan plan = PlanSeek(Option);
    bool found = false;
    if (plan.Equal && plan.Beyond && ByRows(count, keys))
      found = Take(ProbeRow(static_cast<int>(count), true, plan.Backward, keys, Spare_));
    else
      found = (plan.Equal &&
               Take(Probe(static_cast<int>(count), TBound::None, plan.Backward, keys, Spare_))) ||
              (plan.Beyond && Beyond(count, plan.Backward, keys));
    if (!found)
      Place_ = TPlace::AfterLast;
    return found;
  }

  bool HasRecord() const noexcept { return Place_ == TPlace::OnRow; }
  // No current row because a move went before the first row (or none happened yet).
  bool BeforeFirst() const noexcept { return Place_ == TPlace::BeforeFirst; }
  // No current row because a move or seek went past the last row.
  bool AfterLast() const noexcept { return Place_ == TPlace::AfterLast; }

  // The current row's value at position Column of a row (the provider says what a row holds),
  // exactly as the engine gave it. Only valid while HasRecord.
  const TRaw& RawValue(int Column) const noexcept { return Row_[static_cast<size_t>(Column)]; }
  // Where a row holds its locator's values.
  std::span<const int> LocatorColumns() const noexcept { return LocatorColumns_; }
  // The current row's locator: the values that name it whatever the order; empty without a
  // current row.
  TRow Locator() const {
    TRow locator;
    if (Place_ == TPlace::OnRow)
      for (int column : LocatorColumns_)
        locator.push_back(Row_[static_cast<size_t>(column)]);
    return locator;
  }
  // Makes current the row that Locator names and answers true; false, with the cursor where it
  // was, when there is no such row (any more).
  bool GotoLocator(std::span<const TRaw> Locator) {
    const auto lookups = Lookups();
    if (Locator.size() != LocatorColumns_.size())
      return false;
    return Take(Fetch(Locator, Spare_));
  }
  // Reads the current row again from a fresh view of the table, so that every change committed
  // by then shows. When the row is gone the next row in order becomes current, else the
  // previous one, else none. Answers whether a row is current.
  bool Refresh() {
    if (Place_ != TPlace::OnRow)
      return false;
    ForgetView();
    const auto lookups = Lookups();
    // The old row stays current until a lookup finds its replacement, so its place is known.
    if (GotoLocator(Locator()))
      return true;
    const size_t count = Order_.Columns.size();
    if (Beyond(count, false, RowKeys()) || Beyond(count, true, RowKeys()))
      return true;
    Place_ = TPlace::AfterLast;
    return false;
  }
  // The current row's position from 1 in the cursor's order, or 0 without a current row. Costs
  // counts over the index up to the row: O(n) in the engine.
  int64_t RecNo() {
    if (Place_ != TPlace::OnRow)
      return 0;
    const auto lookups = Lookups();
    const TKeys keys = RowKeys();
    const size_t count = Order_.Columns.size();
    if (ByRows(count, keys))
      return CountRow(keys) + 1;
    // The rows before the current one are the parts a backward step would try, all of them.
    int64_t before = 0;
    for (size_t column = count; column-- > 0;) {
      TBound parts[2];
      const int n = Segments(Order_.Columns[column], IsNull(keys.At(column)), true, parts);
      for (int i = 0; i < n; ++i)
        before += Count(static_cast<int>(column), parts[i], keys);
    }
    return before + 1;
  }

protected:
  TKeysetCursor() = default;

  // Follows Order from now on. The current row stays current: its values of the new order
  // columns are in it, so its place in the new order is known.
  void Follow(TKeysetOrder Order) noexcept { Order_ = std::move(Order); }
  const TKeysetOrder& Order() const noexcept { return Order_; }
  void SetLocatorColumns(std::vector<int> Columns) noexcept {
    LocatorColumns_ = std::move(Columns);
  }
  // The current row, as Probe or Fetch read it.
  const TRow& Row() const noexcept { return Row_; }

  // ---- what the provider gives

  // One lookup: the rows equal to Keys on order columns [0, Equal), with Bound on column Equal
  // against Keys.At(Equal); reads the first of them in order (the last when Backward) into Out
  // and answers true, or answers false when there is none. Keys never point into Out.
  virtual bool Probe(int Equal, TBound Bound, bool Backward, const TKeys& Keys, TRow& Out) = 0;
  // The number of rows the same lookup holds.
  virtual int64_t Count(int Equal, TBound Bound, const TKeys& Keys) = 0;
  // Reads the row that Locator (one value per locator column) names into Out and answers true;
  // false when there is none.
  virtual bool Fetch(std::span<const TRaw> Locator, TRow& Out) = 0;
  // Whether Value is the engine's NULL.
  virtual bool IsNull(const TRaw& Value) const noexcept = 0;
  // Makes Out the engine's key value for Value at order column Position (from 0). Raises
  // rtl::EConvertError naming the position for a value that cannot be a key.
  virtual void KeyOf(const rtl::Variant& Value, int Position, TRaw& Out) const = 0;

  // Only asked where the order says RowComparison. One row comparison over the first Count
  // order columns: the first row after Keys (Backward: the last before them), or equal to them
  // too when Inclusive, read into Out. The default finds none.
  virtual bool ProbeRow(int /*Count*/, bool /*Inclusive*/, bool /*Backward*/, const TKeys& /*Keys*/,
                        TRow& /*Out*/) {
    return false;
  }
  // The number of rows before Keys (every order column) by one row comparison. The default
  // counts none.
  virtual int64_t CountRow(const TKeys& /*Keys*/) { return 0; }
  // Around the lookups of one operation (they nest: a refresh fetches and steps). BeginLookups
  // may raise (a read that cannot start, a cursor that cannot move), and then the operation
  // does nothing. The defaults do nothing.
  virtual void BeginLookups() {}
  virtual void EndLookups() noexcept {}
  // Before a refresh: ends any view of the table kept between operations. The default: none.
  virtual void ForgetView() noexcept {}

private:
  enum class TPlace : uint8_t { BeforeFirst, OnRow, AfterLast };

  auto Lookups() {
    BeginLookups();
    return rtl::TScopeExit([this]() noexcept { EndLookups(); });
  }
  static TKeys NoKeys() noexcept { return TKeys(std::span<const TRaw>()); }
  TKeys RowKeys() const noexcept { return TKeys(Row_, Order_.RowColumns); }
  // Whether one row comparison over the first Count order columns answers a step from Keys.
  bool ByRows(size_t Count, const TKeys& Keys) const noexcept {
    if (!Order_.RowComparison || Count == 0)
      return false;
    for (size_t i = 0; i < Count; ++i)
      if (IsNull(Keys.At(i)))
        return false;
    return true;
  }
  // After a lookup that found a row (read into Spare_): it becomes current. Keys of the lookup
  // may point into Row_, which therefore changes only now.
  bool Take(bool Found) noexcept {
    if (Found) {
      Row_.swap(Spare_);
      Place_ = TPlace::OnRow;
    }
    return Found;
  }
  // The first row after (Backward: the last row before) the first Count order columns of Keys.
  bool Beyond(size_t Count, bool Backward, const TKeys& Keys) {
    if (ByRows(Count, Keys))
      return Take(ProbeRow(static_cast<int>(Count), false, Backward, Keys, Spare_));
    for (size_t column = Count; column-- > 0;) {
      TBound parts[2];
      const int n = Segments(Order_.Columns[column], IsNull(Keys.At(column)), Backward, parts);
      for (int i = 0; i < n; ++i)
        if (Take(Probe(static_cast<int>(column), parts[i], Backward, Keys, Spare_)))
          return true;
    }
    return false;
  }

  TKeysetOrder Order_;
  std::vector<int> LocatorColumns_;
  TRow Row_;    // the current row
  TRow Spare_;  // where a lookup reads its row before it becomes current
  TRow Sought_; // the last seek's values as the engine compares them
  TPlace Place_ = TPlace::BeforeFirst;
};

} // namespace ado::provider
