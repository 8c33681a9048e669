// A Qt table model over a data set, for a grid (a QTableView of the application's) that shows a
// table of any size without reading it first, and without asking where in the table a record stands
// (RecNo costs a count of the rows before it on an engine cursor). The model holds a window of
// neighbouring records around the current one: one row per record, one column per field, each row
// with the record's bookmark. When the current record leaves the window (a search went elsewhere)
// or comes near its edge (the user moved or scrolled there), the model reads a new window around
// it: some dozen steps of the cursor and the values of those records, whatever the table's size,
// and the cursor goes back to the current record by its bookmark.
//
// The model reads the data set; it does not own it, open it or change its records. A view
// shows the model's rows; the application asks CurrentRow() for the current record's row after
// it moved the data set (a search, a step) and calls MoveTo() when the user picks a row, so that
// the data set's current record and the view's current index stay one.
//
// Everything runs on the thread that drives the user interface.
#pragma once

#include "vclqt_export.h"

#include "db/DataSet.h"

#include <QAbstractTableModel>

#include <functional>
#include <string>
#include <vector>

namespace vclqt {

class QV_VCLQT_EXPORT TDataSetModel final : public QAbstractTableModel {
public:
  static constexpr int WindowRows = 64; // records in a window, at most
  static constexpr int RowsBefore = 24; // of them before the current record, where there are
  static constexpr int EdgeRows = 4;    // a row this near an inner edge reads a new window

  // A model over DataSet, open or not; DataSet outlives it. Reads a first window.
  explicit TDataSetModel(db::TDataSet& DataSet, QObject* Parent = nullptr);
  ~TDataSetModel() override;

  int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
  // The field's value as text (DisplayRole), as read with the window.
  QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
  // The field names across the top.
  QVariant headerData(int Section, Qt::Orientation Orientation,
                      int Role = Qt::DisplayRole) const override;

  // Reads a new window around the current record (a model reset): after the data set opened,
  // closed, changed its order or its records.
  void Reload();
  // The row of the current record; when it is outside the window, reads a new window around it
  // first (a model reset). -1 when the data set is closed or empty.
  int CurrentRow();
  // Makes the record at Row current (by its bookmark); nothing for a row outside the model.
  void MoveTo(int Row);
  // True when Row is so near an edge of the window beyond which there are more records that a
  // new window around it should be read.
  bool NearEdge(int Row) const noexcept;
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
  void ReadWindow();

  db::TDataSet& DataSet_;
  std::vector<TRow> Rows_; // the window, in the data set's order
  int Columns_ = 0;
  int CurrentAtRead_ = -1; // the current record's row when the window was read
  bool AtFirst_ = true;    // the window starts at the first record
  bool AtLast_ = true;     // the window ends at the last record
  long long WindowsRead_ = 0;
};

} // namespace vclqt
