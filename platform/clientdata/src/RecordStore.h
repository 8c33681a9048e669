// The record store of a client data set: the values of every record, held column by column in
// compact chunks, and the records' natural order (the order they were added in). Rows are
// numbered from 0 and keep their number for as long as they live, so that indexes can refer to
// them by 32-bit row numbers; a deleted row's number is reused by the next new row.
//
// Storage per row and field: text as a 16-byte slot that holds up to 12 bytes in place (longer
// text keeps its first 4 bytes there and the rest in a shared text arena), fixed-size values at
// their own width (1, 2, 4 or 8 bytes) with one bit for Null. Chunks of 16384 slots mean that
// growing never copies a whole column and never leaves more than one chunk unused.
#pragma once

#include "LargeArray.h"

#include <quorvel/db/FieldDef.h>
#include <quorvel/rtl/Variant.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cds {

// The T stored at P, which need not be aligned for T.
template <class T> T Load(const std::byte* P) noexcept {
  T value;
  std::memcpy(&value, P, sizeof(T));
  return value;
}

// Makes room for one more element in Rows, growing by an eighth rather than doubling, so that
// a large row-number array wastes little. Raises std::bad_alloc; Rows is unchanged then.
void ReserveOneMore(std::vector<uint32_t>& Rows);

// Slots of one fixed width in chunks. The first chunk grows geometrically up to a full chunk,
// so that small data sets stay small; later chunks are allocated whole, all those one Reserve
// adds in one large array (LargeArray.h), so that a load that reserves its rows up front fills
// its columns in large pages.
class TChunkedSlots {
public:
  static constexpr unsigned ChunkShift = 14;
  static constexpr uint32_t ChunkSlots = uint32_t{1} << ChunkShift;

  explicit TChunkedSlots(uint32_t Width) noexcept : Width_(Width) {}

  // Makes sure slots [0, Slots) exist; their contents are undefined until written. Raises
  // std::bad_alloc and then leaves the existing slots as they were.
  void Reserve(uint32_t Slots);
  // The number of slots that exist.
  uint32_t Capacity() const noexcept { return Capacity_; }

  // The bytes of slot Slot, which must be below Capacity(); valid until the next Reserve.
  std::byte* At(uint32_t Slot) noexcept {
    return Chunks_[Slot >> ChunkShift] + size_t{Slot & (ChunkSlots - 1)} * Width_;
  }
  const std::byte* At(uint32_t Slot) const noexcept {
    return Chunks_[Slot >> ChunkShift] + size_t{Slot & (ChunkSlots - 1)} * Width_;
  }
  // Heap bytes the slots occupy, chunk table included.
  size_t AllocatedBytes() const noexcept;

private:
  uint32_t Width_;                                // bytes per slot
  uint32_t Capacity_ = 0;                         // slots allocated
  size_t Bytes_ = 0;                              // bytes the arrays below take
  std::vector<std::byte*> Chunks_;                // chunk i holds slots [i * ChunkSlots, ...)
  std::vector<TLargeArray<std::byte>> Allocated_; // the arrays the chunks lie in; the first
                                                  // holds chunk 0 alone
};

// The slot of one text value. Text of up to InlineBytes bytes lives in Head; longer text keeps
// its first PrefixBytes bytes in Head (so most comparisons end without touching the arena),
// followed by the 8-byte arena reference of the whole text.
struct TTextSlot {
  static constexpr uint32_t NullSize = UINT32_MAX; // Size of a Null value
  static constexpr uint32_t InlineBytes = 12;
  static constexpr uint32_t PrefixBytes = 4;

  uint32_t Size; // bytes of text, or NullSize
  char Head[12]; // the text, or its prefix and arena reference
};
static_assert(sizeof(TTextSlot) == 16, "a text slot is sixteen bytes");

// A text key prepared for comparing with slots: its first 12 bytes, zero-padded, as big-endian
// numbers. Since a slot's unused bytes are zero too, comparing these numbers orders two texts
// as their bytes do, except that equal numbers leave the order to the lengths.
struct TTextProbe {
  uint64_t Head8 = 0;    // bytes 0 to 7
  uint32_t Tail4 = 0;    // bytes 8 to 11
  std::string_view Text; // the whole key

