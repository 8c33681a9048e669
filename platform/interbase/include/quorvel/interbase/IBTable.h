// TIBTable: every row of one table of a TIBDatabase, in the order of its current index
// (IndexFieldNames or IndexName, through ORDER BY), with the table's indexes read from the
// database's index metadata as IndexDefs.
//
// Cursor modes. The buffered cursor (cmBuffered) runs one SELECT of the whole table and keeps
// every row it has fetched: Locate and Last fetch every row before the one they reach. The
// keyed cursor (cmKeyed, the default) holds one window of the index order at a time: the rows
// from a key on, fetched forward as the cursor moves, as the buffered cursor fetches them.
//  - Locate on leading fields of the index asks the engine first. An exact key (every located
//    field matched exactly, text that the engine pads as the platform reads it) opens the
//    window from the key at once: the match, if any, is among its first rows (the engine
//    holds values that differ by trailing spaces equal), so one statement answers; no match
//    goes back to the row the cursor was on. Otherwise one prepared SELECT of the index
//    fields WHERE the located fields match, in the index order (the engine walks the index:
//    O(log n)). No row: Locate answers false and nothing moves. A row: the window is opened
//    from that row's index key and Locate scans it from there.
//    The engine is asked only where it compares exactly as the platform does: numbers, dates
//    and times, and text of a binary collation (the default one of UTF8, ASCII, NONE,
//    OCTETS, UNICODE_FSS), matched exactly (equal and of the same byte length) or, for the
//    last located field, by a prefix (STARTING WITH); Null keys match IS NULL. Without case
//    on UNICODE_CI or UNICODE_CI_AI text (or by case on UNICODE text), the rows are in that
//    collation's order and the collation decides the match: equal (or, for the last located
//    field, starting with the key) as the engine compares, so that "ß" is not "ss" and an
//    accent composed or decomposed is the same; the engine's first such row in the index
//    order is the match.
//    Everywhere else (other keys without case, other collations, fields in another order) the
//    window is opened from the first row and Locate scans, as the buffered cursor does.
//  - The nearest search (LocateNearest) asks the engine for the first row whose index key is
//    at or after the wanted one, where the engine orders the located fields as the platform
//    compares them: numbers, dates and times in either direction, and one text field of a
//    binary collation compared by case, ascending. The engine pads text with spaces where it
//    compares and drops trailing spaces from its index keys, where the platform does neither,
//    so the orders differ only for a value that runs on past another with spaces or characters
//    below the space: a key that ends with a space or holds such a character is left to the
//    scan, and so is a table holding a value that starts with the key and that the engine
//    compares as not above it (one more probe, on the index). The platform picks the nearest
//    among the engine's first rows; where more than a batch of them leaves it undecided, the
//    scan answers.
//    Where a located field is text without case on UNICODE_CI or UNICODE_CI_AI (or by case on
//    UNICODE), the order is that collation's, which the rows are shown in: the engine's first
//    row at or after the key (SELECT FIRST 1, on the index) is the nearest, for keys each field
//    holds (a longer one is left to the scan).
//  - A window holds every row from its starting key on, so rows of equal index keys are never
//    split between windows: walking on, or back over a window's start, neither skips nor
//    repeats them, however many share a key.
//  - First opens the window from the first row; Next fetches forward; Last opens a window from
//    the last key, found field by field with MAX (MIN for a descending field), which an index
//    sorted that way answers at once and which otherwise reads the rows once without sorting
//    them. Rows of equal index keys come in the engine's order within one window.
//  - In a transaction that reads a snapshot, a window's statement asks for 32 rows (FIRST),
//    and for the rest (SKIP 32) only when the cursor walks on past them: the open and a search
//    have the engine read no rows ahead of those they show, which a server would read for the
//    client's read-ahead. The statement runs when a row is first read, not at the open's
//    prepare. Reading committed rows, a window is one statement, as others' changes between
//    two runs would move its rows.
//  - Prior before a window's first row opens a window some rows earlier: 16 rows, twice as
//    many each time a walk back crosses the start of a window a Prior opened, up to half a
//    batch (one step back reads few rows; a long walk back opens few windows). The engine walks
//    an index one way only, so the rows before a key are not found by walking back. Where the
//    index leads with a field of integers, the new window starts at a value a distance R, 2R,
//    4R, ... before the window's (R the rows wanted), the first whose rows up to the window are
//    R: each step counts the rows of its range on the index, and nothing is sorted. Where it
//    leads with text in an ascending order, the new window starts at a prefix of the window's
//    text (one character shorter, then two, ...), the first with R rows up to the window, or
//    the one with the most rows, or the first row where no prefix has any: counted the same
//    way, nothing sorted. Otherwise (other types, a Null key) it starts R rows earlier, found
//    with a descending SELECT, which the engine sorts unless a descending index serves it: no
//    row is sent, but the engine reads them all. A start with
//    more than 4R rows to the window (a long run of equal keys, a step past a dense range) is
//    moved to R rows before it by walking up the index from there.
//  - RecNo counts the rows before the window with the engine (COUNT) when the window does not
//    start at the first row; RecordCount is the engine's COUNT(*).
//  - A bookmark is the row's index key and its primary key (where the index does not hold all
//    of it; without a primary key, its place among the rows of an equal index key): going to it
//    opens a window on that key and finds the row there, so rows inserted or deleted by others
//    since leave it naming the same row. A bookmark of a row deleted since names no record.
// Without a current index the keyed cursor is the buffered one. The keyed cursor itself is the
// one of TIBStatementDataSet (IBQuery.h), which TIBQuery shares; the table gives it the table's
// rows, the index's fields and the primary key.
#pragma once

