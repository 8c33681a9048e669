// The record store: columns of slots, the text arena and the natural order.
#include "RecordStore.h"

#include <quorvel/db/Compare.h>
#include <quorvel/rtl/Exception.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <limits>

namespace cds {
namespace {

// Add halves this for an empty arena and then doubles it, so the first block has 4096 bytes, the
// next 8192, and so on up to LargestArenaBlock.
constexpr uint32_t FirstArenaBlock = 4096;      // bytes of the first text block
constexpr uint32_t LargestArenaBlock = 1 << 20; // blocks double up to this size
constexpr size_t CompactAfterGarbage = 1 << 20; // garbage below this is never worth a rewrite

// Copies bytes instead of assigning through a cast pointer, because P need not be aligned for T:
// in a staged record, an eight-byte cell that follows a Boolean starts at an odd offset.
template <class T> void StoreAt(std::byte* P, T Value) noexcept {
  std::memcpy(P, &Value, sizeof(T));
}

} // namespace

// Changes only the capacity, so that the push_back or insert that follows cannot raise. A full
// vector of 800 rows gets room for 800 + 100 + 64 = 964, and an empty one for 64.
void ReserveOneMore(std::vector<uint32_t>& Rows) {
  if (Rows.size() < Rows.capacity())
    return;
  Rows.reserve(Rows.size() + Rows.size() / 8 + 64);
}

// ---- TChunkedSlots

void TChunkedSlots::Reserve(uint32_t Slots) {
  // Existing slots keep their numbers and contents, but chunk 0 may move to a larger array while
  // it is below ChunkSlots, so pointers from At must be fetched again after a call that grows.
  if (Slots <= Capacity_)
    return;
  // Room in the tables first, so that a failure leaves the slots as they were.
  const size_t whole = Slots > ChunkSlots ? (size_t{Slots} - 1) / ChunkSlots + 1 : 1;
  // At least doubles the table, so that reserving slot by slot does not reallocate it for each new
  // chunk.
  if (whole > Chunks_.capacity())
    Chunks_.reserve(std::max(whole, Chunks_.capacity() * 2));
  // One call adds at most two arrays, the first chunk and one for all later chunks. With room for
  // both made here, no push_back below can raise after an array has been allocated.
  if (Allocated_.size() + 2 > Allocated_.capacity())
    Allocated_.reserve(Allocated_.size() * 2 + 2);
  // For 40000 slots in an empty store, whole is 3: this branch allocates chunk 0 with 16384 slots,
  // and the code after it adds 2 chunks in one array, for a capacity of 49152. For 65 slots when
  // 64 exist, the chunk doubles to 128 and the function ends there.
  if (Capacity_ < ChunkSlots) {
    // The first chunk grows by doubling, copying its few slots, until it is whole.
    const uint32_t grown = std::min(ChunkSlots, std::max({Slots, Capacity_ * 2, uint32_t{64}}));
    TLargeArray<std::byte> chunk = MakeLargeArray<std::byte>(size_t{grown} * Width_);
    if (Capacity_ > 0)
      std::memcpy(chunk.get(), Chunks_[0], size_t{Capacity_} * Width_);
    if (Chunks_.empty()) {
      Chunks_.push_back(chunk.get());
      Allocated_.push_back(std::move(chunk));
    } else {
      // Must run before Capacity_ changes: it takes off exactly what was added for the old array,
      // rounding included.
      Bytes_ -= LargeArrayBytes(size_t{Capacity_} * Width_);
      Chunks_[0] = chunk.get();
      // The assignment frees the old array, so its slots must have been copied and Chunks_[0]
      // pointed at the new one by now.
      Allocated_[0] = std::move(chunk);
    }
    Bytes_ += LargeArrayBytes(size_t{grown} * Width_);
    Capacity_ = grown;
  }
  if (Slots <= Capacity_)
    return;
  // Chunk 0 is whole whenever this point is reached, since otherwise Slots would fit in it.
  // Capacity_ is therefore a multiple of ChunkSlots here, as At's division of a slot number into
  // chunk and offset needs.
  const size_t added = whole - Chunks_.size();
  const size_t chunkBytes = size_t{ChunkSlots} * Width_;
  TLargeArray<std::byte> chunks = MakeLargeArray<std::byte>(added * chunkBytes);
  for (size_t i = 0; i < added; ++i)
    Chunks_.push_back(chunks.get() + i * chunkBytes);
  Allocated_.push_back(std::move(chunks));
  Bytes_ += LargeArrayBytes(added * chunkBytes);
  Capacity_ += static_cast<uint32_t>(added) * ChunkSlots;
}

// Bytes_ already holds the arrays' rounded sizes, so only the two tables are added. The sizeof
// operands are not evaluated, which makes this valid for empty tables too.
size_t TChunkedSlots::AllocatedBytes() const noexcept {
  return Bytes_ + Chunks_.capacity() * sizeof(Chunks_[0]) +
         Allocated_.capacity() * sizeof(Allocated_[0]);
}

// ---- TTextArena

uint64_t TTextArena::Add(std::string_view Text) {
  // The size is kept in 32 bits, so callers must pass text below 4 GiB.
  const uint32_t size = static_cast<uint32_t>(Text.size());
  // A text never spans two blocks, since View answers one contiguous range. When it does not fit,
  // the rest of the last block stays unused and is counted neither as used nor as garbage.
  if (Blocks_.empty() || Blocks_.back().Capacity - Blocks_.back().Used < size) {
    const uint32_t last = Blocks_.empty() ? FirstArenaBlock / 2 : Blocks_.back().Capacity;
    // After a block of 4096 bytes, a text of 10000 bytes gets a block of exactly 10000, because
    // doubling gives only 8192.
    const uint32_t capacity = std::max(size, std::min(LargestArenaBlock, last * 2));
    // Room in the table comes first and the block's bytes next. If either allocation fails, no
    // block has been added and the counters are unchanged.
    if (Blocks_.size() == Blocks_.capacity())
      Blocks_.reserve(Blocks_.size() + Blocks_.size() / 2 + 4);
    Blocks_.push_back(TBlock{std::make_unique<char[]>(capacity), capacity, 0});
  }
  TBlock& block = Blocks_.back();
  std::memcpy(block.Data.get() + block.Used, Text.data(), size);
  // The block's index goes in the upper 32 bits and the offset in the lower 32, as View splits
  // them: offset 100 in the second block gives 4294967396. The index stays valid when Blocks_
  // reallocates, and the characters themselves do not move.
  const uint64_t ref = (uint64_t{Blocks_.size() - 1} << 32) | block.Used;
  block.Used += size;
  Used_ += size;
  return ref;
}

size_t TTextArena::AllocatedBytes() const noexcept {
  size_t bytes = Blocks_.capacity() * sizeof(TBlock);
  for (const TBlock& block : Blocks_)
    bytes += block.Capacity;
  return bytes;
}

// ---- TRecordStore

TRecordStore::TStorage TRecordStore::StorageOf(db::TFieldType Type) noexcept {
  using db::TFieldType;
  // A field type without a case here is held as text: Stage then converts its values with AsString
  // and Value answers strings.
  switch (Type) {
  case TFieldType::ftBoolean:
    return TStorage::Bool;
  case TFieldType::ftSmallint:
    return TStorage::Int16;
  case TFieldType::ftWord:
    return TStorage::UInt16;
  case TFieldType::ftInteger:
    return TStorage::Int32;
  case TFieldType::ftLargeint:
    return TStorage::Int64;
  case TFieldType::ftFloat:
  case TFieldType::ftDate:
  case TFieldType::ftTime:
  case TFieldType::ftDateTime:
    return TStorage::Double;
  case TFieldType::ftCurrency:
  case TFieldType::ftBCD:
    return TStorage::Decimal;
  default:
    return TStorage::Text;
  }
}

// The staged record, the loader's steps and the chunk sizes all depend on these widths, so each
// must equal the size of the type that is stored and loaded for that storage. The default covers
// Int64, Double and Decimal.
uint32_t TRecordStore::WidthOf(TStorage Storage) noexcept {
  switch (Storage) {
  case TStorage::Text:
    return sizeof(TTextSlot);
  case TStorage::Bool:
    return 1;
  case TStorage::Int16:
  case TStorage::UInt16:
    return 2;
  case TStorage::Int32:
    return 4;
  default:
    return 8;
  }
}

TRecordStore::TRecordStore(const db::TFieldDefs& Defs) {
  Columns_.reserve(static_cast<size_t>(Defs.Count()));
  for (const db::TFieldDef& def : Defs) {
    const TStorage storage = StorageOf(def.DataType);
    // A decimal column has one scale for all its rows, so only the unscaled number is stored per
    // row. Currency uses 4 digits and BCD takes its count from the field's Size.
    const uint8_t scale = def.DataType == db::TFieldType::ftCurrency ? 4
                          : def.DataType == db::TFieldType::ftBCD ? static_cast<uint8_t>(def.Size)
                                                                  : 0;
    Columns_.push_back(TColumn{def.DataType, storage, scale, TChunkedSlots(WidthOf(storage)), {}});
  }
}

TRecordStore::~TRecordStore() = default;

db::TFieldType TRecordStore::FieldType(int Field) const noexcept {
  return Columns_[static_cast<size_t>(Field)].Type;
}

rtl::Variant TRecordStore::Value(uint32_t Row, int Field) const {
  const TColumn& column = Columns_[static_cast<size_t>(Field)];
  // Null has to be tested first: the slot of a Null fixed-size value holds zero, which would
  // otherwise read as a real 0, False or date.
  if (IsNull(Row, Field))
    return rtl::Null();
  const std::byte* p = column.Slots.At(Row);
  switch (column.Storage) {
  case TStorage::Text:
    return rtl::Variant(SlotText(p));
  case TStorage::Bool:
    return rtl::Variant(Load<uint8_t>(p) != 0);
  case TStorage::Int16:
    return rtl::Variant(int32_t{Load<int16_t>(p)});
  case TStorage::UInt16:
    return rtl::Variant(int32_t{Load<uint16_t>(p)});
  case TStorage::Int32:
    return rtl::Variant(Load<int32_t>(p));
  case TStorage::Int64:
    return rtl::Variant(Load<int64_t>(p));
  case TStorage::Decimal:
    // The column's scale is put back here: a stored 12345 at scale 4 is 1.2345.
    return rtl::Variant(rtl::TDecimal{Load<int64_t>(p), column.Scale});
  case TStorage::Double:
    if (column.Type == db::TFieldType::ftFloat)
      return rtl::Variant(Load<double>(p));
    return rtl::Variant::FromDateTime(Load<double>(p));
  }
  return rtl::Null();
}

void TRecordStore::SetNull(TColumn& Column, uint32_t Row, bool Null) noexcept {
  // Row 70 is bit 6 of word 1. The other 63 rows of the word keep their flags.
  uint64_t& word = Column.Nulls[Row >> 6];
  const uint64_t bit = uint64_t{1} << (Row & 63);
  word = Null ? (word | bit) : (word & ~bit);
}

void TRecordStore::ReserveSlots(uint32_t Slots) {
  for (TColumn& column : Columns_) {
    column.Slots.Reserve(Slots);
    // Text columns get no flag words, since a Null text is marked in its slot's Size. New words
    // are zero, which the loader relies on: it sets Null flags but never clears them.
    if (column.Storage != TStorage::Text)
      column.Nulls.resize((size_t{column.Slots.Capacity()} + 63) / 64, 0);
  }
  // Every column holds as many slots as the first.
  const size_t capacity = Columns_.empty() ? Slots : Columns_.front().Slots.Capacity();
  Live_.resize((capacity + 63) / 64 + 1, 0);
}

void TRecordStore::ReserveRows(uint32_t Rows) {
  if (Rows > Order_.capacity())
    Order_.reserve(Rows);
  // Slots are made in whole chunks past the first, so the flag words must cover more than Rows.
  // For 20000 rows the columns hold 32768 slots, which take 512 words, and this reserves 569, so
  // the resize in ReserveSlots need not allocate.
  for (TColumn& column : Columns_)
    if (column.Storage != TStorage::Text)
      column.Nulls.reserve((size_t{Rows} + TChunkedSlots::ChunkSlots + 63) / 64);
  Live_.reserve((size_t{Rows} + TChunkedSlots::ChunkSlots + 63) / 64 + 1);
  ReserveSlots(Rows);
}

// ---- loading

TRecordStore::TLoader::TLoader(TRecordStore& Store, uint32_t First, TGroup* Group)
    : Store_(Store), Group_(Group), Bases_(Store.Columns_.size(), nullptr), Next_(First),
      RunEnd_(First) {
  // Next_ and RunEnd_ start equal, so the first Append calls StartRun, which fills Bases_. Until
  // then the bases are null and no field may be set.
  Widths_.reserve(Store.Columns_.size());
  for (const TColumn& column : Store.Columns_)
    Widths_.push_back(WidthOf(column.Storage));
}

void TRecordStore::TLoader::StartRun() {
  // Refusing the largest number here keeps Next_ + 1 from wrapping to 0, both below and in Append.
  if (Next_ == std::numeric_limits<uint32_t>::max())
    throw rtl::Exception("a client data set holds at most 4294967295 records");
  if (Store_.Columns_.empty())
    return;
  TChunkedSlots& first = Store_.Columns_.front().Slots;
  // Skipped when the row's slots already exist. Loaders on several threads depend on this, because
  // ReserveSlots changes tables that all of them read.
  if (Next_ >= first.Capacity())
    Store_.ReserveSlots(Next_ + 1);
  // Computed in 64 bits, because the end of the last possible chunk is 2^32. For row 20000 it is
  // 32768, but a first chunk that has grown to only 64 slots ends the run at 64.
  const uint64_t chunkEnd =
      (uint64_t{Next_} / TChunkedSlots::ChunkSlots + 1) * TChunkedSlots::ChunkSlots;
  RunEnd_ = static_cast<uint32_t>(std::min<uint64_t>(chunkEnd, first.Capacity()));
  // All bases are fetched anew, since the slots of chunk 0 may just have moved. Append sets Step_
  // back to 0 afterwards, so that it counts from this row.
  for (size_t i = 0; i < Bases_.size(); ++i)
    Bases_[i] = Store_.Columns_[i].Slots.At(Next_);
}

void TRecordStore::TLoader::Null(int Field) noexcept {
  TColumn& column = Store_.Columns_[static_cast<size_t>(Field)];
  std::byte* slot = Slot(Field);
  if (column.Storage == TStorage::Text) {
    // Only Size is written, so the slot's Head stays undefined and must not be read for a Null.
    StoreAt<uint32_t>(slot, TTextSlot::NullSize);
    return;
  }
  std::memset(slot, 0, Widths_[static_cast<size_t>(Field)]);
  // Append has already moved Next_ past the current row.
  const uint32_t row = Next_ - 1;
  uint64_t& word = column.Nulls[row >> 6];
  const uint64_t bit = uint64_t{1} << (row & 63);
  if (Group_ != nullptr) // the loader of the neighbouring rows may set a flag of this word
    std::atomic_ref<uint64_t>(word).fetch_or(bit, std::memory_order_relaxed);
  else
    word |= bit;
}

void TRecordStore::TLoader::Text(int Field, std::string_view Text) {
  // Zeroed first because CompareTextSlot compares the whole of Head: bytes left over after a short
  // text would change its order.
  TTextSlot slot{};
  slot.Size = static_cast<uint32_t>(Text.size());
  if (slot.Size <= TTextSlot::InlineBytes) {
    std::memcpy(slot.Head, Text.data(), Text.size());
  } else {
    std::memcpy(slot.Head, Text.data(), TTextSlot::PrefixBytes);
    uint64_t ref;
    if (Group_ != nullptr) {
      // Add may start a block and changes the shared counters, so only one loader may be in it at
      // a time. Short text does not touch the arena and needs no lock.
      const std::lock_guard lock(Group_->Arena);
      ref = Store_.Arena_.Add(Text);
    } else {
      ref = Store_.Arena_.Add(Text);
    }
    // The reference follows the 4-byte prefix, at byte 8 of the slot, where SlotText looks for it.
    StoreAt(reinterpret_cast<std::byte*>(slot.Head) + TTextSlot::PrefixBytes, ref);
  }
  StoreAt(Slot(Field), slot);
}

void TRecordStore::FinishLoad(uint32_t Rows) {
  // The one step for a store with columns that can fail, so it comes before any row is made live.
  Order_.resize(Rows);
  for (uint32_t row = 0; row < Rows; ++row)
    Order_[row] = row;
  if (Live_.size() < (size_t{Rows} + 63) / 64)
    Live_.resize((size_t{Rows} + 63) / 64, 0); // no columns: no slots reserved them
  // For 130 rows, two words are filled with ones and the third gets (1 << 2) - 1 = 3. With 128
  // rows there is no partial word to write.
  std::fill(Live_.begin(), Live_.begin() + Rows / 64, ~uint64_t{0});
  if (Rows % 64 != 0)
    Live_[Rows / 64] = (uint64_t{1} << (Rows % 64)) - 1;
  SlotCount_ = Rows;
}

uint32_t TRecordStore::PrepareNewRow() {
  ReserveOneMore(Order_);
  // The number is only looked at, not taken: Free_ and SlotCount_ change in CommitNew. A call that
  // is not followed by a commit therefore costs nothing, and the next call answers the same
  // number. A freed row already has its slots.
  if (!Free_.empty())
    return Free_.back();
  if (SlotCount_ == std::numeric_limits<uint32_t>::max())
    throw rtl::Exception("a client data set holds at most 4294967295 records");
  ReserveSlots(SlotCount_ + 1);
  return SlotCount_;
}

// Values must hold at least one entry per column. The result refers to the present arena, so it
// must be committed before CompactIfWasteful or Clear runs: both replace the arena, and compaction
// follows only the slots of live rows.
TRecordStore::TStaged TRecordStore::Stage(std::span<const rtl::Variant> Values) {
  TStaged staged;
  size_t bytes = 0;
  for (const TColumn& column : Columns_)
    bytes += WidthOf(column.Storage);
  // Cells are packed without padding. A Boolean, an Integer and a text take 1 + 4 + 16 = 21 bytes
  // and start at 0, 1 and 5, and WriteStaged steps through them by the same widths.
  staged.Cells.resize(bytes);
  staged.Nulls.resize(Columns_.size());
  std::byte* p = staged.Cells.data();
  size_t stagedText = 0; // arena bytes added so far, released if a later field fails
  try {
    for (size_t i = 0; i < Columns_.size(); ++i) {
      const TColumn& column = Columns_[i];
      const rtl::Variant& v = Values[i];
      const bool null = v.IsNull() || v.IsEmpty();
      staged.Nulls[i] = null;
      switch (column.Storage) {
      case TStorage::Text: {
        TTextSlot slot{};
        if (null) {
          slot.Size = TTextSlot::NullSize;
        } else {
          // Declared outside the branch below because view may point into it until the text has
          // been copied.
          std::string converted; // a value of another kind, as text
          std::string_view view;
          if (v.VarType() == rtl::TVarType::String) {
            view = v.StringView();
          } else {
            converted = v.AsString();
            view = converted;
          }
          // A length equal to NullSize would read back as Null, and a longer one would be cut by
          // the 32-bit Size.
          if (view.size() >= TTextSlot::NullSize)
            throw rtl::EConvertError("a text value of " + std::to_string(view.size()) +
                                     " bytes is longer than a client data set holds");
          slot.Size = static_cast<uint32_t>(view.size());
          if (slot.Size <= TTextSlot::InlineBytes) {
            std::memcpy(slot.Head, view.data(), view.size());
          } else {
            std::memcpy(slot.Head, view.data(), TTextSlot::PrefixBytes);
            StoreAt(reinterpret_cast<std::byte*>(slot.Head) + TTextSlot::PrefixBytes,
                    Arena_.Add(view));
            // Counted only after Add has returned, so that a failed Add does not release bytes
            // that were never handed out.
            stagedText += slot.Size;
          }
        }
        StoreAt(p, slot);
        break;
      }
      case TStorage::Bool:
        StoreAt<uint8_t>(p, null ? 0 : v.AsBoolean());
        break;
      case TStorage::Int16:
        StoreAt<int16_t>(p, null ? 0 : static_cast<int16_t>(v.AsInteger()));
        break;
      case TStorage::UInt16:
        StoreAt<uint16_t>(p, null ? 0 : static_cast<uint16_t>(v.AsInteger()));
        break;
      case TStorage::Int32:
        StoreAt<int32_t>(p, null ? 0 : v.AsInteger());
        break;
      case TStorage::Int64:
        StoreAt<int64_t>(p, null ? 0 : v.AsInt64());
        break;
      case TStorage::Double:
        StoreAt<double>(p, null ? 0 : v.AsDouble());
        break;
      case TStorage::Decimal:
        // Brought to the column's scale so that CompareWhole can compare bare integers: at scale
        // 4, 1.5 is held as 15000.
        StoreAt<int64_t>(p, null ? 0 : v.AsDecimal().Rescaled(column.Scale).Unscaled);
        break;
      }
      p += WidthOf(column.Storage);
    }
  } catch (...) {
    Arena_.Release(stagedText);
    throw;
  }
  return staged;
}

void TRecordStore::ReleaseText(uint32_t Row) noexcept {
  for (const TColumn& column : Columns_)
    if (column.Storage == TStorage::Text) {
      const uint32_t size = Load<uint32_t>(column.Slots.At(Row));
      // NullSize is itself greater than InlineBytes, so without the first test each Null would add
      // almost 4 GiB to the garbage count.
      if (size != TTextSlot::NullSize && size > TTextSlot::InlineBytes)
        Arena_.Release(size);
    }
}

void TRecordStore::WriteStaged(uint32_t Row, const TStaged& Staged) noexcept {
  const std::byte* p = Staged.Cells.data();
  for (size_t i = 0; i < Columns_.size(); ++i) {
    TColumn& column = Columns_[i];
    const uint32_t width = WidthOf(column.Storage);
    std::memcpy(column.Slots.At(Row), p, width);
    // Written for non-null values as well, because a reused row may still carry the flag of the
    // record that had the number before.
    if (column.Storage != TStorage::Text)
      SetNull(column, Row, Staged.Nulls[i]);
    p += width;
  }
}

void TRecordStore::CommitUpdate(uint32_t Row, const TStaged& Staged) noexcept {
  // Must come before WriteStaged, which overwrites the sizes that ReleaseText reads.
  ReleaseText(Row);
  WriteStaged(Row, Staged);
}

void TRecordStore::CommitNew(uint32_t Row, const TStaged& Staged, uint32_t NaturalPos) noexcept {
  // Tells a reused number from a new one, as PrepareNewRow chose it. No other row may be committed
  // or removed between the two calls, or the number would no longer match.
  if (!Free_.empty() && Free_.back() == Row)
    Free_.pop_back();
  else
    SlotCount_ = Row + 1;
  Live_[Row >> 6] |= uint64_t{1} << (Row & 63);
  WriteStaged(Row, Staged);                        // a fresh row has no text of its own to release
  Order_.insert(Order_.begin() + NaturalPos, Row); // capacity made by PrepareNewRow
}

void TRecordStore::Remove(uint32_t Row, uint32_t NaturalPos) {
  // The only step that can raise; it also makes the push_back at the end certain to succeed.
  ReserveOneMore(Free_);
  ReleaseText(Row);
  for (TColumn& column : Columns_)
    if (column.Storage == TStorage::Text)
      StoreAt<uint32_t>(column.Slots.At(Row), TTextSlot::NullSize);
  Live_[Row >> 6] &= ~(uint64_t{1} << (Row & 63));
  // NaturalPos is taken on trust: if it were not Row's position, another live row would leave the
  // order while Row stayed in it.
  Order_.erase(Order_.begin() + NaturalPos);
  Free_.push_back(Row);
}

// Columns keep their slots and their old contents, Null flags included. Rows added later through
// CommitNew overwrite both, but a TLoader would meet stale flags, which is why it needs a store
// that has never held a row.
void TRecordStore::Clear() noexcept {
  Arena_ = TTextArena();
  Order_.clear();
  Free_.clear();
  std::fill(Live_.begin(), Live_.end(), 0);
  SlotCount_ = 0;
}

void TRecordStore::CompactIfWasteful() {
  const size_t garbage = Arena_.GarbageBytes();
  // With 3 MiB handed out, 1 MiB of garbage is left alone, since 2 MiB are live, while 2 MiB of
  // garbage leads to a rewrite.
  if (garbage < CompactAfterGarbage || garbage < Arena_.UsedBytes() - garbage)
    return;
  // Copy every live long text into a new arena, remembering the new references; only when
  // all are copied do the slots change.
  TTextArena fresh;
  struct TMove {
    std::byte* Slot; // the slot whose reference changes
    uint64_t Ref;    // the reference in the new arena
  };
  std::vector<TMove> moves;
  for (TColumn& column : Columns_) {
    if (column.Storage != TStorage::Text)
      continue;
    // Only rows in the natural order are visited, as the slots of free rows hold no text worth
    // keeping.
    for (uint32_t row : Order_) {
      std::byte* p = column.Slots.At(row);
      const uint32_t size = Load<uint32_t>(p);
      if (size != TTextSlot::NullSize && size > TTextSlot::InlineBytes)
        moves.push_back({p, fresh.Add(SlotText(p))});
    }
  }
  // Nothing from here on can fail. The slots' sizes and prefixes stay valid, so only the 8-byte
  // references change, and the old arena is dropped after the last of them. Views obtained from
  // Text for long values end here.
  for (const TMove& move : moves)
    StoreAt(move.Slot + offsetof(TTextSlot, Head) + TTextSlot::PrefixBytes, move.Ref);
  Arena_ = std::move(fresh);
}

int64_t TRecordStore::NaturalPosition(uint32_t Row) const noexcept {
  const auto it = std::find(Order_.begin(), Order_.end(), Row);
  return it == Order_.end() ? -1 : it - Order_.begin();
}

size_t TRecordStore::MemoryUsage() const noexcept {
  // Counts capacities rather than sizes, so memory kept after Clear or reserved ahead of a load is
  // included.
  size_t bytes = sizeof(*this) + Columns_.capacity() * sizeof(TColumn) + Arena_.AllocatedBytes() +
                 Order_.capacity() * sizeof(uint32_t) + Free_.capacity() * sizeof(uint32_t) +
                 Live_.capacity() * sizeof(uint64_t);
  for (const TColumn& column : Columns_)
    bytes += column.Slots.AllocatedBytes() + column.Nulls.capacity() * sizeof(uint64_t);
  return bytes;
}

} // namespace cds
