// A Qt table model over a data set, for a grid that shows the whole table without reading it
// first. The model has one row per record (the data set's RecordCount) and one column per
// field; it reads records only when the view asks for them, a page of neighbouring rows at a
// time, by stepping the data set's cursor from where it stands to the page, reading, and going
// back to the current record by its bookmark. A bounded number of pages is kept. A page near the
// current record costs some dozen steps whatever the table's size, so that following a search
// through a large table reads only the rows that come into view.
//
// The model never moves the current record for good except in MoveTo. Everything runs on the
// thread that drives the user interface.
#pragma once

#include "db/DataSet.h"

#include <QAbstractTableModel>

#include <functional>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

namespace qvform {

class TDataSetModel final : public QAbstractTableModel {
public:
  // A model over DataSet, open or not; DataSet outlives it.
  explicit TDataSetModel(db::TDataSet& DataSet, QObject* Parent = nullptr);
  ~TDataSetModel() override;

  int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
  // The field's value as text (DisplayRole), read through the row's page.
  QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
  // The field names across the top, the record numbers down the side.
  QVariant headerData(int Section, Qt::Orientation Orientation,
                      int Role = Qt::DisplayRole) const override;

  // Reads the record count and the fields again and forgets every page: after the data set
  // opened, closed or changed its order.
  void Reload();
  // The row of the current record (RecNo - 1); -1 when there is none or the data set is closed.
  int CurrentRow() const;
  // Makes the record at Row current, stepping from the current record (or from the nearer end);
  // nothing for a row outside the model.
  void MoveTo(int Row);
  // The number of pages read from the data set since the model was made, for tests and
  // benchmarks that check a search reads only what comes into view.
  long long PagesRead() const noexcept { return PagesRead_; }

  // Called with the message of a failure while reading rows (the database broke); the rows
  // that could not be read show empty.
  std::function<void(const std::string&)> OnError;

private:
  static constexpr int PageRows = 64;    // rows read together
  static constexpr size_t MaxPages = 64; // pages kept

  using TPage = std::vector<std::vector<QString>>; // rows, then fields
  const TPage& Page(int Number) const;
  TPage ReadPage(int Number) const;
  // Moves the cursor to Row from FromRow, where it stands, the shorter way.
  void StepTo(int FromRow, int Row) const;

  db::TDataSet& DataSet_;
  int Rows_ = 0;
  int Columns_ = 0;
  mutable std::unordered_map<int, TPage> Pages_; // by page number
  mutable std::list<int> Recent_;                // page numbers, most recently used first
  mutable long long PagesRead_ = 0;
};

} // namespace qvform
