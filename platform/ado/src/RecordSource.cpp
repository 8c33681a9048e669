// The two record sources of an open ADO data set: rows held in memory (a client cursor, over a
// table or a statement) and the server cursor on a table.
#include "RecordSource.h"

#include <utility>

namespace ado::detail {

TRecordSource::~TRecordSource() = default;

bool TRecordSource::Seek(std::span<const rtl::Variant>, TSeekOption) {
  return false;
}
bool TRecordSource::SettleAtEnd() {
  return Last();
}
bool TRecordSource::Resync() {
  return false;
}

namespace {

using sqlite::TServerCursor;
using sqlite::TSqlValue;

// A locator (one value, or several for a table without rowid) as a bookmark: the value itself,
// or a variant array of them.
db::TBookmark LocatorBookmark(std::span<const TSqlValue> Locator,
                              std::span<const TFieldKind> Kinds) {
  if (Locator.size() == 1)
    return Locator[0].ToVariant(Kinds[0].Type, Kinds[0].Size);
  std::vector<rtl::Variant> values;
  for (size_t i = 0; i < Locator.size(); ++i)
    values.push_back(Locator[i].ToVariant(Kinds[i].Type, Kinds[i].Size));
  return rtl::VarArrayOf(values);
}

// ---- the server cursor

class TServerSource final : public TRecordSource {
public:
  TServerSource(std::unique_ptr<TServerCursor> Cursor, std::vector<TFieldKind> Fields)
      : Cursor_(std::move(Cursor)), Fields_(std::move(Fields)) {
    // The locator's kinds: a column's field, or an integer for the rowid.
    for (int column : Cursor_->LocatorColumns())
      LocatorKinds_.push_back(column < static_cast<int>(Fields_.size())
                                  ? Fields_[static_cast<size_t>(column)]
                                  : TFieldKind{db::TFieldType::ftLargeint, 0});
  }

  bool First() override { return Cursor_->First(); }
  bool Last() override { return Cursor_->Last(); }
  bool Next() override { return Cursor_->Next(); }
  bool Prior() override { return Cursor_->Prior(); }
  int64_t RecNo() override { return Cursor_->RecNo(); }
  int64_t RecordCount() override { return Cursor_->RecordCount(); }

  rtl::Variant Value(int Field) override {
    if (!Cursor_->HasRecord())
      return rtl::Null();
    const TFieldKind& kind = Fields_[static_cast<size_t>(Field)];
    return Cursor_->RawValue(Field).ToVariant(kind.Type, kind.Size);
  }

  db::TBookmark Bookmark() override { return LocatorBookmark(Cursor_->Locator(), LocatorKinds_); }

  bool GotoBookmark(const db::TBookmark& Bookmark) override {
    const size_t count = LocatorKinds_.size();
    std::vector<TSqlValue> locator(count);
    if (count == 1) {
      sqlite::AssignVariant(locator[0], Bookmark, LocatorKinds_[0].Type, 1);
    } else {
      if (!Bookmark.IsArray())
        return false;
      const std::span<const rtl::Variant> values = rtl::VarArrayElements(Bookmark);
      if (values.size() != count)
        return false;
      for (size_t i = 0; i < count; ++i)
        sqlite::AssignVariant(locator[i], values[i], LocatorKinds_[i].Type,
                              static_cast<int>(i + 1));
    }
    return Cursor_->GotoLocator(locator);
  }

  const sqlite::TTableInfo* Table() const override { return &Cursor_->Table(); }

  bool SetIndex(const std::string& Index) override {
    Cursor_->SetIndex(Index);
    return Cursor_->HasRecord();
  }

  bool Seek(std::span<const rtl::Variant> Keys, TSeekOption Option) override {
    return Cursor_->Seek(Keys, Option);
  }

  bool Resync() override { return Cursor_->Refresh(); }

private:
  std::unique_ptr<TServerCursor> Cursor_; // live on the engine
  std::vector<TFieldKind> Fields_;        // one per table column
  std::vector<TFieldKind> LocatorKinds_;  // one per locator value
};

// ---- rows in memory

class TRowsSource final : public TRecordSource {
public:
  // Rows of a table, read through Cursor in its order.
  TRowsSource(std::unique_ptr<TServerCursor> Cursor, std::vector<TFieldKind> Fields)
      : Cursor_(std::move(Cursor)), Fields_(std::move(Fields)) {
    for (int column : Cursor_->LocatorColumns())
      LocatorKinds_.push_back(column < static_cast<int>(Fields_.size())
                                  ? Fields_[static_cast<size_t>(column)]
                                  : TFieldKind{db::TFieldType::ftLargeint, 0});
    ReadTable();
  }

  // Rows of a statement; Values holds Rows times Fields.size() values already converted.
  TRowsSource(std::vector<TFieldKind> Fields, std::vector<rtl::Variant> Values, size_t Rows)
      : Fields_(std::move(Fields)), Values_(std::move(Values)), Count_(Rows) {
    Bookmarks_.reserve(Rows);
    for (size_t i = 0; i < Rows; ++i)
      Bookmarks_.emplace_back(static_cast<int64_t>(i + 1)); // the row's place as read
  }

