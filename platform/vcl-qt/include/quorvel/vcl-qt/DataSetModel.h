// A Qt table model over a data set, for a grid (a QTableView of the application's) that shows a
// table of any size without reading it first. The model holds a window of neighbouring records
// around the current one: one row per record, one column per field, each row with the record's
// bookmark. When the current record leaves the window (a search went elsewhere) or comes near
// its edge (the user moved or scrolled there), the model reads a new window around it: some
// dozen steps of the cursor and the values of those records, whatever the table's size, and
// the cursor goes back to the current record by its bookmark.
//
// The whole table stands behind the window through Position(): the current record's place
// among all records of the current order, and their count, for a scrollbar that describes the
// table rather than the window. Where the data set knows a record's position cheaply (told by
// SetExactPositions: a data set held in memory), the position is its RecNo and the count its
// RecordCount. Elsewhere (a keyed cursor on an engine, where RecNo costs a count of the rows
// before) it is estimated from what costs a step or two: the count is read once per Reload
// when a position first needs it (EstimateCount's estimate where it gives one, else
// RecordCount), the first and the last key of the index's leading field are read once per
// Reload when a position away from the ends first needs them, and the current record's key is
// placed between them; where the window
// reaches the first record, the position is exact and corrects the estimate, and so it is at
// the last where the count is. StepBy, GoFirst, GoLast and
// SeekFraction move the cursor over the whole table (a page, an end, a place the user dragged
// the thumb to) and read the window there; none of them reads the records in between.
//
// The model reads the data set; it does not own it, open it or change its records. A view
// shows the model's rows; the application asks CurrentRow() for the current record's row after
// it moved the data set (a search, a step) and calls MoveTo() when the user picks a row, so that
// the data set's current record and the view's current index stay one.
//
// Everything runs on the thread that drives the user interface.
#pragma once

#include <quorvel/vcl-qt/Export.h>

#include <quorvel/db/DataSet.h>

#include <QAbstractTableModel>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vclqt {

// A Qt table model over a data set, reading a window of records around the current one.
class QV_VCLQT_EXPORT TDataSetModel : public QAbstractTableModel {
public:
  static constexpr int WindowRows = 64; // records in a window by default, at most
  static constexpr int RowsBefore = 24; // of them before the current record, where there are
  static constexpr int EdgeRows = 4;    // a row this near an inner edge reads a new window

  // Where the current record stands among all records of the data set's current order.
  struct TPosition {
    int64_t Row = -1;        // from 0; -1 when the data set is closed or empty
    int64_t Count = 0;       // the records in the order
    bool Exact = false;      // false: Row is an estimate
    bool CountExact = false; // false: Count is an estimate
  };

  // A model over DataSet, open or not; DataSet outlives it. Reads a first window.
  explicit TDataSetModel(db::TDataSet& DataSet, QObject* Parent = nullptr);
  ~TDataSetModel() override;

  int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
  // The field's value as text (DisplayRole), as read with the window; the field's alignment
  // (TextAlignmentRole: numbers to the right).
  QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
  // The field names across the top.
  QVariant headerData(int Section, Qt::Orientation Orientation,
                      int Role = Qt::DisplayRole) const override;

  // Tells whether the data set's RecNo and RecordCount are cheap (a data set in memory): then
  // Position() is exact everywhere. False by default. Takes effect at the next Reload.
  void SetExactPositions(bool Exact);
  // The window's size: Before records before the current one (where there are) and Rows in
  // all; a view asks for a window some pages tall. Takes effect at the next window read.
  void SetWindowSize(int Before, int Rows);
  // How SeekFraction reaches a record by its key: makes current the first record whose leading
  // index field is not less than the given value (a module's nearest search, an index seek).
  // Without it SeekFraction steps the cursor from the nearer end.
  std::function<void(const rtl::Variant& LeadingKey)> SeekNearest;
  // Where positions are not exact: the records of the order as the data set's engine estimates
  // them without counting (a table's statistics), or -1 where it cannot, and RecordCount counts
  // them. Unset: RecordCount counts. Raising is a failure of the Reload, as RecordCount's.
  std::function<int64_t()> EstimateCount;

