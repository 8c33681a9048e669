// InterBase-family data sets: buffered data sets whose records are held in memory in the order
// they were fetched. A descendant that reads from an engine describes its records when it
// opens and hands over rows in batches as the cursor moves (FetchRows); rows already fetched
// stay buffered until the data set closes. Values are held column by column, so that a search
// on one field reads one contiguous column.
//
// Locate scans the buffered rows, fetching more as it runs out of them, unless the buffer is
// known to be in the order of the located fields (the data set sorted it itself, or its
// statement orders its rows so and the engine compares those fields as the platform does): then
// it searches the buffered rows by halves, fetching further only while every buffered row sorts
// before the key.
#pragma once

#include <quorvel/interbase/Export.h>

#include <quorvel/db/DataSet.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace ib {

class TColumn;

// The InterBase family's data set: the records a statement on a Firebird database answers,
// read through the family's engine layer.
class QV_IB_EXPORT TIBCustomDataSet : public db::TDataSet {
  QV_CLASS(TIBCustomDataSet)
public:
  explicit TIBCustomDataSet(vcl::TComponent* Owner);
  ~TIBCustomDataSet() override;

  // Rows buffered so far; RecordCount fetches all of them first.
  int64_t FetchedCount() const noexcept { return static_cast<int64_t>(Count_); }
  // Fetches every row the cursor still has.
  void FetchAll();
  // Rows fetched from the engine in one batch.
  static constexpr size_t BatchSize = 1024;
  // The first batch after a descendant restarts the buffer on another window of its rows;
  // each batch after it doubles, up to BatchSize.
  static constexpr size_t FirstWindowBatch = 1;

  // Told the number of rows buffered so far after each batch fetched from the engine, so that
  // a long open or fetch can show its progress, or stop it by raising: the exception then
  // travels to the caller of the open or the move, the rows buffered before stay, and an open
  // leaves the data set closed. Empty (the default): nobody is told.
  using TFetchProgress = std::function<void(int64_t Rows)>;
  void SetFetchProgress(TFetchProgress Value) { FetchProgress_ = std::move(Value); }

  // The index that orders the records: by field names ("A;B") or by the name of one of
  // IndexDefs. Setting one clears the other. How the order is produced is the family's
  // (ORDER BY for tables, a sort of the buffer for application rows).
  const std::string& IndexFieldNames() const noexcept { return IndexFieldNames_; }
  void SetIndexFieldNames(const std::string& Value);
  const std::string& IndexName() const noexcept { return IndexName_; }
  // Raises EDatabaseError naming Value when IndexDefs holds no such index.
  void SetIndexName(const std::string& Value);
  db::TIndexDefs& IndexDefs() noexcept { return IndexDefs_; }

  std::string CurrentIndexName() const override;
  std::string CurrentIndexFieldNames() const override;
  db::TIndexDefs* CurrentIndexDefs() override;

protected:
  // ---- the engine's hooks
  // Prepares the cursor and fills FieldDefs(); the default keeps FieldDefs as they are.
  virtual void OpenCursor();
  // Releases the cursor; the buffer is cleared afterwards.
  virtual void CloseCursor();
  // Appends at most MaxRows rows with AppendRow and answers whether the cursor may have more.
  // The default has no cursor: it answers false.
  virtual bool FetchRows(size_t MaxRows);
  // The order changed (IndexFieldNames or IndexName set). The default does nothing.
  virtual void IndexOrderChanged();