  bool First() override {
    Current_ = 0;
    return Count_ > 0;
  }
  bool Last() override {
    Current_ = Count_ == 0 ? 0 : Count_ - 1;
    return Count_ > 0;
  }
  bool Next() override {
    if (Current_ + 1 >= Count_)
      return false;
    ++Current_;
    return true;
  }
  bool Prior() override {
    if (Current_ == 0 || Count_ == 0)
      return false;
    --Current_;
    return true;
  }
  int64_t RecNo() override { return Count_ == 0 ? 0 : static_cast<int64_t>(Current_ + 1); }
  int64_t RecordCount() override { return static_cast<int64_t>(Count_); }

  rtl::Variant Value(int Field) override {
    if (Count_ == 0)
      return rtl::Null();
    return Values_[Current_ * Fields_.size() + static_cast<size_t>(Field)];
  }

  db::TBookmark Bookmark() override { return Count_ == 0 ? db::TBookmark() : Bookmarks_[Current_]; }

  bool GotoBookmark(const db::TBookmark& Bookmark) override {
    for (size_t i = 0; i < Count_; ++i)
      if (Bookmarks_[i] == Bookmark) {
        Current_ = i;
        return true;
      }
    return false;
  }

  const sqlite::TTableInfo* Table() const override { return Cursor_ ? &Cursor_->Table() : nullptr; }

  bool SetIndex(const std::string& Index) override {
    const db::TBookmark current = Bookmark();
    const std::string previous = Cursor_->IndexName();
    Cursor_->SetIndex(Index);
    try {
      ReadTable();
    } catch (...) {
      Cursor_->SetIndex(previous);
      throw;
    }
    if (!current.IsEmpty())
      GotoBookmark(current);
    return Count_ > 0;
  }

private:
  // Reads every row of the table in the cursor's order, replacing the rows held. On failure
  // the rows held stay as they were.
  void ReadTable() {
    std::vector<rtl::Variant> values;
    std::vector<db::TBookmark> bookmarks;
    std::vector<TSqlValue> locator(Cursor_->LocatorColumns().size());
    size_t count = 0;
    Cursor_->ReadAll([&](std::span<const TSqlValue> Row) {
      for (size_t i = 0; i < Fields_.size(); ++i)
        values.push_back(Row[i].ToVariant(Fields_[i].Type, Fields_[i].Size));
      for (size_t i = 0; i < locator.size(); ++i)
        locator[i] = Row[static_cast<size_t>(Cursor_->LocatorColumns()[i])];
      bookmarks.push_back(LocatorBookmark(locator, LocatorKinds_));
      ++count;
    });
    Values_ = std::move(values);
    Bookmarks_ = std::move(bookmarks);
    Count_ = count;
    Current_ = 0;
  }

  std::unique_ptr<TServerCursor> Cursor_; // the table's order and rows; null for a statement
  std::vector<TFieldKind> Fields_;        // one per field
  std::vector<TFieldKind> LocatorKinds_;  // one per locator value of a table
  std::vector<rtl::Variant> Values_;      // Count_ rows of Fields_.size() values, row by row
  std::vector<db::TBookmark> Bookmarks_;  // one per row: its locator, or its place as read
  size_t Count_ = 0;                      // rows held
  size_t Current_ = 0;                    // the current row, when Count_ > 0
};

// The kind a field takes from a value when its declaration gives none.
TFieldKind KindOfValue(const TSqlValue& Value) {
  switch (Value.Class) {
  case sqlite::TStorageClass::Integer:
    return {db::TFieldType::ftLargeint, 0};
  case sqlite::TStorageClass::Float:
    return {db::TFieldType::ftFloat, 0};
  case sqlite::TStorageClass::Blob:
    return {db::TFieldType::ftBlob, 0};
  default:
    return {db::TFieldType::ftString, 0};
  }
}

} // namespace

std::unique_ptr<TRecordSource> MakeServerSource(std::unique_ptr<TServerCursor> Cursor,
                                                std::vector<TFieldKind> Fields) {
  return std::make_unique<TServerSource>(std::move(Cursor), std::move(Fields));
}

std::unique_ptr<TRecordSource> MakeTableRows(std::unique_ptr<TServerCursor> Cursor,
                                             std::vector<TFieldKind> Fields) {
  return std::make_unique<TRowsSource>(std::move(Cursor), std::move(Fields));
}

std::unique_ptr<TRecordSource> MakeStatementRows(sqlite::TStatement& Statement,
                                                 std::vector<TFieldKind>& Fields) {
  // The engine values first, so that an undeclared column can take its kind from its values.
  const size_t width = Fields.size();
  std::vector<TSqlValue> raw;
  size_t rows = 0;
  while (Statement.Step()) {
    for (size_t i = 0; i < width; ++i)
      raw.emplace_back().Capture(Statement.Handle(), static_cast<int>(i));
    ++rows;
  }
  for (size_t i = 0; i < width; ++i) {
    if (Fields[i].Type != db::TFieldType::ftUnknown)
      continue;
    Fields[i] = TFieldKind{};
    for (size_t r = 0; r < rows; ++r)
      if (raw[r * width + i].Class != sqlite::TStorageClass::Null) {
        Fields[i] = KindOfValue(raw[r * width + i]);
        break;
      }
  }
  std::vector<rtl::Variant> values;
  values.reserve(raw.size());
  for (size_t k = 0; k < raw.size(); ++k) {
    const TFieldKind& kind = Fields[k % width];
    values.push_back(raw[k].ToVariant(kind.Type, kind.Size));
  }
  return std::make_unique<TRowsSource>(Fields, std::move(values), rows);
}

} // namespace ado::detail
