// The keyed cursor: a statement data set's records as windows of their order on the engine
// (IBQuery.h, IBTable.h tell what a descendant's keyed cursor does), a record source of
// TIBStatementDataSet. A window is the rows from a key on, fetched forward into the data set's
// buffer as the cursor moves, from SELECT * FROM <the rows> WHERE <at or after the key> ORDER BY
// <the order>; the moves across windows, bookmarks, Locate and the nearest search are answered
// with keyed statements. What differs between a table and a query (where the rows come from,
// the order's columns and how each compares, what tells rows of an equal key apart) is given by
// the descendant that makes the cursor.
#pragma once

#include "IBCollatedScan.h"
#include "IBRecordSource.h"

#include <quorvel/rtl/Variant.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ib {

class TIBKeyedCursor : public TIBRecordSource {
public:
  // One column of the order, as the keyed cursor uses it.
  struct TKeyColumn {
    std::string Sql;  // the column as the window statements name it
    int Field;        // its field's index
    bool Descending;  // the order sorts it descending
    bool Exact;       // the engine compares its values exactly as the platform does
    bool IgnoresCase; // its collation ignores case, in Unicode
    bool KeepsCase;   // its collation is Unicode's that keeps case (UNICODE)
  };

  // A cursor over the rows written Source after FROM (a table, or a derived table), whose
  // parameters' values are SourceParams (the window's own come after them), for the open
  // DataSet, whose statement is described. It has no order until SetOrder.
  TIBKeyedCursor(TIBStatementDataSet& DataSet, std::string Source,
                 std::vector<rtl::Variant> SourceParams);
  TIBKeyedCursor(const TIBKeyedCursor&) = delete;
  TIBKeyedCursor& operator=(const TIBKeyedCursor&) = delete;
  ~TIBKeyedCursor() override;

  // True when the windows come in runs (see StatementText): in Transaction, it reads a snapshot.
  static bool WindowsRunIn(const TIBTransaction& Transaction);
  // The window statement's start, up to its columns: with a run's bounds where Runs, as the
  // first window of a cursor made in a transaction where WindowsRunIn starts, so that a
  // descendant's open may prepare the statement the cursor runs first:
  // WindowSelect + " FROM " + the source + the ORDER BY of the key columns.
  static std::string WindowSelect(bool Runs);

  // The key column for field Field named Sql in the window statements, sorted Descending, its
  // comparison facts those of the column Facts (null: an expression, or not text of a column):
  // numbers, dates and times compare exactly; text where its collation is binary.
  TKeyColumn MakeKeyColumn(std::string Sql, int Field, bool Descending,
                           const TIBStatementDataSet::TColumnFacts* Facts);
  // Keys the cursor on Columns (not empty), rows of an equal key told apart by the fields of
  // PrimaryFields (the primary key's, in any order) that Columns lack; by their place among the
  // rows of an equal key where PrimaryFields is empty or holds -1 (a field the data set lacks).
  // The window starts at the first row.
  void SetOrder(std::vector<TKeyColumn> Columns, std::vector<int> PrimaryFields);
  // True when the engine walks an index for the window statements (their plans hold no SORT),
  // so that a window costs the rows it sends, not a sort of all of them; false also when the
  // engine refuses them.
  bool WindowsWalkAnIndex();

