// InterBase-family data sets: buffered data sets whose records are held in memory in the order
// they were fetched. A descendant that reads from an engine describes its records when it
// opens and hands over rows in batches as the cursor moves (FetchRows); rows already fetched
// stay buffered until the data set closes. Values are held column by column, so that a search
// on one field reads one contiguous column.
#pragma once

#include "interbase_export.h"

#include "db/DataSet.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ib {

class TColumn;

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
  // types) out of Row.
  void AppendRow(std::span<rtl::Variant> Row);
  // Reorders the buffered rows by the fields named in FieldNames ("A;B"), CaseInsFields
  // comparing without case and DescFields descending; equal keys keep their order.
  void SortBuffer(const std::string& FieldNames, const std::string& CaseInsFields,
                  const std::string& DescFields);
  // The fields of the index in use: IndexFieldNames, or those of IndexName's definition.
  std::string ActiveIndexFields() const;
  // Drops every buffered row.
  void ClearBuffer() noexcept;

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

  std::vector<TColumn> Columns_; // one per field, Count_ values each
  size_t Count_ = 0;             // rows buffered
  size_t Current_ = 0;           // the row under the cursor, when Count_ > 0
  bool AllFetched_ = true;       // the cursor has no more rows to give
  std::string IndexFieldNames_;
  std::string IndexName_;
  db::TIndexDefs IndexDefs_;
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