  // Reads the key with whole-word loads that stay inside it (overlapping for keys of 4 to 11
  // bytes): bytes copied one by one into a padded buffer and read back as words would make
  // the processor wait for the copies to reach the cache, a stall on every search.
  explicit TTextProbe(std::string_view Key = {}) noexcept : Text(Key) {
    const size_t n = Key.size();
    const char* p = Key.data();
    if (n >= 8) {
      Head8 = Word<uint64_t>(p);
      if (n >= 12)
        Tail4 = Word<uint32_t>(p + 8);
      else if (n > 8) // bytes n - 4 to n - 1; those before byte 8 are shifted out
        Tail4 = Word<uint32_t>(p + n - 4) << (8 * (12 - n));
    } else if (n >= 4) {
      Head8 = uint64_t{Word<uint32_t>(p)} << 32 | uint64_t{Word<uint32_t>(p + n - 4)}
                                                      << (8 * (8 - n));
    } else {
      for (size_t i = 0; i < n; ++i)
        Head8 |= uint64_t{static_cast<unsigned char>(p[i])} << (56 - 8 * i);
    }
  }

private:
  // The sizeof(T) bytes at P as a big-endian number: the first byte most significant.
  template <class T> static T Word(const char* P) noexcept {
    T w;
    std::memcpy(&w, P, sizeof w);
    if constexpr (sizeof(T) == 8)
      return __builtin_bswap64(w);
    else
      return __builtin_bswap32(w);
  }
};

// Append-only storage for text longer than a slot holds. Text is never moved except by
// Compact; bytes of replaced text are counted as garbage until then.
class TTextArena {
public:
  // Stores Text and answers its reference. Raises std::bad_alloc; nothing is stored then.
  uint64_t Add(std::string_view Text);
  // The text stored under Ref, Size bytes long.
  std::string_view View(uint64_t Ref, uint32_t Size) const noexcept {
    return {Blocks_[Ref >> 32].Data.get() + (Ref & 0xFFFFFFFFu), Size};
  }
  // Counts Size bytes of stored text as no longer used.
  void Release(size_t Size) noexcept { Garbage_ += Size; }
  // Bytes of text no longer referenced, bytes handed out in all, and heap bytes held.
  size_t GarbageBytes() const noexcept { return Garbage_; }
  size_t UsedBytes() const noexcept { return Used_; }
  size_t AllocatedBytes() const noexcept;

private:
  struct TBlock {
    std::unique_ptr<char[]> Data; // the block's bytes
    uint32_t Capacity;            // bytes allocated
    uint32_t Used;                // bytes handed out, from the start
  };
  std::vector<TBlock> Blocks_; // the last block takes new text while it has room
  size_t Used_ = 0;            // bytes handed out over all blocks
  size_t Garbage_ = 0;         // of those, bytes of text no longer referenced
};

class TRecordStore {
public:
  // A store for records of the structure Defs, with no records.
  explicit TRecordStore(const db::TFieldDefs& Defs);
  ~TRecordStore();
  TRecordStore(const TRecordStore&) = delete;
  TRecordStore& operator=(const TRecordStore&) = delete;

  // The number of fields of each record, and the type and storage of one of them.
  int FieldCount() const noexcept { return static_cast<int>(Columns_.size()); }
  db::TFieldType FieldType(int Field) const noexcept;
  bool IsText(int Field) const noexcept {
    return Columns_[static_cast<size_t>(Field)].Storage == TStorage::Text;
  }

  // The live rows in natural order.
  const std::vector<uint32_t>& Order() const noexcept { return Order_; }
  uint32_t RecordCount() const noexcept { return static_cast<uint32_t>(Order_.size()); }
  // One more than the highest row number ever used; row numbers below it that are not in
  // Order() are free.
  uint32_t SlotCount() const noexcept { return SlotCount_; }
  // True when Row is a row number in use (not free, not beyond SlotCount).
  bool IsLive(uint32_t Row) const noexcept {
    return Row < SlotCount_ && ((Live_[Row >> 6] >> (Row & 63)) & 1);
  }