  // Appends one row to the buffer, taking the values (one per field, already of the fields'
  // types) out of Row. A row that sorts before the one above it in the declared order makes
  // the order unknown.
  void AppendRow(std::span<rtl::Variant> Row);
  // Reorders the buffered rows by the fields named in FieldNames ("A;B"), CaseInsFields
  // comparing without case and DescFields descending; equal keys keep their order.
  void SortBuffer(const std::string& FieldNames, const std::string& CaseInsFields,
                  const std::string& DescFields);
  // One field of the order the buffered rows are known to be in.
  struct TOrderKey {
    size_t Column;        // the field's index
    bool CaseInsensitive; // text compared by case folding
    bool Descending;      // greatest first
  };
  // Declares the buffer's rows (those buffered and those still to come) to be in the order of
  // Keys, as the platform compares values (db::CompareValues, Null first); an empty list says
  // nothing is known. A descendant declares it (in OpenCursor, after which opening keeps it) only
  // where its engine orders exactly so; SortBuffer declares its own order.
  void SetBufferOrder(std::vector<TOrderKey> Keys) { Order_ = std::move(Keys); }
  const std::vector<TOrderKey>& BufferOrder() const noexcept { return Order_; }
  // The fields of the index in use: IndexFieldNames, or those of IndexName's definition.
  std::string ActiveIndexFields() const;
  // Drops every buffered row.
  void ClearBuffer() noexcept;
  // For a descendant that moves its cursor to another part of its rows (a window of them):
  // drops the buffered rows and fetches anew from the cursor, which the descendant has opened
  // again; the known order stays.
  void RestartBuffer() noexcept;
  // The buffered rows and the place in them, taken out whole (the buffer is left empty) and put
  // back as they were: a descendant that opens another window and then goes back to the one it
  // left keeps that window's rows instead of fetching them again.
  struct TBufferedRows {
    std::vector<TColumn> Columns;
    size_t Count = 0;
    size_t Current = 0;
    size_t NextBatch = 0;
    bool AllFetched = true;
  };
  TBufferedRows TakeBuffer();
  void PutBuffer(TBufferedRows&& Rows) noexcept;
  // The buffered row under the cursor (0-based), and moving it to Row < FetchedCount().
  size_t CurrentRow() const noexcept { return Current_; }
  void SetCurrentRow(size_t Row) noexcept { Current_ = Row; }
  // Fetches until Row is buffered; answers whether it is.
  bool FetchThrough(size_t Row);
  // The buffered values of field Field, in [0, FieldDefs().Count()) of the open data set.
  const TColumn& BufferColumn(size_t Field) const noexcept;

  void InternalOpen() override;
  void InternalClose() override;
  bool InternalFirst() override;
  bool InternalLast() override;
  bool InternalNext() override;
  bool InternalPrior() override;
  int64_t InternalRecNo() override;
  int64_t InternalRecordCount() override;
  rtl::Variant InternalGetValue(int FieldIndex) const override;
  db::TBookmark InternalGetBookmark() override;
  bool InternalGotoBookmark(const db::TBookmark& Bookmark) override;
  bool InternalLocate(const db::TKeyMatcher& Matcher) override;

private:
  // Fetches one more batch; answers whether rows were added.
  bool FetchBatch();
  // True when Matcher's parts are the leading fields of Order_, each searched as the order
  // compares (exactly, or the last by a prefix of case-sensitive text), so that the rows it
  // accepts are one run of the order.
  bool SearchableByHalves(const db::TKeyMatcher& Matcher) const;
  // Locate by halves over the ordered buffer; fetches while every buffered row sorts before
  // the key.
  bool LocateByHalves(const db::TKeyMatcher& Matcher);
  // The order of row Row's key against Matcher's keys, part by part (a partial text part
  // compares only the row's prefix of the key's length).
  int CompareRowToKey(size_t Row, const db::TKeyMatcher& Matcher) const;

  TFetchProgress FetchProgress_; // told after each batch; may be empty
  size_t NextBatch_ = BatchSize; // rows the next batch asks for
  std::vector<TColumn> Columns_; // one per field, Count_ values each
  size_t Count_ = 0;             // rows buffered
  size_t Current_ = 0;           // the row under the cursor, when Count_ > 0
  bool AllFetched_ = true;       // the cursor has no more rows to give
  std::string IndexFieldNames_;
  std::string IndexName_;
  db::TIndexDefs IndexDefs_;
  std::vector<TOrderKey> Order_; // the order the rows are known to be in; empty: unknown
};

// An InterBase-family data set whose rows the application supplies instead of a statement:
// define FieldDefs, CreateDataSet, then AppendRecord. Setting the index sorts the rows.
class QV_IB_EXPORT TIBBufferDataSet : public TIBCustomDataSet {
  QV_CLASS(TIBBufferDataSet)
public:
  explicit TIBBufferDataSet(vcl::TComponent* Owner);
  ~TIBBufferDataSet() override;

  // Opens the data set with FieldDefs and no rows.
  void CreateDataSet() { Open(); }
  // Appends a row at the end, converting each value to its field's type (missing values are
  // Null); raises EDatabaseError when closed or given more values than fields, and what the
  // field conversion raises, with nothing appended. The appended row becomes current.
  void AppendRecord(std::span<const rtl::Variant> Values);
  void AppendRecord(std::initializer_list<rtl::Variant> Values) {
    AppendRecord(std::span<const rtl::Variant>(Values.begin(), Values.size()));
  }

protected:
  void IndexOrderChanged() override;
};

} // namespace ib
