// The grid's model: a window of records around the data set's current record.
#include "vcl-qt/DataSetModel.h"

#include "rtl/Exception.h"

namespace vclqt {

TDataSetModel::TDataSetModel(db::TDataSet& DataSet, QObject* Parent)
    : QAbstractTableModel(Parent), DataSet_(DataSet) {
  Reload();
}

TDataSetModel::~TDataSetModel() = default;

int TDataSetModel::rowCount(const QModelIndex& Parent) const {
  return Parent.isValid() ? 0 : static_cast<int>(Rows_.size());
}

int TDataSetModel::columnCount(const QModelIndex& Parent) const {
  return Parent.isValid() ? 0 : Columns_;
}

QVariant TDataSetModel::data(const QModelIndex& Index, int Role) const {
  if (Role != Qt::DisplayRole || !Index.isValid() || Index.row() >= rowCount() ||
      Index.column() >= Columns_)
    return QVariant();
  return Rows_[static_cast<size_t>(Index.row())].Values[static_cast<size_t>(Index.column())];
}

QVariant TDataSetModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  if (Role != Qt::DisplayRole || Orientation != Qt::Horizontal || Section < 0 ||
      Section >= Columns_)
    return QVariant();
  return QString::fromStdString(DataSet_.Fields(Section).FieldName());
}

void TDataSetModel::Reload() {
  beginResetModel();
  ReadWindow();
  endResetModel();
}

int TDataSetModel::Find(const db::TBookmark& Bookmark) const {
  for (size_t i = 0; i < Rows_.size(); ++i)
    if (Rows_[i].Bookmark == Bookmark)
      return static_cast<int>(i);
  return -1;
}

int TDataSetModel::CurrentRow() {
  if (!DataSet_.Active() || DataSet_.IsEmpty())
    return -1;
  const db::TBookmark current = DataSet_.GetBookmark();
  const int row = Find(current);
  if (row >= 0)
    return row;
  // A record reached by a search may carry another bookmark than the same record reached by
  // stepping (a family's keyed position); the new window knows where it put the current one.
  Reload();
  return CurrentAtRead_;
}

void TDataSetModel::MoveTo(int Row) {
  if (Row < 0 || Row >= rowCount())
    return;
  DataSet_.GotoBookmark(Rows_[static_cast<size_t>(Row)].Bookmark);
}

bool TDataSetModel::NearEdge(int Row) const noexcept {
  return (Row < EdgeRows && !AtFirst_) || (Row >= rowCount() - EdgeRows && !AtLast_);
}

// Steps back from the current record as far as RowsBefore, reads forward as far as WindowRows,
// and goes back to the current record. A failure leaves the window empty and is reported
// through OnError; the cursor goes back on every path where it still can.
void TDataSetModel::ReadWindow() {
  ++WindowsRead_;
  Rows_.clear();
  Columns_ = 0;
  CurrentAtRead_ = -1;
  AtFirst_ = AtLast_ = true;
  if (!DataSet_.Active() || DataSet_.IsEmpty())
    return;
  Columns_ = DataSet_.FieldCount();
  db::TBookmark current;
  try {
    current = DataSet_.GetBookmark();
    int back = 0;
    while (back < RowsBefore) {
      DataSet_.Prior();
      if (DataSet_.Bof())
        break;
      ++back;
    }
    AtFirst_ = DataSet_.Bof();
    AtLast_ = false;
    CurrentAtRead_ = back;
    while (static_cast<int>(Rows_.size()) < WindowRows) {
      TRow row{DataSet_.GetBookmark(), {}};
      row.Values.reserve(static_cast<size_t>(Columns_));
      for (int c = 0; c < Columns_; ++c)
        row.Values.push_back(QString::fromStdString(DataSet_.Fields(c).AsString()));
      Rows_.push_back(std::move(row));
      DataSet_.Next();
      if (DataSet_.Eof()) {
        AtLast_ = true;
        break;
      }
    }
    DataSet_.GotoBookmark(current);
  } catch (const rtl::Exception& error) {
    Rows_.clear();
    CurrentAtRead_ = -1;
    try {
      if (!current.IsEmpty())
        DataSet_.GotoBookmark(current);
    } catch (const rtl::Exception&) {
      // the first failure is the one reported
    }
    if (OnError)
      OnError(error.Message());
  }
}

} // namespace vclqt