  // ---- the record source
  bool Keyed() const noexcept override { return true; }
  // The statement of the current window: SELECT * FROM the rows [WHERE at or after the
  // window's key] ORDER BY the key columns; keeps its parameters for BindParams. In a
  // transaction that reads a snapshot the window comes in two runs of that statement, the
  // first of 32 rows (FIRST 32), the second of the rest (SKIP 32), so that the engine reads no
  // rows ahead for a window opened for a search or a screen of rows; in one that reads
  // committed rows, where others' changes would move the rows between runs, in one run. In a
  // snapshot, a window from a key of several columns is also read range by range of the index
  // (RangesFrom), each in such runs, so that the engine starts each walk at the key and reads
  // no row before it; where the ranges cannot be bounded so, in one statement.
  std::string StatementText() override;
  void BindParams(client::TStatement& Statement) override;
  // The first run gave all its rows: the second; a range gave all its rows: the next.
  bool RowsGoOn() override;
  bool First() override;
  bool Last() override;
  bool Prior() override;
  int64_t RecNo() override;
  int64_t RecordCount() override;
  db::TBookmark Bookmark() override;
  bool GotoBookmark(const db::TBookmark& Bookmark) override;
  bool Locate(const db::TKeyMatcher& Matcher) override;
  bool LocateNearest(const std::vector<TNearestKey>& Keys) override;

private:
  // " FROM " and the rows, their parameters appended to Params.
  std::string From(std::vector<rtl::Variant>& Params) const;
  // The key columns, separated by commas.
  std::string KeyColumnList() const;
  // The ORDER BY clause of the key columns (the first Count of them), reversed when Reverse.
  std::string KeyOrderBy(bool Reverse, size_t Count = SIZE_MAX) const;
  // The values a key column of integers of Type holds, Low to High; false for other types.
  static bool IntegerRange(db::TFieldType Type, int64_t& Low, int64_t& High) noexcept;
  // Where the values of a key column of Type come in whole steps (integers; dates, by the day),
  // the value a step beyond Value (Up: above it, else below), or with Value null the type's
  // least: 1 with it in Next, 0 where Value is the type's end; -1 where the type does not step
  // so or Value is no whole step of it.
  static int StepBeyond(db::TFieldType Type, const rtl::Variant* Value, bool Up,
                        rtl::Variant& Next);
  // The last value of key column Column among the rows From selects (" FROM " and the rows,
  // "WHERE " and the earlier columns' values, then " AND " or "WHERE "; their parameters
  // Params), found by probes that each walk a few entries of the index: integers on an index
  // either way, text on an ascending one (IBLastKey.h). Empty where probes do not answer: a
  // column of another type, descending text, no value but Null, a probe the engine would sort
  // or refuses, or text whose search reaches its cap; the caller then asks the engine for it.
  std::optional<rtl::Variant> LastByProbes(size_t Column, const std::string& From,
                                           const std::vector<rtl::Variant>& Params);
  // The statement for Sql, prepared once per cursor; dropped with it.
  client::TStatement& Probe(const std::string& Sql);
  // Whether the engine's plan for Sql sorts its rows; asked once per text.
  bool WalkSorts(const std::string& Sql);
  // Runs Probe with Params, after telling the data set's statement hook.
  void RunProbe(client::TStatement& Probe, const std::vector<rtl::Variant>& Params);
  // The first row Sql (parameters Params) selects; false when it selects none.
  bool ProbeKey(const std::string& Sql, const std::vector<rtl::Variant>& Params,
                std::vector<rtl::Variant>& Key);
  // The single number Sql (parameters Params) selects.
  int64_t ProbeCount(const std::string& Sql, const std::vector<rtl::Variant>& Params);
  // Where a window before First (the current window's key) may start without a sort, for a
  // leading key column of integers: the value a distance Wanted, 2 Wanted, 4 Wanted, ... before
  // First's, until the rows from there to First are at least Wanted (Start that value, Rows
  // their count), or past the first row's (Start empty, Rows -1: from the first row). Each step
  // counts the rows of its range on the index; from a Null key on a descending index, the
  // steps go back from the least value. Text: PrefixBefore. False for other columns or another
  // Null key: the caller walks down instead.
  bool StartBefore(const std::vector<rtl::Variant>& First, size_t Wanted,
                   std::vector<rtl::Variant>& Start, int64_t& Rows);
  // StartBefore for a leading key column of text on an ascending order: a prefix of First's
  // text, the longest whose rows to First are at least Wanted (Start that prefix, Rows their
  // count), or else the one with the most rows, fewer than Wanted; where none has rows before
  // First, the empty prefix (Start empty, Rows -1: from the first row). Each prefix counts the
  // rows of its range on the index. False for a Null key.
  bool PrefixBefore(const std::vector<rtl::Variant>& First, size_t Wanted,
                    std::vector<rtl::Variant>& Start, int64_t& Rows);
  // Opens the window from Key (empty: from the first row); the cursor is on no row. AtLastKey:
  // Key is the last key, so that the window's rows are those equal to it (on a key of several
  // columns the engine then starts its walk at the key, not at the leading column's value).
  void OpenWindow(std::vector<rtl::Variant> Key, bool AtLastKey = false);
  // The window's first run starts: bounded in a transaction that reads a snapshot.
  void StartRuns();
  // The values of Fields in buffered row Row.
  std::vector<rtl::Variant> RowValues(size_t Row, const std::vector<int>& Fields);
  // The fields of the key columns, in order.
  std::vector<int> KeyFields() const;
  // Opens (or keeps) the window on key Key and goes to the Skip-th following row whose key
  // equals Key as the platform compares it and whose primary key equals Primary (when it is not
  // empty); false when there is none.
  bool GotoRow(const std::vector<rtl::Variant>& Key, size_t Skip,
               const std::vector<rtl::Variant>& Primary);
  // SQL for "the key comes at or after Key" (AtOrAfter) or "before Key" in the order,
  // appending the parameters to Params; OffIndex: on the columns' values as expressions, which
  // the engine finds in no index (for a condition that only filters the rows of a range).
  std::string KeyCondition(const std::vector<rtl::Variant>& Key, bool AtOrAfter,
                           std::vector<rtl::Variant>& Params, bool OffIndex = false) const;
  // One range of the index in the order: the condition that selects its rows, its parameters.
  struct TKeyRange {
    std::string Sql;
    std::vector<rtl::Variant> Params;
  };
  // The rows at or after Key in the order as ranges of the index whose rows follow each other,
  // nearest first: those that share Key's values but the last and are at or after it there,
  // then those that share all but the last two and follow in the one before, and so on (the
  // keyset rule's parts for each column, quorvel/db/Keyset.h). Each is an equality prefix and
  // one bound, which the engine reads on the index from its start. Empty for a key of fewer
  // than two columns, whose condition is one range already.
  std::vector<TKeyRange> RangesFrom(const std::vector<rtl::Variant>& Key) const;
  // RangesFrom(Key) where the engine walks an index for each (its plan holds no SORT); empty
  // where it would sort one or refuses it, and the caller keeps to one condition.
  std::vector<TKeyRange> WalkedRanges(const std::vector<rtl::Variant>& Key);
  // Key's column as an expression of the same value that no index serves.
  std::string OffIndexColumn(const TKeyColumn& Key) const;
  // SQL for "at or after Start (empty: from the first row) and before First", appending the
  // parameters to Params: where both lead with a value, the leading field's range between
  // them, which the engine reads on the index, and the two conditions off the index.
  std::string Between(const std::vector<rtl::Variant>& Start,
                      const std::vector<rtl::Variant>& First,
                      std::vector<rtl::Variant>& Params) const;
  // The nearest search answered by the engine where it can (LocateNearest's cases); false
  // where it cannot.
  bool EngineNearest(const std::vector<TNearestKey>& Wanted);
  // True when the engine holds every value the platform matches with Matcher's parts equal to
  // its key and orders the rest as the platform does: exact keys (numbers, dates, times, Null,
  // text compared by its bytes that the engine pads as the platform reads it) on the leading
  // key columns.
  bool EngineMatchesExactly(const db::TKeyMatcher& Matcher) const;
  // Opens the window from Matcher's key and goes to the first row that matches it, among the
  // rows the engine holds equal to the key at the window's start; false when none does (the
  // window stays open there).
  bool LocateFromTheKey(const db::TKeyMatcher& Matcher);
  // The WHERE of the probe for Matcher, appending its parameters, or false when the engine
  // does not compare as the platform does for it. Equal: how many leading fields it holds
  // to values the engine compares equal to the key (not by a prefix). Decided: for each part,
  // whether the condition is its match (text without case on a collation that ignores case,
  // which is equal, or starts with the key, as the collation says), not a wider one.
  bool MatchCondition(const db::TKeyMatcher& Matcher, std::string& Sql,
                      std::vector<rtl::Variant>& Params, size_t& Equal,
                      std::vector<bool>& Decided) const;