  // ---- reading; Row must be a live row
  // The value of Field in Row as a Variant of the field type's Variant type, or Null.
  rtl::Variant Value(uint32_t Row, int Field) const;
  bool IsNull(uint32_t Row, int Field) const noexcept {
    const TColumn& column = Columns_[static_cast<size_t>(Field)];
    if (column.Storage == TStorage::Text)
      return Load<uint32_t>(column.Slots.At(Row)) == TTextSlot::NullSize;
    return (column.Nulls[Row >> 6] >> (Row & 63)) & 1;
  }
  // The bytes of a text field's non-null value, valid until the row is written or the text is
  // compacted.
  std::string_view Text(uint32_t Row, int Field) const noexcept {
    return SlotText(Columns_[static_cast<size_t>(Field)].Slots.At(Row));
  }
  // Byte order of a text field's value in Row (Null sorting first) against the non-null text
  // key Probe: negative, zero or positive. Reads the arena only when the slot's bytes do not
  // decide.
  int CompareText(uint32_t Row, int Field, const TTextProbe& Probe) const noexcept {
    return CompareTextSlot(Columns_[static_cast<size_t>(Field)].Slots.At(Row), Probe);
  }
  // The first 8 bytes of a text field's non-null value in Row, zero-padded, as a big-endian
  // number: where two of these differ, they order as the texts' bytes do.
  uint64_t TextHead8(uint32_t Row, int Field) const noexcept {
    const std::byte* at = Columns_[static_cast<size_t>(Field)].Slots.At(Row);
    if (Load<uint32_t>(at) > TTextSlot::InlineBytes) // 13 bytes or more, in the arena
      return __builtin_bswap64(
          Load<uint64_t>(reinterpret_cast<const std::byte*>(SlotText(at).data())));
    return __builtin_bswap64(Load<uint64_t>(at + offsetof(TTextSlot, Head))); // zero-padded
  }
  // The slots of a field's rows when all of them lie in one chunk (rows below
  // TChunkedSlots::ChunkSlots), so that a search reaches row R's slot at Base + R times the
  // slot's width (16 for text) without the chunk table; null otherwise. Valid until the next
  // row is added.
  const std::byte* SingleChunkSlots(int Field) const noexcept {
    const TChunkedSlots& slots = Columns_[static_cast<size_t>(Field)].Slots;
    return slots.Capacity() <= TChunkedSlots::ChunkSlots && slots.Capacity() > 0 ? slots.At(0)
                                                                                 : nullptr;
  }
  // CompareText of the text slot at At.
  int CompareTextSlot(const std::byte* at, const TTextProbe& Probe) const noexcept {
    const uint32_t size = Load<uint32_t>(at);
    if (size == TTextSlot::NullSize)
      return -1;
    const std::byte* head = at + offsetof(TTextSlot, Head);
    const uint64_t head8 = __builtin_bswap64(Load<uint64_t>(head));
    if (size > TTextSlot::InlineBytes) {
      // Only the prefix is in the slot; when it does not decide, the arena does.
      const uint32_t prefix = static_cast<uint32_t>(head8 >> 32);
      const uint32_t keyPrefix = static_cast<uint32_t>(Probe.Head8 >> 32);
      if (prefix != keyPrefix)
        return prefix < keyPrefix ? -1 : 1;
      return SlotText(at).compare(Probe.Text);
    }
    if (head8 != Probe.Head8)
      return head8 < Probe.Head8 ? -1 : 1;
    const uint32_t tail4 = __builtin_bswap32(Load<uint32_t>(head + 8));
    if (tail4 != Probe.Tail4)
      return tail4 < Probe.Tail4 ? -1 : 1;
    return (size > Probe.Text.size()) - (size < Probe.Text.size());
  }
  // The stored bits of a non-null fixed-size field in Row, as T: uint8_t for Booleans, int16_t
  // for Smallint, uint16_t for Word, int32_t for Integer, int64_t for Largeint and for the
  // unscaled value of Currency and BCD, double for Float and the date-time types.
  template <class T> T Fixed(uint32_t Row, int Field) const noexcept {
    return Load<T>(Columns_[static_cast<size_t>(Field)].Slots.At(Row));
  }
  // True for a field held as a whole number: Boolean, Smallint, Word, Integer, Largeint, and
  // Currency and BCD (unscaled, at the column's one scale).
  bool IsWhole(int Field) const noexcept {
    const TStorage storage = Columns_[static_cast<size_t>(Field)].Storage;
    return storage != TStorage::Text && storage != TStorage::Double;
  }
  // True for a field of whole numbers held at their value: Smallint, Word, Integer, Largeint.
  bool IsInteger(int Field) const noexcept {
    const TStorage storage = Columns_[static_cast<size_t>(Field)].Storage;
    return storage == TStorage::Int16 || storage == TStorage::UInt16 ||
           storage == TStorage::Int32 || storage == TStorage::Int64;
  }
  // The order of two live rows' values of such a field, Null first: as db::CompareValues
  // orders their values, without making them.
  int CompareWhole(uint32_t A, uint32_t B, int Field) const noexcept {
    const bool nullA = IsNull(A, Field), nullB = IsNull(B, Field);
    if (nullA || nullB)
      return nullB - nullA;
    const int64_t a = WholeAt(A, Field), b = WholeAt(B, Field);
    return (a > b) - (a < b);
  }
  // The value of a non-null whole-number field in Row, widened (Currency and BCD unscaled).
  int64_t Whole(uint32_t Row, int Field) const noexcept { return WholeAt(Row, Field); }
  // Answers Use(T{}), T the type a whole-number field's slots hold its values as (uint8_t,
  // int16_t, uint16_t, int32_t or int64_t), so that a pass over its rows can read them as T.
  template <class F> decltype(auto) WithWholeType(int Field, F&& Use) const {
    switch (Columns_[static_cast<size_t>(Field)].Storage) {
    case TStorage::Bool:
      return Use(uint8_t{});
    case TStorage::Int16:
      return Use(int16_t{});
    case TStorage::UInt16:
      return Use(uint16_t{});
    case TStorage::Int32:
      return Use(int32_t{});
    default:
      return Use(int64_t{});
    }
  }
  // The Null flags of a fixed-size field, 64 rows to a word, bit (Row mod 64) of word
  // (Row div 64) set when Row's value is Null; valid until the next row is added.
  const uint64_t* NullWords(int Field) const noexcept {
    return Columns_[static_cast<size_t>(Field)].Nulls.data();
  }
  // Asks the processor to fetch Row's slot of Field, which a search is about to read.
  void Prefetch(uint32_t Row, int Field) const noexcept {
    __builtin_prefetch(Columns_[static_cast<size_t>(Field)].Slots.At(Row));
  }

