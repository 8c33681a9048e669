// A data set of no family for tests: rows held in a vector, in the order given, with an
// optional current index described by field names. It exercises TDataSet's own generic paths
// (the walking Locate, the state machine) and stands for "a data set of another family".
#pragma once

#include "db/DataSet.h"

#include <string>
#include <vector>

namespace qvtest {

class TMemoryDataSet : public db::TDataSet {
public:
  using Row = std::vector<rtl::Variant>;

  explicit TMemoryDataSet(vcl::TComponent* Owner = nullptr) : db::TDataSet(Owner) {}
  ~TMemoryDataSet() override { Close(); }

  // Rows are converted to the fields' types when the data set opens.
  std::vector<Row> Rows;
  std::string IndexFieldNames;
  db::TIndexDefs Indexes{this};

  void SetIndexFieldNames(const std::string& Names) {
    IndexFieldNames = Names;
    IndexChanged();
  }
  std::string CurrentIndexFieldNames() const override { return IndexFieldNames; }
  db::TIndexDefs* CurrentIndexDefs() override { return &Indexes; }

protected:
  void InternalOpen() override {
    for (Row& row : Rows) {
      row.resize(static_cast<size_t>(FieldDefs().Count()), rtl::Null());
      for (int i = 0; i < FieldDefs().Count(); ++i) {
        db::TField probe(*this, i, FieldDefs().Items(i));
        row[static_cast<size_t>(i)] = probe.Coerce(row[static_cast<size_t>(i)]);
      }
    }
    Current_ = 0;
  }
  void InternalClose() override {}
  bool InternalFirst() override {
    Current_ = 0;
    return !Rows.empty();
  }
  bool InternalLast() override {
    Current_ = Rows.empty() ? 0 : Rows.size() - 1;
    return !Rows.empty();
  }
  bool InternalNext() override {
    if (Current_ + 1 >= Rows.size())
      return false;
    ++Current_;
    return true;
  }
  bool InternalPrior() override {
    if (Current_ == 0)
      return false;
    --Current_;
    return true;
  }
  int64_t InternalRecNo() override { return static_cast<int64_t>(Current_) + 1; }
  int64_t InternalRecordCount() override { return static_cast<int64_t>(Rows.size()); }
  rtl::Variant InternalGetValue(int FieldIndex) const override {
    return Rows[Current_][static_cast<size_t>(FieldIndex)];
  }
  db::TBookmark InternalGetBookmark() override {
    return rtl::Variant(static_cast<int64_t>(Current_));
  }
  bool InternalGotoBookmark(const db::TBookmark& Bookmark) override {
    const int64_t row = Bookmark.AsInt64();
    if (row < 0 || static_cast<size_t>(row) >= Rows.size())
      return false;
    Current_ = static_cast<size_t>(row);
    return true;
  }

private:
  size_t Current_ = 0;
};

} // namespace qvtest