  // A window left for another, with what going back to it as it was takes.
  struct TParkedWindow {
    TIBStatementDataSet::TBufferedRows Rows;
    std::vector<rtl::Variant> Window;
    std::vector<TKeyRange> Ranges;
    int64_t RunRows = 0, RunSkip = 0, RowsBefore = 0, RangeStart = 0;
    size_t Range = 0;
    bool OpenedByPrior = false, AtLastKey = false;
  };
  // Takes the window's rows out before another window opens, where it can be gone back to
  // without reading them again: its rows are all buffered, or it reads a snapshot in runs (the
  // current one resumed where it stopped); nothing where it cannot.
  std::optional<TParkedWindow> ParkWindow();
  // Back to a parked window: its rows and the row under the cursor as they were; the engine is
  // asked for the rest of its current run only when a row past them is read.
  void ResumeWindow(TParkedWindow&& Parked);
  // The transaction's state that a window's rows were read in: while it is the same, a snapshot
  // gives the same rows again.
  std::pair<uint64_t, uint64_t> ReadState();

  TIBStatementDataSet& DataSet_;                 // whose buffer the windows fill
  const std::string Source_;                     // the rows, as written after FROM
  const std::vector<rtl::Variant> SourceParams_; // their parameters' values
  std::vector<TKeyColumn> Keys_;                 // the order
  std::vector<int> PrimaryFields_;               // tell rows of an equal key apart; may be empty
  std::vector<rtl::Variant> Window_;             // the window's starting key; empty: the first row
  std::vector<rtl::Variant> WindowParams_;       // the window statement's parameters
  int64_t RunRows_ = 0;    // the rows the window's current run asks for; 0: one run of all
  int64_t RunSkip_ = 0;    // the window's rows before the current run
  int64_t RowsBefore_ = 0; // rows before the window; -1 until counted
  // The rows a Prior over the window's start opens the next window before it: few for one
  // step back, twice as many each time the walk crosses the start of a window a Prior opened.
  size_t PriorRows_ = 0;
  bool OpenedByPrior_ = false; // the window was opened by a Prior over its start
  bool AtLastKey_ = false;     // the window was opened on the last key (OpenWindow)
  // The window's ranges (RangesFrom) in a transaction that reads a snapshot, each read in runs
  // of its own; empty: the window is one statement.
  std::vector<TKeyRange> Ranges_;
  size_t Range_ = 0;                                                  // the current one
  int64_t RangeStart_ = 0;                                            // the window's rows before it
  std::map<std::string, std::unique_ptr<client::TStatement>> Probes_; // by their SQL
  std::map<std::string, bool> WalkSorts_; // whether the engine sorts a probe, by its SQL
  TIBCollatedScan Scan_; // where the engine does not answer: the scans by the collations
  // The window a prefix search opened at its key and left, the key being absent, with the
  // ReadState it was read in: the nearest search from the same key takes it instead of
  // reading it again. Any other window opened drops it.
  std::optional<TParkedWindow> Left_;
  std::pair<uint64_t, uint64_t> LeftRead_;
};

} // namespace ib