  // ---- writing. A write happens in two steps: Prepare* may raise and changes nothing a
  // reader sees; Commit* cannot fail.
  // The row number the next new row will take, with room made for it and for one more entry
  // in the natural order. Raises std::bad_alloc.
  uint32_t PrepareNewRow();
  // Converts Values (one per field, of its field's Variant type or Null; other kinds are
  // converted) into a staged record, its long text already in the arena. Raises what the
  // conversion raises (rtl::EConvertError), rtl::EConvertError for text of 4 GiB or more, or
  // std::bad_alloc; text staged before the failure counts as garbage. Staged text is meant to
  // be committed: a staged record that is not leaves its text as unaccounted waste.
  struct TStaged {
    std::vector<std::byte> Cells; // every field's slot bytes, in field order
    std::vector<bool> Nulls;      // per field: the value is Null
  };
  TStaged Stage(std::span<const rtl::Variant> Values);
  // Writes a staged record into Row. For a new row (from PrepareNewRow) it is then linked into
  // the natural order at NaturalPos; for an existing row the old text becomes garbage.
  void CommitNew(uint32_t Row, const TStaged& Staged, uint32_t NaturalPos) noexcept;
  void CommitUpdate(uint32_t Row, const TStaged& Staged) noexcept;
  // Removes Row, which stands at NaturalPos in the natural order, and frees its number; its
  // text slots become Null so that nothing refers to released text. Raises std::bad_alloc
  // before changing anything when the free list cannot grow.
  void Remove(uint32_t Row, uint32_t NaturalPos);
  // Removes every row.
  void Clear() noexcept;
  // Rewrites the live text into a fresh arena when garbage outweighs it. Raises
  // std::bad_alloc and then leaves the store as it was.
  void CompactIfWasteful();

