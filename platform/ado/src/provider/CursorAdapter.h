// A cursor adapter: the seam's TCursor (Provider.h) over one provider's own server cursor. Every
// provider's server cursor moves, seeks and counts in its engine's values (SQLite's storage
// values, PostgreSQL's text of each value); the adapter forwards the moves to it unchanged and
// turns what the cursor holds into what the family's fields hold: Variants for the fields'
// kinds, and a bookmark from the row's locator. Only that turning is the provider's own, so a
// provider's adapter is two small conversions, and the forwarding and the reading of whole rows
// are written here once.
//
// How. TCursorAdapter<TSelf, TEngineCursor, TRaw> owns the engine cursor (TEngineCursor), the
// seam's description of the table and one field kind per table column. TSelf, the provider's
// adapter (final), derives from it and gives
//   rtl::Variant FieldValue(const TRaw& Raw, const TFieldKind& Kind) const;
//       the Variant a field of Kind holds for the engine value Raw (Null for the engine's NULL);
//   db::TBookmark BookmarkOf(std::span<const TRaw> Locator) const;
//       the bookmark of the row whose locator values are Locator (empty: no row);
//   bool GotoBookmark(const db::TBookmark& Bookmark) override;
//       the way back from a bookmark to the engine cursor's locator.
// The engine cursor (a keyset cursor, KeysetCursor.h) offers the moves of TCursor under the
// same names, RawValue(Column) for the current row's engine value of a table column, Locator()
// (its locator values; empty without a current row), LocatorColumns() (where a row holds them)
// and ReadAll(Visit) handing each row's engine values (the table's columns first, then any
// locator column beyond them) to Visit.
//
// Cost. The hooks are reached through TSelf, not through virtual calls: reading a whole table
// costs one conversion per value and one bookmark per row, as a provider writing it out would.
#pragma once

#include "provider/Provider.h"

#include <quorvel/rtl/Variant.h>

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ado::provider {

// The bookmark of the row whose locator values are Values: the one value, or an array of them
// (none: no row).
inline db::TBookmark LocatorBookmark(std::vector<rtl::Variant> Values) {
  if (Values.size() == 1)
    return std::move(Values[0]);
  return Values.empty() ? rtl::Variant() : rtl::VarArrayOf(Values);
}

// The locator Bookmark names, the way back from LocatorBookmark: Convert(Value, Position) of
// each of its values (an array's elements, else Bookmark itself), Position counting from 0.
template <class TRaw, class TConvert>
std::vector<TRaw> LocatorOf(const db::TBookmark& Bookmark, TConvert&& Convert) {
  std::vector<TRaw> locator;
  if (Bookmark.IsArray()) {
    for (const rtl::Variant& v : rtl::VarArrayElements(Bookmark))
      locator.push_back(Convert(v, locator.size()));
  } else {
    locator.push_back(Convert(Bookmark, 0));
  }
  return locator;
}

template <class TSelf, class TEngineCursor, class TRaw> class TCursorAdapter : public TCursor {
public:
  const TTableDef& Table() const noexcept override { return Table_; }
  std::string IndexName() const override { return Cursor_.IndexName(); }
  void SetIndex(std::string_view Index) override { Cursor_.SetIndex(Index); }

  bool First() override { return Cursor_.First(); }
  bool Last() override { return Cursor_.Last(); }
  bool Next() override { return Cursor_.Next(); }
  bool Prior() override { return Cursor_.Prior(); }
  bool HasRecord() const noexcept override { return Cursor_.HasRecord(); }
  bool Seek(std::span<const rtl::Variant> Keys, TSeekOption Option) override {
    return Cursor_.Seek(Keys, Option);
  }

  rtl::Variant Value(int Column) const override {
    if (!Cursor_.HasRecord())
      return rtl::Variant::Null();
    return Self().FieldValue(Cursor_.RawValue(Column), Fields_[static_cast<size_t>(Column)]);
  }
  db::TBookmark Bookmark() const override { return Self().BookmarkOf(Cursor_.Locator()); }

  bool Refresh() override { return Cursor_.Refresh(); }
  int64_t RecordCount() override { return Cursor_.RecordCount(); }
  int64_t RecNo() override { return Cursor_.RecNo(); }

  void ReadAll(const TVisit& Visit) override {
    std::vector<rtl::Variant> values(Fields_.size());
    std::vector<TRaw> locator(Cursor_.LocatorColumns().size());
    Cursor_.ReadAll([&](std::span<const TRaw> Row) {
      for (size_t i = 0; i < Fields_.size(); ++i)
        values[i] = Self().FieldValue(Row[i], Fields_[i]);
      for (size_t i = 0; i < locator.size(); ++i)
        locator[i] = Row[static_cast<size_t>(Cursor_.LocatorColumns()[i])];
      Visit(values, Self().BookmarkOf(locator));
    });
  }

protected:
  // Opens the engine cursor with CursorArgs (which raises as that cursor's constructor does) on
  // the table the seam describes as Table. Each field takes its column's kind; a column of no
  // declared kind shows as text.
  template <class... TArgs>
  explicit TCursorAdapter(TTableDef Table, TArgs&&... CursorArgs)
      : Cursor_(std::forward<TArgs>(CursorArgs)...), Table_(std::move(Table)) {
    for (const TColumnInfo& column : Table_.Columns) {
      TFieldKind kind = column.Kind;
      if (kind.Type == db::TFieldType::ftUnknown)
        kind.Type = db::TFieldType::ftString;
      Fields_.push_back(kind);
    }
  }

  TEngineCursor& Cursor() noexcept { return Cursor_; }
  const TEngineCursor& Cursor() const noexcept { return Cursor_; }
  // The field kinds, one per table column.
  const std::vector<TFieldKind>& Fields() const noexcept { return Fields_; }

private:
  const TSelf& Self() const noexcept { return static_cast<const TSelf&>(*this); }

  TEngineCursor Cursor_;
  TTableDef Table_;
  std::vector<TFieldKind> Fields_; // one per table column
};

} // namespace ado::provider