  // Reads the order's count and key range again and a new window around the current record (a
  // model reset): after the data set opened, closed, changed its order or its records.
  void Reload();
  // Reads a new window around the current record (a model reset); the count and key range stay,
  // and so do the rows before the current record that the last window holds: the data set's
  // records and order are taken to be those of the last read (else Reload).
  void Recentre();
  // The row of the current record; when it is outside the window, reads a new window around it
  // first (a model reset). -1 when the data set is closed or empty.
  int CurrentRow();
  // Makes the record at Row current (by its bookmark); nothing for a row outside the model.
  void MoveTo(int Row);
  // True when Row is so near an edge of the window beyond which there are more records that a
  // new window around it should be read.
  bool NearEdge(int Row) const noexcept;
  // The current record's position (see above).
  TPosition Position();

  // Moves the current record Rows records on (back for a negative number), stopping at the
  // first or the last, and reads a new window there. Answers the records actually moved.
  int64_t StepBy(int64_t Rows);
  // Makes the first (the last) record current and reads a new window there.
  void GoFirst();
  void GoLast();
  // Makes current the record at about Fraction (0 the first, 1 the last) of the order: exactly
  // there where positions are exact and the data set is walked, else the record whose leading
  // key lies at Fraction of the key range (through SeekNearest). Reads a new window there.
  void SeekFraction(double Fraction);

  // The number of windows read since the model was made, for tests and benchmarks that check
  // what a search reads.
  long long WindowsRead() const noexcept { return WindowsRead_; }

  // Called with the message of a failure while reading a window (the database broke); the
  // window is then empty.
  std::function<void(const std::string&)> OnError;

private:
  struct TRow {
    db::TBookmark Bookmark;      // where the record is
    std::vector<QString> Values; // its fields as text
  };
  // The window's row of Bookmark, or -1.
  int Find(const db::TBookmark& Bookmark) const;
  void ReadWindow(bool Reuse);
  void ReadOrder();
  // The count, and the first and last key of the order: each read once per Reload, when a
  // position first needs it.
  void ReadCount();
  void ReadKeyRange();
  // Runs End (First or Last) and reads the window there; a failure goes to OnError.
  void GoTo(void (db::TDataSet::*End)());
  // The leading index field's value of the current record as a number for interpolation, or
  // NaN when it has none.
  double KeyNumber() const;
  rtl::Variant KeyAt(double Fraction) const;

  db::TDataSet& DataSet_;
  std::vector<TRow> Rows_; // the window, in the data set's order
  std::vector<Qt::Alignment> Alignments_;
  int Columns_ = 0;
  int CurrentAtRead_ = -1;    // the current record's row when the window was read
  uint64_t LayoutAtRead_ = 0; // the data set's layout then
  bool AtFirst_ = true;       // the window starts at the first record
  bool AtLast_ = true;        // the window ends at the last record
  int Before_ = RowsBefore;
  int Window_ = WindowRows;
  bool ExactPositions_ = false;
  // The order, read by ReadOrder.
  int64_t Count_ = 0;
  bool CountExact_ = true;    // Count_ was counted, not estimated
  bool CountRead_ = false;    // ReadCount ran since the last ReadOrder
  bool KeyRangeRead_ = false; // ReadKeyRange ran since the last ReadOrder
  int KeyField_ = -1;         // the leading index field, -1 for none
  bool TextKey_ = false;
  rtl::Variant FirstKey_, LastKey_;
  std::string KeyPrefix_; // the text keys' common start
  int KeyBase_ = 95;      // the digits of their alphabet
  double FirstNumber_ = 0, LastNumber_ = 0;
  long long WindowsRead_ = 0;
};

} // namespace vclqt