  // ---- loading: records written straight into their slots, without variants, into a store
  // that has never held a row (TLoader), then made live at once (FinishLoad).
  // Makes room for Rows rows in all, so that loading that many allocates nothing more than
  // their long text. Raises std::bad_alloc; the store is unchanged then.
  void ReserveRows(uint32_t Rows);
  // The rows every column has room for: loading rows below it makes no room.
  uint32_t ReservedRows() const noexcept {
    return Columns_.empty() ? 0 : Columns_.front().Slots.Capacity();
  }
  // Puts rows [0, Rows), every one of them loaded, into the natural order in row order and
  // makes them live, in one pass. Raises std::bad_alloc when the natural order cannot hold
  // them (never after ReserveRows for as many); a store loaded into but not finished is fit
  // only to be destroyed.
  void FinishLoad(uint32_t Rows);

  // Loads records into a store that has never held a row, from row First on: Append once per
  // record, then each of its fields set once (Null, Fixed, ShortText or Text). The loader keeps
  // a pointer to each field's slot of the first row of a run of rows within one chunk, and the
  // current row's step from it, so that setting a field is a store, not a walk through the chunk
  // table, and starting a row stores nothing; a fixed-size field's Null flag is only ever set,
  // since a fresh store's are clear.
  //
  // Loaders of disjoint ranges of rows may work on different threads at once when they share
  // one TGroup and every row they load lies below ReservedRows(), so that none makes room. The
  // Null flags of fixed-size fields, 64 rows to a word, are then set by an atomic or, and long
  // text enters the arena under the group's lock.
  class TLoader {
  public:
    // What loaders working at once share.
    struct TGroup {
      std::mutex Arena; // held while long text is added
    };

    // Loads into Store from row First on. Store must never have held a row and must outlive
    // the loader, and so must Group, when given.
    explicit TLoader(TRecordStore& Store, uint32_t First = 0, TGroup* Group = nullptr);

    // Starts the next row, its fields undefined until set. Raises std::bad_alloc, or
    // rtl::Exception when the store is full; the rows before stay as they were.
    void Append() {
      if (Next_ == RunEnd_) {
        StartRun();
        Step_ = 0;
      } else {
        ++Step_;
      }
      ++Next_;
    }
    void Null(int Field) noexcept;
    // The value of a fixed-size field, as Fixed reads it back.
    template <class T> void Fixed(int Field, T Value) noexcept {
      std::memcpy(Slot(Field), &Value, sizeof(T));
    }
    // A text field's value of Size bytes, at most InlineBytes, stored as the file stores it:
    // at Stored its length as a little-endian u32, then its bytes, where 16 bytes may be read
    // in all (those after the text are ignored). On a little-endian processor that is the slot
    // itself once the bytes after the text are zeroed: one 16-byte load, a mask of 4 + Size
    // bytes of ones from KeepBytes (no branch on the length, which varies from row to row) and
    // one 16-byte store.
    void ShortText(int Field, const uint8_t* Stored, uint32_t Size) noexcept {
      using TBytes16 = uint8_t __attribute__((vector_size(16)));
      std::byte* slot = Slot(Field);
      if constexpr (std::endian::native == std::endian::little) {
        TBytes16 bytes, mask;
        std::memcpy(&bytes, Stored, sizeof bytes);
        std::memcpy(&mask, KeepBytes + (TTextSlot::InlineBytes - Size), sizeof mask);
        bytes &= mask;
        std::memcpy(slot, &bytes, sizeof bytes);
      } else {
        TTextSlot value{};
        value.Size = Size;
        std::memcpy(value.Head, Stored + 4, Size);
        std::memcpy(slot, &value, sizeof value);
      }
    }
    // A text field's value of any length below 4 GiB; long text is copied into the arena.
    // Raises std::bad_alloc.
    void Text(int Field, std::string_view Text);

