// The smallest data set the tests need: rows held in a std::vector, a cursor that is a row
// position, bookmarks that are positions, and edits through a buffer that Post writes back. It
// implements only the family hooks, so every test of it tests TDataSet's own logic.
#pragma once

#include "db/DataSet.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace dbtest {

using TRow = std::vector<rtl::Variant>;

struct TColumn {
  std::string Name;    // the field's name
  db::TFieldType Type; // its type
  int Size = 0;        // characters for text, places for BCD
};

class TVectorDataSet : public db::TDataSet {
  QV_CLASS(TVectorDataSet)
public:
  // A closed data set with the given columns and rows; the rows hold values of the columns'
  // types in column order.
  TVectorDataSet(std::vector<TColumn> Columns, std::vector<TRow> Rows)
      : db::TDataSet(nullptr), Columns_(std::move(Columns)), Rows_(std::move(Rows)) {}
  ~TVectorDataSet() override { Close(); }

  const std::vector<TRow>& Rows() const noexcept { return Rows_; }
  bool FailFirst = false; // InternalFirst raises, to see that a failed Open leaves it closed
  bool FailNext = false;  // InternalNext moves and then raises, as an engine that fails mid-walk
  int Closes = 0;         // InternalClose calls
  mutable int Reads = 0;  // InternalGetValue calls

protected:
  void InternalOpen() override {
    FieldDefs().Clear();
    for (const TColumn& c : Columns_)
      FieldDefs().Add(c.Name, c.Type, c.Size);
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
  bool InternalLast() override { return Goto(static_cast<int64_t>(Rows_.size()) - 1); }
  bool InternalNext() override {
    const bool moved = Goto(Cursor_ + 1);
    if (FailNext)
      throw db::EDatabaseError("cannot read the next row");
    return moved;
  }
  bool InternalPrior() override { return Goto(Cursor_ - 1); }
  int64_t InternalRecNo() override { return Cursor_ + 1; }
  int64_t InternalRecordCount() override { return static_cast<int64_t>(Rows_.size()); }
  rtl::Variant InternalGetValue(int FieldIndex) const override {
    ++Reads;
    const bool editing = State() == db::TDataSetState::dsEdit;
    const TRow& row = editing ? Buffer_ : Rows_.at(static_cast<size_t>(Cursor_));
    return row.at(static_cast<size_t>(FieldIndex));
  }
  db::TBookmark InternalGetBookmark() override { return rtl::Variant(Cursor_); }
  bool InternalGotoBookmark(const db::TBookmark& Bookmark) override {
    if (Bookmark.VarType() != rtl::TVarType::Int64)
      return false;
    return Goto(Bookmark.RawInt64());
  }
  void InternalEdit() override { Buffer_ = Rows_.at(static_cast<size_t>(Cursor_)); }
  void InternalSetValue(int FieldIndex, const rtl::Variant& Value) override {
    Buffer_.at(static_cast<size_t>(FieldIndex)) = Value;
  }
  void InternalPost() override { Rows_.at(static_cast<size_t>(Cursor_)) = Buffer_; }
  void InternalCancel() override { Buffer_.clear(); }

private:
  // Moves the cursor to Position when it is a row and answers whether it did.
  bool Goto(int64_t Position) {
    if (Position < 0 || Position >= static_cast<int64_t>(Rows_.size()))
      return false;
    Cursor_ = Position;
    return true;
  }

  std::vector<TColumn> Columns_; // the field definitions made on open
  std::vector<TRow> Rows_;       // the records, in the data set's order
  TRow Buffer_;                  // the record being edited
  int64_t Cursor_ = -1;          // the current row, -1 for none
};

} // namespace dbtest
