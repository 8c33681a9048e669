// The two record sources of an open ADO data set: rows held in memory (a client cursor, over a
// table or a statement) and the server cursor on a table.
#include "RecordSource.h"

#include <quorvel/rtl/ScopeGuard.h>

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

using provider::TCursor;

// ---- the server cursor

class TServerSource final : public TRecordSource {
public:
  explicit TServerSource(std::unique_ptr<TCursor> Cursor) : Cursor_(std::move(Cursor)) {}

  bool First() override { return Cursor_->First(); }
  bool Last() override { return Cursor_->Last(); }
  bool Next() override { return Cursor_->Next(); }
  bool Prior() override { return Cursor_->Prior(); }
  int64_t RecNo() override { return Cursor_->RecNo(); }
  int64_t RecordCount() override { return Cursor_->RecordCount(); }
  rtl::Variant Value(int Field) override { return Cursor_->Value(Field); }
  db::TBookmark Bookmark() override { return Cursor_->Bookmark(); }
  bool GotoBookmark(const db::TBookmark& Bookmark) override {
    return Cursor_->GotoBookmark(Bookmark);
  }
  const provider::TTableDef* Table() const override { return &Cursor_->Table(); }

  bool SetIndex(const std::string& Index) override {
    Cursor_->SetIndex(Index);
    return Cursor_->HasRecord();
  }

  bool Seek(std::span<const rtl::Variant> Keys, TSeekOption Option) override {
    return Cursor_->Seek(Keys, Option);
  }

  bool Resync() override { return Cursor_->Refresh(); }

private:
  std::unique_ptr<TCursor> Cursor_; // live on the engine
};

// ---- rows in memory

class TRowsSource final : public TRecordSource {
public:
  // Rows of a table, read through Cursor in its order.
  explicit TRowsSource(std::unique_ptr<TCursor> Cursor)
      : Cursor_(std::move(Cursor)), Width_(Cursor_->Table().Columns.size()) {
    ReadTable();
  }

  // Rows of a statement; Values holds Rows times Width values already converted.
  TRowsSource(size_t Width, std::vector<rtl::Variant> Values, size_t Rows)
      : Width_(Width), Values_(std::move(Values)), Count_(Rows) {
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
    return Values_[Current_ * Width_ + static_cast<size_t>(Field)];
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

  const provider::TTableDef* Table() const override {
    return Cursor_ ? &Cursor_->Table() : nullptr;
  }

  bool SetIndex(const std::string& Index) override {
    const db::TBookmark current = Bookmark();
    const std::string previous = Cursor_->IndexName();
    Cursor_->SetIndex(Index);
    // The rows held stay in the old order, so the cursor goes back to it; an undo that fails
    // (it only rebuilds an order the cursor followed before) is quiet.
    rtl::TScopeExit undo([&]() noexcept {
      try {
        Cursor_->SetIndex(previous);
      } catch (...) {
      }
    });
    ReadTable();
    undo.Release();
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
    size_t count = 0;
    Cursor_->ReadAll([&](std::span<const rtl::Variant> Row, db::TBookmark Bookmark) {
      values.insert(values.end(), Row.begin(), Row.end());
      bookmarks.push_back(std::move(Bookmark));
      ++count;
    });
    Values_ = std::move(values);
    Bookmarks_ = std::move(bookmarks);
    Count_ = count;
    Current_ = 0;
  }

  std::unique_ptr<TCursor> Cursor_;      // the table's order and rows; null for a statement
  size_t Width_ = 0;                     // values per row
  std::vector<rtl::Variant> Values_;     // Count_ rows of Width_ values, row by row
  std::vector<db::TBookmark> Bookmarks_; // one per row: its locator, or its place as read
  size_t Count_ = 0;                     // rows held
  size_t Current_ = 0;                   // the current row, when Count_ > 0
};

} // namespace

std::unique_ptr<TRecordSource> MakeServerSource(std::unique_ptr<TCursor> Cursor) {
  return std::make_unique<TServerSource>(std::move(Cursor));
}

std::unique_ptr<TRecordSource> MakeTableRows(std::unique_ptr<TCursor> Cursor) {
  return std::make_unique<TRowsSource>(std::move(Cursor));
}

std::unique_ptr<TRecordSource> MakeStatementRows(provider::TCommand& Command,
                                                 std::vector<TFieldKind>& Fields) {
  std::vector<rtl::Variant> values;
  const size_t rows = Command.ReadRows(Fields, values);
  return std::make_unique<TRowsSource>(Fields.size(), std::move(values), rows);
}

} // namespace ado::detail