  private:
    // The 4 bytes of a slot's length and its InlineBytes bytes of text as ones, then as many
    // zeros: from byte InlineBytes - N on, a mask that keeps a slot holding N bytes of text.
    static constexpr uint8_t KeepBytes[2 * sizeof(TTextSlot)] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                                 0xFF, 0xFF, 0xFF, 0xFF};

    // Points Bases_ at row Next_'s slots, making room for it, and sets where its chunk ends.
    void StartRun();
    // The current row's slot of Field: in the run, Step_ slots after the base.
    std::byte* Slot(int Field) const noexcept {
      return Bases_[static_cast<size_t>(Field)] + Step_ * Widths_[static_cast<size_t>(Field)];
    }

    TRecordStore& Store_;
    TGroup* Group_;                 // when loaders work at once
    std::vector<std::byte*> Bases_; // per field: the slot of the run's first row
    std::vector<size_t> Widths_;    // per field: bytes from one row's slot to the next
    size_t Step_ = 0;               // the current row's place in the run
    uint32_t Next_;                 // the row after the current one
    uint32_t RunEnd_;               // the first row whose slot Bases_ cannot reach
  };

  // True when some text value is longer than a slot holds, so that reading it takes the arena
  // besides its slot.
  bool HoldsLongText() const noexcept { return Arena_.UsedBytes() > 0; }

  // The position of Row in the natural order, or -1 when it is not live. Linear.
  int64_t NaturalPosition(uint32_t Row) const noexcept;

  // Heap bytes held by the records, their text and the natural order.
  size_t MemoryUsage() const noexcept;

private:
  enum class TStorage : uint8_t { Text, Bool, Int16, UInt16, Int32, Int64, Double, Decimal };
  struct TColumn {
    db::TFieldType Type;         // the field's type
    TStorage Storage;            // how its values are held
    uint8_t Scale;               // digits after the point, for decimals
    TChunkedSlots Slots;         // one slot per row
    std::vector<uint64_t> Nulls; // fixed-size storage: bit set when the row's value is Null
  };
  static TStorage StorageOf(db::TFieldType Type) noexcept;
  static uint32_t WidthOf(TStorage Storage) noexcept;
  void SetNull(TColumn& Column, uint32_t Row, bool Null) noexcept;
  // The value of a whole-number field in Row, widened.
  int64_t WholeAt(uint32_t Row, int Field) const noexcept {
    const TColumn& column = Columns_[static_cast<size_t>(Field)];
    const std::byte* p = column.Slots.At(Row);
    switch (column.Storage) {
    case TStorage::Bool:
      return Load<uint8_t>(p);
    case TStorage::Int16:
      return Load<int16_t>(p);
    case TStorage::UInt16:
      return Load<uint16_t>(p);
    case TStorage::Int32:
      return Load<int32_t>(p);
    default:
      return Load<int64_t>(p);
    }
  }
  // The text of the non-null text slot at Slot: a view into the column or the arena.
  std::string_view SlotText(const std::byte* Slot) const noexcept {
    const uint32_t size = Load<uint32_t>(Slot);
    const char* head = reinterpret_cast<const char*>(Slot) + offsetof(TTextSlot, Head);
    if (size <= TTextSlot::InlineBytes)
      return {head, size};
    return Arena_.View(Load<uint64_t>(Slot + offsetof(TTextSlot, Head) + TTextSlot::PrefixBytes),
                       size);
  }

  void ReleaseText(uint32_t Row) noexcept;
  // Writes a staged record's cells and Null flags into Row's slots.
  void WriteStaged(uint32_t Row, const TStaged& Staged) noexcept;
  void ReserveSlots(uint32_t Slots);

  std::vector<TColumn> Columns_; // one per field, in field order
  TTextArena Arena_;             // text longer than a slot holds
  std::vector<uint32_t> Order_;  // live rows in natural order
  std::vector<uint32_t> Free_;   // numbers of deleted rows, reused last freed first
  std::vector<uint64_t> Live_;   // bit set for each row number in use
  uint32_t SlotCount_ = 0;       // row numbers handed out so far
};

} // namespace cds