#include <quorvel/interbase/Export.h>

#include <quorvel/interbase/IBQuery.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ib {

// A table of a Firebird database as a data set, in the order of its index (IndexName or
// IndexFieldNames).
class QV_IB_EXPORT TIBTable : public TIBStatementDataSet {
  QV_CLASS(TIBTable)
public:
  explicit TIBTable(vcl::TComponent* Owner);
  ~TIBTable() override;

  // The table's name exactly as the database stores it (unquoted names are stored in upper
  // case: "CUSTOMERS"); it is always quoted in the SQL. Setting closes the table and clears
  // IndexDefs.
  const std::string& TableName() const noexcept { return TableName_; }
  void SetTableName(const std::string& Value);

  // Reads IndexDefs from the database: every index of the table with its fields in key order,
  // primary (the primary key's index), unique, descending, and case-insensitive for fields
  // whose collation ignores case (all of them: ixCaseInsensitive; some: CaseInsFields).
  // Expression indexes, which name no fields, are left out. The transaction is started when it
  // is not active. Raises db::EDatabaseError when there is no table name, database or
  // transaction, EIBInterBaseError when the engine fails.
  void UpdateIndexDefs() override;

  // The table's rows as the engine's metadata estimates them, without reading the table: the
  // distinct keys of a unique index as the engine last measured them (when the index was made,
  // or by SET STATISTICS), else the range of a unique key of integers (a few steps of its
  // index), never below another index's distinct keys nor above that range. -1 where the
  // metadata tells nothing (no index measured, no such key) or the table is closed. Raises
  // EIBInterBaseError when the engine fails.
  int64_t EstimatedRecordCount();

  // The cursor mode (CursorMode, SetCursorMode) is cmKeyed unless set otherwise.

  // The nearest search: the keyed cursor's (IBQuery.h); on the buffered cursor, for leading
  // fields of an ascending index, one of them text without case on UNICODE_CI or
  // UNICODE_CI_AI and the others numbers, dates and times, the first record the engine holds
  // at or after the key (one SELECT FIRST 1 on the table, then the buffer up to it).
  bool LocateNearest(const std::vector<TNearestKey>& Keys) override;

protected:
  // Reads the index definitions and the table's column names (unless UpdateIndexDefs read them
  // in the same transaction, neither ended nor retained since, reading one snapshot), then
  // prepares SELECT * FROM "table" ORDER BY the current index's fields (quoted, DESC where the
  // index says; on the keyed cursor, its first window's run: SELECT FIRST ? SKIP ? *), run when
  // a row is first read; the buffer is known to be in the order of the leading ones that are not
  // text, so a Locate on them searches by halves. Raises db::EDatabaseError naming an index field
  // the table lacks, EIBInterBaseError for a table the database lacks.
  void OpenCursor() override;
  std::string StatementText() override;
  // An open table is opened again in the new order, on its first record.
  void IndexOrderChanged() override;
  // Locate: the keyed cursor's; on the buffered cursor, where text without case on UNICODE_CI
  // or UNICODE_CI_AI is located (the other fields Null or of numbers, dates and times), the
  // first record the engine holds equal (or, for the last field, starting with the key), as on
  // the keyed cursor; otherwise a search of the buffer.
  bool InternalLocate(const db::TKeyMatcher& Matcher) override;

private:
  // One field of the current index, as the buffered cursor's searches ask the engine of it.
  struct TIndexColumn {
    std::string Sql;  // the quoted column
    int Field;        // its field's index
    bool Descending;  // the index sorts it descending
    bool IgnoresCase; // text in UNICODE_CI or UNICODE_CI_AI
  };
  // The current index's fields; none where one is not a field of the table.
  std::vector<TIndexColumn> IndexColumns();
  // Goes to the first record whose index key is that of the engine's first row in the index
  // order WHERE Where (parameters Params); false when there is none, or the buffer lacks it.
  bool GotoIndexKey(const std::string& Where, const std::vector<rtl::Variant>& Params);
  // True when the current index sorts Field descending.
  bool IndexFieldDescending(const std::string& Field);
  // The stored name of Field; raises db::EDatabaseError naming it when the table lacks it.
  std::string StoredColumn(const std::string& Field) const;
  // The ORDER BY clause of the current index.
  std::string OrderBy() const;

  std::string TableName_;             // as stored in the database
  std::vector<TColumnFacts> Columns_; // the table's columns as stored, read at open
  // While the open prepares: the statement is the keyed cursor's first run, which it runs.
  bool OpensTheFirstRun_ = false;
  // The transaction and its stamp the index definitions and columns were read in; while both
  // still answer the same and it reads one snapshot, an open does not read them again.
  const TIBTransaction* ReadIn_ = nullptr;
  std::uint64_t ReadStamp_ = 0;
};

} // namespace ib
