// The grid's model: pages of rows read on demand around the data set's current record.
#include "DataSetModel.h"

#include "rtl/Exception.h"

#include <algorithm>
#include <cstdlib>

namespace qvform {

TDataSetModel::TDataSetModel(db::TDataSet& DataSet, QObject* Parent)
    : QAbstractTableModel(Parent), DataSet_(DataSet) {
  Reload();
}

TDataSetModel::~TDataSetModel() = default;

int TDataSetModel::rowCount(const QModelIndex& Parent) const {
  return Parent.isValid() ? 0 : Rows_;
}

int TDataSetModel::columnCount(const QModelIndex& Parent) const {
  return Parent.isValid() ? 0 : Columns_;
}

// A row or column outside the counts taken by the last Reload gets an empty value without touching
// the data set.
QVariant TDataSetModel::data(const QModelIndex& Index, int Role) const {
  if (Role != Qt::DisplayRole || !Index.isValid() || Index.row() >= Rows_ ||
      Index.column() >= Columns_)
    return QVariant();
  // Row 130 lies in page 2 (130 / 64) at offset 2 (130 % 64). A page can be shorter than expected,
  // after a failed read or when the records ran out early, so the offset is checked before use.
  const TPage& page = Page(Index.row() / PageRows);
  const size_t row = static_cast<size_t>(Index.row() % PageRows);
  if (row >= page.size())
    return QVariant();
  return page[row][static_cast<size_t>(Index.column())];
}

QVariant TDataSetModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  if (Role != Qt::DisplayRole)
    return QVariant();
  if (Orientation == Qt::Vertical)
    return Section + 1;
  if (Section < 0 || Section >= Columns_)
    return QVariant();
  return QString::fromStdString(DataSet_.Fields(Section).FieldName());
}

// Counts and pages change between the two reset calls, so that an attached view drops its old
// indexes together with them. A closed data set leaves a model of no rows and no columns.
void TDataSetModel::Reload() {
  beginResetModel();
  Pages_.clear();
  Recent_.clear();
  Rows_ = 0;
  Columns_ = 0;
  if (DataSet_.Active()) {
    Rows_ = static_cast<int>(std::min<int64_t>(DataSet_.RecordCount(), 0x7fffffff));
    Columns_ = DataSet_.FieldCount();
  }
  endResetModel();
}

int TDataSetModel::CurrentRow() const {
  if (!DataSet_.Active() || DataSet_.IsEmpty())
    return -1;
  return static_cast<int>(DataSet_.RecNo() - 1);
}

void TDataSetModel::MoveTo(int Row) {
  const int from = CurrentRow();
  if (Row < 0 || Row >= Rows_ || from < 0 || Row == from)
    return;
  StepTo(from, Row);
}

// The cursor must stand on FromRow at the call. Of 10000 rows, going from 5000 to 100 restarts at
// First and takes 100 steps instead of 4900; from 200 to 100 the distances tie and it steps back
// directly.
void TDataSetModel::StepTo(int FromRow, int Row) const {
  int at = FromRow;
  if (Row < std::abs(Row - at)) {
    DataSet_.First();
    at = 0;
  } else if (Rows_ - 1 - Row < std::abs(Row - at)) {
    DataSet_.Last();
    at = Rows_ - 1;
  }
  for (; at < Row && !DataSet_.Eof(); ++at)
    DataSet_.Next();
  for (; at > Row && !DataSet_.Bof(); --at)
    DataSet_.Prior();
}

const TDataSetModel::TPage& TDataSetModel::Page(int Number) const {
  const auto found = Pages_.find(Number);
  if (found != Pages_.end()) {
    if (Recent_.front() != Number) {
      Recent_.remove(Number);
      Recent_.push_front(Number);
    }
    return found->second;
  }
  // Making room first keeps at most 64 pages, or 4096 rows. A page left empty by a failure is kept
  // like the others, so repainting neither reads it nor reports again until it is dropped or
  // Reload clears it.
  if (Pages_.size() >= MaxPages) {
    Pages_.erase(Recent_.back());
    Recent_.pop_back();
  }
  Recent_.push_front(Number);
  return Pages_.emplace(Number, ReadPage(Number)).first->second;
}

// A failure leaves the page empty (its rows show blank) and is reported through OnError; the
// cursor goes back to the current record on every path where it still can.
TDataSetModel::TPage TDataSetModel::ReadPage(int Number) const {
  TPage page;
  ++PagesRead_;
  db::TBookmark current;
  try {
    const int from = CurrentRow();
    if (from < 0)
      return page;
    current = DataSet_.GetBookmark();
    // With 150 rows, page 2 starts at row 128 and has min(64, 22) = 22 rows.
    const int first = Number * PageRows;
    const int count = std::min(PageRows, Rows_ - first);
    StepTo(from, first);
    for (int r = 0; r < count; ++r) {
      std::vector<QString> row;
      row.reserve(static_cast<size_t>(Columns_));
      for (int c = 0; c < Columns_; ++c)
        row.push_back(QString::fromStdString(DataSet_.Fields(c).AsString()));
      page.push_back(std::move(row));
      DataSet_.Next();
      if (DataSet_.Eof())
        break;
    }
    DataSet_.GotoBookmark(current);
  } catch (const rtl::Exception& error) {
    page.clear();
    try {
      // The bookmark is still empty when the failure came before it was taken; then there is no
      // place to go back to.
      if (!current.IsEmpty())
        DataSet_.GotoBookmark(current);
    } catch (const rtl::Exception&) {
      // the first failure is the one reported
    }
    if (OnError)
      OnError(error.Message());
  }
  return page;
}

} // namespace qvform
