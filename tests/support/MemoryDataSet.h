// A data set of no family for tests: rows held in a vector, in the order given, a cursor that
// is a row position, bookmarks that are positions, edits through a buffer that Post writes
// back, and an optional current index described by field names. It implements only the family
// hooks, so it exercises TDataSet's own logic (the state machine, the walking Locate) and stands
// for "a data set of another family".
//
// Its fields are the columns it was made with, or (made without) the field definitions its
// user adds before opening it. Rows are converted to the fields' types when it opens.
#pragma once

#include <quorvel/db/DataSet.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qvtest {

// One field of a memory data set made with its columns.
struct TMemoryColumn {
  std::string Name;    // the field's name
  db::TFieldType Type; // its type
  int Size = 0;        // characters for text, places for BCD
};

class TMemoryDataSet : public db::TDataSet {
public:
  using Row = std::vector<rtl::Variant>;

  // A closed data set whose fields its user defines (FieldDefs) before opening it.
  explicit TMemoryDataSet(vcl::TComponent* Owner = nullptr) : db::TDataSet(Owner) {}
  // A closed data set with the fields Columns, defined when it opens, and the rows Rows.
  TMemoryDataSet(std::vector<TMemoryColumn> Columns, std::vector<Row> Rows)
      : db::TDataSet(nullptr), Rows(std::move(Rows)), Columns_(std::move(Columns)) {}
  ~TMemoryDataSet() override { Close(); }

  std::vector<Row> Rows;
  std::string IndexFieldNames;
  db::TIndexDefs Indexes{this};
  bool FailFirst = false; // InternalFirst raises, to see that a failed Open leaves it closed
  bool FailNext = false;  // InternalNext moves and then raises, as an engine that fails mid-walk
  int Closes = 0;         // InternalClose calls
  mutable int Reads = 0;  // InternalGetValue calls

  void SetIndexFieldNames(const std::string& Names) {
    IndexFieldNames = Names;
    IndexChanged();
  }
  std::string CurrentIndexFieldNames() const override { return IndexFieldNames; }
  db::TIndexDefs* CurrentIndexDefs() override { return &Indexes; }

protected:
  void InternalOpen() override {
    if (!Columns_.empty()) {
      FieldDefs().Clear();
      for (const TMemoryColumn& c : Columns_)
        FieldDefs().Add(c.Name, c.Type, c.Size);
    }
    for (Row& row : Rows) {
      row.resize(static_cast<size_t>(FieldDefs().Count()), rtl::Null());
      for (int i = 0; i < FieldDefs().Count(); ++i) {
        db::TField probe(*this, i, FieldDefs().Items(i));
        row[static_cast<size_t>(i)] = probe.Coerce(row[static_cast<size_t>(i)]);
      }
    }
    Cursor_ = -1;
  }
  void InternalClose() override {
    ++Closes;
    Cursor_ = -1;
  }
  bool InternalFirst() override {
    if (FailFirst)
      throw db::EDatabaseError("cannot read the first row");
    return Goto(0);
  }
  bool InternalLast() override { return Goto(static_cast<int64_t>(Rows.size()) - 1); }
  bool InternalNext() override {
    const bool moved = Goto(Cursor_ + 1);
    if (FailNext)
      throw db::EDatabaseError("cannot read the next row");
    return moved;
  }
  bool InternalPrior() override { return Goto(Cursor_ - 1); }
  int64_t InternalRecNo() override { return Cursor_ + 1; }
  int64_t InternalRecordCount() override { return static_cast<int64_t>(Rows.size()); }
  rtl::Variant InternalGetValue(int FieldIndex) const override {
    ++Reads;
    const bool editing = State() == db::TDataSetState::dsEdit;
    const Row& row = editing ? Buffer_ : Rows.at(static_cast<size_t>(Cursor_));
    return row.at(static_cast<size_t>(FieldIndex));
  }
  db::TBookmark InternalGetBookmark() override { return rtl::Variant(Cursor_); }
  bool InternalGotoBookmark(const db::TBookmark& Bookmark) override {
    if (Bookmark.VarType() != rtl::TVarType::Int64)
      return false;
    return Goto(Bookmark.RawInt64());
  }
  void InternalEdit() override { Buffer_ = Rows.at(static_cast<size_t>(Cursor_)); }
  void InternalSetValue(int FieldIndex, const rtl::Variant& Value) override {
    Buffer_.at(static_cast<size_t>(FieldIndex)) = Value;
  }
  void InternalPost() override { Rows.at(static_cast<size_t>(Cursor_)) = Buffer_; }
  void InternalCancel() override { Buffer_.clear(); }

private:
  // Moves the cursor to Position when it is a row and answers whether it did.
  bool Goto(int64_t Position) {
    if (Position < 0 || Position >= static_cast<int64_t>(Rows.size()))
      return false;
    Cursor_ = Position;
    return true;
  }

  std::vector<TMemoryColumn> Columns_; // the field definitions made on open; none: the user's
  Row Buffer_;                         // the record being edited
  int64_t Cursor_ = -1;                // the current row, -1 for none
};

} // namespace qvtest
