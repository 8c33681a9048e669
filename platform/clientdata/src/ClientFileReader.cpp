// Reading client data set files (FORMAT.md): a section walker takes the file's sections in
// order and checks every one, stages each record straight into its column slots (records
// sections several at once, on a crew of threads, each reading its own), trusts a stored index
// order only once it has checked it against the records, and builds a complete data set before
// anyone sees it.
#include "ClientFile.h"
#include "ClientFormat.h"
#include "Crew.h"
#include "FileAccess.h"

#include <quorvel/clientdata/ClientFileError.h>
#include <quorvel/db/DatabaseError.h>
#include <quorvel/rtl/Message.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace cds {
namespace {

using namespace format;

constexpr size_t ReadBufferBytes = 1 << 20; // the reader's buffer, unless a section is larger
constexpr size_t LoadHelpers = 3; // threads beside the loading one for records and order checks
constexpr uint32_t PendingSectionBytes = 1 << 20; // records sections read on the crew, at most
constexpr size_t PendingSections = 1024;          // records sections the crew takes at once

// The file, read forward through one buffer: a section is made readable whole (Window), then
// read by the Get functions within the limits Limit sets. Positions are the file's offsets.
class TFileReader {
public:
  explicit TFileReader(const std::string& FileName) : FileName_(FileName) {
    File_ = OpenRegularFile(FileName, Size_);
    End_ = Size_;
  }
  ~TFileReader() { ::close(File_); }
  TFileReader(const TFileReader&) = delete;
  TFileReader& operator=(const TFileReader&) = delete;

  [[noreturn]] void Damaged(size_t Offset, const std::string& What) const {
    throw EClientFileError("file " + rtl::Quoted(FileName_) + " is damaged at byte " +
                               std::to_string(Offset) + ": " + What,
                           FileName_, static_cast<int64_t>(Offset));
  }
  [[noreturn]] void Truncated(size_t Offset, const std::string& What) const {
    throw EClientFileError("file " + rtl::Quoted(FileName_) + " is truncated at byte " +
                               std::to_string(Offset) + ": " + What,
                           FileName_, static_cast<int64_t>(Offset));
  }

  size_t Size() const noexcept { return Size_; }
  // Makes the file's bytes [Offset, Offset + Length), which lie inside the file, readable
  // through At. Offset never goes back before an earlier window's start.
  void Window(size_t Offset, size_t Length) {
    if (Holds(Offset, Length))
      return;
    // Keep what is buffered from Offset on, then read to fill the buffer.
    const size_t kept = Offset < Start_ + Fill_ ? Start_ + Fill_ - Offset : 0;
    // No more room than the rest of the file takes: a small file gets a small buffer.
    const size_t capacity = std::max(std::min(ReadBufferBytes, Size_ - Offset), Length);
    if (capacity > Capacity_) {
      auto grown = std::make_unique_for_overwrite<uint8_t[]>(capacity);
      if (kept > 0)
        std::memcpy(grown.get(), Buffer_.get() + (Offset - Start_), kept);
      Buffer_ = std::move(grown);
      Capacity_ = capacity;
    } else if (kept > 0) {
      std::memmove(Buffer_.get(), Buffer_.get() + (Offset - Start_), kept);
    }
    Start_ = Offset;
    Fill_ = kept;
    const size_t want = std::min(Capacity_, Size_ - Start_);
    ReadAt(Start_ + Fill_, Buffer_.get() + Fill_, want - Fill_);
    Fill_ = want;
  }
  // Reads the file's bytes [Offset, Offset + Bytes), which lie inside the file, into Out,
  // without moving the window; may run on several threads at once.
  void ReadAt(size_t Offset, uint8_t* Out, size_t Bytes) const {
    for (size_t got = 0; got < Bytes;) {
      const ssize_t n = ::pread(File_, Out + got, Bytes - got, static_cast<off_t>(Offset + got));
      if (n < 0 && errno == EINTR)
        continue;
      if (n < 0)
        CannotAccess(FileName_, "read", errno);
      if (n == 0)
        Truncated(Offset + got, "the file became shorter while it was read");
      got += static_cast<size_t>(n);
    }
  }
  // Reads Bytes bytes at Offset aside, without moving the window; false when they cannot be.
  bool ReadAside(size_t Offset, uint8_t* Out, size_t Bytes) const noexcept {
    return ::pread(File_, Out, Bytes, static_cast<off_t>(Offset)) == static_cast<ssize_t>(Bytes);
  }

  // True when the file's bytes [Offset, Offset + Length) are readable without moving the
  // window.
  bool Holds(size_t Offset, size_t Length) const noexcept {
    return Offset >= Start_ && Offset - Start_ <= Fill_ && Length <= Fill_ - (Offset - Start_);
  }
  size_t Pos() const noexcept { return Pos_; }
  const uint8_t* At(size_t Offset) const noexcept { return Buffer_.get() + (Offset - Start_); }
  // Limits reading to [Pos, End) until the next call; reads past it are damage.
  void Limit(size_t End) noexcept { End_ = End; }
  void Seek(size_t Pos) noexcept { Pos_ = Pos; }
  size_t Remaining() const noexcept { return End_ - Pos_; }
  size_t End() const noexcept { return End_; }

  // Each reads one item of the current section; What names it for the message.
  template <class T> T Get(const std::string& What) {
    Need(sizeof(T), What);
    const T value = format::LoadLittle<T>(At(Pos_));
    Pos_ += sizeof(T);
    return value;
  }
  std::string_view GetString(const std::string& What) {
    const size_t start = Pos_;
    const uint32_t size = Get<uint32_t>(What);
    if (Remaining() < size)
      Damaged(start, What + " of " + std::to_string(size) + " bytes runs past its section");
    const std::string_view text(reinterpret_cast<const char*>(At(Pos_)), size);
    Pos_ += size;
    return text;
  }
  bool GetFlag(const std::string& What) {
    const size_t start = Pos_;
    const uint8_t value = Get<uint8_t>(What);
    if (value > 1)
      Damaged(start, What + " is " + std::to_string(value) + ", not 0 or 1");
    return value == 1;
  }

private:
  void Need(size_t Bytes, const std::string& What) const {
    if (End_ - Pos_ < Bytes)
      Damaged(Pos_, What + " runs past its section");
  }

  const std::string& FileName_;       // for messages
  int File_ = -1;                     // open for reading
  size_t Size_ = 0;                   // the file's size when opened
  std::unique_ptr<uint8_t[]> Buffer_; // file bytes [Start_, Start_ + Fill_)
  size_t Capacity_ = 0;               // bytes Buffer_ holds
  size_t Start_ = 0;                  // the file offset of Buffer_[0]
  size_t Fill_ = 0;                   // bytes buffered
  size_t Pos_ = 0;                    // the next byte to read
  size_t End_ = 0;                    // the end of what may be read now
};

std::string FieldLabel(int Index, const std::string& Name) {
  return "field " + std::to_string(Index) + " " + rtl::Quoted(Name);
}
// Reads the structure section's payload into File.
void ReadStructure(TFileReader& In, TClientFile& File) {
  const size_t countAt = In.Pos();
  const uint32_t fieldCount = In.Get<uint32_t>("the field count");
  if (fieldCount == 0)
    In.Damaged(countAt, "the structure has no fields");
  for (uint32_t i = 0; i < fieldCount; ++i) {
    const size_t at = In.Pos();
    const std::string label = "field " + std::to_string(i);
    const std::string name(In.GetString(label + "'s name"));
    const size_t typeAt = In.Pos();
    const uint8_t code = In.Get<uint8_t>(label + "'s type");
    db::TFieldType type{};
    if (!TypeOf(code, type))
      In.Damaged(typeAt, FieldLabel(static_cast<int>(i), name) + " has unknown type code " +
                             std::to_string(code));
    const size_t sizeAt = In.Pos();
    const int32_t size = In.Get<int32_t>(label + "'s size");
    if (size < 0 || (type == db::TFieldType::ftBCD && size > rtl::TDecimal::MaxScale))
      In.Damaged(sizeAt,
                 FieldLabel(static_cast<int>(i), name) + " has size " + std::to_string(size));
    const bool required = In.GetFlag(label + "'s required flag");
    try {
      File.FieldDefs.Add(name, type, size, required);
    } catch (const db::EDatabaseError& e) {
      In.Damaged(at, e.Message());
    }
  }
  const uint32_t indexCount = In.Get<uint32_t>("the index count");
  for (uint32_t i = 0; i < indexCount; ++i) {
    const size_t at = In.Pos();
    const std::string label = "index " + std::to_string(i);
    db::TIndexDef def;
    def.Name = In.GetString(label + "'s name");
    def.Fields = In.GetString(label + "'s fields");
    const size_t optionsAt = In.Pos();
    const uint32_t bits = In.Get<uint32_t>(label + "'s options");
    if ((bits & ~KnownOptionBits) != 0)
      In.Damaged(optionsAt, "index " + rtl::Quoted(def.Name) + " has unknown option bits " +
                                std::to_string(bits & ~KnownOptionBits));
    for (const TOptionBit& o : OptionBits)
      if (bits & o.Bit)
        def.Options.Include(o.Option);
    def.DescFields = In.GetString(label + "'s descending fields");
    def.CaseInsFields = In.GetString(label + "'s case-insensitive fields");
    if (def.Name.empty())
      In.Damaged(at, label + " has no name");
    for (const db::TIndexDef& other : File.IndexDefs)
      if (db::SameFieldName(other.Name, def.Name))
        In.Damaged(at, "index " + rtl::Quoted(def.Name) + " is defined twice");
    File.IndexDefs.push_back(std::move(def));
  }
  const size_t choiceAt = In.Pos();
  const uint8_t choice = In.Get<uint8_t>("the choice of index");
  const std::string value(In.GetString("the chosen index"));
  switch (choice) {
  case 0:
    if (!value.empty())
      In.Damaged(choiceAt, "natural order names an index " + rtl::Quoted(value));
    break;
  case 1:
    File.IndexName = value;
    break;
  case 2:
    File.IndexFieldNames = value;
    break;
  default:
    In.Damaged(choiceAt, "unknown choice of index " + std::to_string(choice));
  }
  if (In.Remaining() != 0)
    In.Damaged(In.Pos(), std::to_string(In.Remaining()) + " unread bytes end the structure");
}

// Raises the fault of the section of Kind at At, whose Length bytes of payload are at Payload,
// followed by its check, when they fail it.
void CheckSection(const TFileReader& In, size_t At, uint8_t Kind, uint32_t Length,
                  const uint8_t* Payload) {
  if (LoadLittle<uint32_t>(Payload + Length) != Checksum(Kind, Length, Payload))
    In.Damaged(At, "the section at byte " + std::to_string(At) + " (" + std::to_string(Length) +
                       " bytes) fails its check");
}

// Reads the file's bytes [Start, End), a checked records section's payload, from Payload
// through Loader into File's store, and answers how many records they hold; the first of them
// is record number First of the file. Values go straight into their slots; the message of a
// fault is made only when one is found. Touches nothing of In but its name, so that sections
// can be read on several threads at once.
uint32_t ReadRecords(const TFileReader& In, const uint8_t* Payload, size_t Start, size_t End,
                     const TClientFile& File, uint64_t First, TRecordStore::TLoader& Loader) {
  const db::TFieldDefs& defs = File.FieldDefs;
  const int fields = defs.Count();
  const size_t nullBytes = NullBytes(static_cast<size_t>(fields));
  if (End - Start < RecordCountBytes)
    In.Damaged(Start, "the record count runs past its section");
  const uint32_t count = LoadLittle<uint32_t>(Payload);
  std::vector<db::TFieldType> types(static_cast<size_t>(fields));
  for (int f = 0; f < fields; ++f)
    types[static_cast<size_t>(f)] = defs.Items(f).DataType;
  const size_t start = Start + RecordCountBytes;
  const uint8_t* base = Payload + RecordCountBytes; // the bytes from start on
  const size_t end = End;
  size_t pos = start;
  uint64_t record = First; // the file's number of the record being read
  auto label = [&](int Field) {
    std::string text = "record " + std::to_string(record);
    if (Field >= 0)
      text += " " + FieldLabel(Field, defs.Items(Field).Name);
    return text;
  };
  auto runsPast = [&](size_t At, int Field) {
    In.Damaged(At, label(Field) + " runs past its section");
  };
  for (uint32_t r = 0; r < count; ++r, ++record) {
    if (record >= std::numeric_limits<uint32_t>::max())
      In.Damaged(pos, "more records than a client data set holds");
    if (end - pos < nullBytes)
      In.Damaged(pos, label(-1) + "'s Null flags run past its section");
    const uint8_t* nulls = base + (pos - start);
    if (fields % 8 != 0 && (nulls[nullBytes - 1] >> (fields % 8)) != 0)
      In.Damaged(pos + nullBytes - 1, label(-1) + " has Null flags for fields it lacks");
    pos += nullBytes;
    Loader.Append();
    for (int f = 0; f < fields; ++f) {
      if ((nulls[f / 8] >> (f % 8)) & 1) {
        Loader.Null(f);
        continue;
      }
      const uint8_t* p = base + (pos - start);
      const size_t left = end - pos;
      using db::TFieldType;
      switch (types[static_cast<size_t>(f)]) {
      case TFieldType::ftBoolean:
        if (left < 1)
          runsPast(pos, f);
        if (*p > 1)
          In.Damaged(pos, label(f) + " is " + std::to_string(*p) + ", not 0 or 1");
        Loader.Fixed<uint8_t>(f, *p);
        pos += 1;
        break;
      case TFieldType::ftSmallint:
        if (left < 2)
          runsPast(pos, f);
        Loader.Fixed(f, LoadLittle<int16_t>(p));
        pos += 2;
        break;
      case TFieldType::ftWord:
        if (left < 2)
          runsPast(pos, f);
        Loader.Fixed(f, LoadLittle<uint16_t>(p));
        pos += 2;
        break;
      case TFieldType::ftInteger:
        if (left < 4)
          runsPast(pos, f);
        Loader.Fixed(f, LoadLittle<int32_t>(p));
        pos += 4;
        break;
      case TFieldType::ftLargeint:
      case TFieldType::ftCurrency:
      case TFieldType::ftBCD:
        if (left < 8)
          runsPast(pos, f);
        Loader.Fixed(f, LoadLittle<int64_t>(p));
        pos += 8;
        break;
      case TFieldType::ftFloat:
      case TFieldType::ftDate:
      case TFieldType::ftTime:
      case TFieldType::ftDateTime: {
        if (left < 8)
          runsPast(pos, f);
        const uint64_t bits = LoadLittle<uint64_t>(p);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        // A date-time that is no number at all, which no field takes and nothing can show.
        if (types[static_cast<size_t>(f)] != TFieldType::ftFloat && !std::isfinite(value))
          In.Damaged(pos, label(f) + " is not a finite date-time");
        Loader.Fixed(f, value);
        pos += 8;
        break;
      }
      default: {
        if (left < TextLengthBytes)
          runsPast(pos, f);
        const uint32_t size = LoadLittle<uint32_t>(p);
        if (left - TextLengthBytes < size)
          In.Damaged(pos,
                     label(f) + " of " + std::to_string(size) + " bytes runs past its section");
        if (size <= TTextSlot::InlineBytes && left - TextLengthBytes >= TTextSlot::InlineBytes)
          Loader.ShortText(f, p, size);
        else
          Loader.Text(f,
                      std::string_view(reinterpret_cast<const char*>(p + TextLengthBytes), size));
        pos += TextLengthBytes + size;
        break;
      }
      }
    }
  }
  if (pos != end)
    In.Damaged(pos, std::to_string(end - pos) + " unread bytes end a records section");
  return count;
}

// An index order read from order sections.
struct TStoredOrder {
  uint32_t Index;             // the definition's number, or FieldListIndex
  size_t At;                  // the first of its sections
  std::vector<uint32_t> Rows; // the records' places, in key order
};

// Reads one order section's payload; the records are all read (Total of them).
void ReadOrder(TFileReader& In, size_t SectionAt, const TClientFile& File, uint64_t Total,
               std::vector<TStoredOrder>& Orders) {
  const size_t indexAt = In.Pos();
  const uint32_t index = In.Get<uint32_t>("the order's index");
  const uint32_t first = In.Get<uint32_t>("the order's first row");
  const uint32_t count = In.Get<uint32_t>("the order's row count");
  if (index == FieldListIndex ? File.IndexFieldNames.empty() : index >= File.IndexDefs.size())
    In.Damaged(indexAt, "an order for index number " + std::to_string(index) +
                            ", which the structure does not define");
  if (In.Remaining() != size_t{count} * OrderRowBytes)
    In.Damaged(In.Pos(), "an order section of " + std::to_string(count) + " rows holds " +
                             std::to_string(In.Remaining()) + " bytes of rows");
  TStoredOrder* order = Orders.empty() ? nullptr : &Orders.back();
  if (first == 0) {
    for (const TStoredOrder& o : Orders)
      if (o.Index == index)
        In.Damaged(SectionAt, "a second order for index number " + std::to_string(index));
    Orders.push_back({index, SectionAt, {}});
    order = &Orders.back();
    order->Rows.reserve(static_cast<size_t>(Total));
  } else if (order == nullptr || order->Index != index || order->Rows.size() != first) {
    In.Damaged(SectionAt, "an order section for index number " + std::to_string(index) +
                              " does not continue the one before it");
  }
  if (order->Rows.size() + count > Total)
    In.Damaged(SectionAt, "the order of index number " + std::to_string(index) +
                              " holds more rows than the file's " + std::to_string(Total) +
                              " records");
  const uint8_t* p = In.At(In.Pos());
  const size_t at = order->Rows.size();
  order->Rows.resize(at + count); // within the room reserved for Total rows
  uint32_t* rows = order->Rows.data() + at;
  for (uint32_t i = 0; i < count; ++i)
    rows[i] = LoadLittle<uint32_t>(p + OrderRowBytes * size_t{i});
  In.Seek(In.Pos() + size_t{count} * OrderRowBytes);
}

// A records section left pending, to be read and checked on the load's crew together with the
// others pending.
struct TPendingRecords {
  size_t At;       // the section's offset
  uint32_t Length; // its payload's bytes
  uint64_t First;  // the file's number of its first record
};

// The record total the end section at the end of the file gives, when that section is whole
// and checked: a hint for making room, which the end section itself confirms later. Bounded by
// what a file of this size can hold.
uint32_t TotalHint(const TFileReader& In, size_t NullBytes) {
  constexpr size_t endBytes = FrameBytes + EndPayloadBytes;
  uint8_t end[endBytes];
  if (In.Size() < endBytes)
    return 0;
  if (In.Holds(In.Size() - endBytes, endBytes))
    std::memcpy(end, In.At(In.Size() - endBytes), endBytes);
  else if (!In.ReadAside(In.Size() - endBytes, end, endBytes))
    return 0;
  const uint8_t* payload = end + SectionHeaderBytes;
  if (end[0] != SectionEnd || LoadLittle<uint32_t>(end + 1) != EndPayloadBytes ||
      LoadLittle<uint32_t>(payload + EndPayloadBytes) !=
          Checksum(SectionEnd, EndPayloadBytes, payload))
    return 0;
  const uint64_t total = LoadLittle<uint64_t>(payload);
  const uint64_t most = In.Size() / std::max<size_t>(NullBytes, 1);
  return static_cast<uint32_t>(std::min<uint64_t>({total, most, UINT32_MAX - 1}));
}

const char* AdoptionFault(TClientIndex::TAdoption Result) noexcept {
  switch (Result) {
  case TClientIndex::TAdoption::NotAPermutation:
    return "does not hold every record exactly once";
  case TClientIndex::TAdoption::OutOfOrder:
    return "is not the order of its keys";
  case TClientIndex::TAdoption::Repeats:
    return "repeats a key of the unique index";
  case TClientIndex::TAdoption::Adopted:
    break;
  }
  return "";
}

// Walks a file's sections in order, from the first after the header to the end section: each
// is made readable whole and checked before its payload is read. A records section of modest
// size whose rows have room is deferred instead, a batch of them at a time, to be read,
// checked and loaded on the crew, each thread reading its sections into a buffer of its own
// (those the window holds are read there), so that the file's bytes are copied where they are
// used. A batch is read before any other section, and raises the first fault by position: as
// if the sections were read one by one.
class TSectionWalker {
public:
  TSectionWalker(TFileReader& In, TClientFile& File, uint32_t Version, TCrew& Crew)
      : In_(In), File_(File), Version_(Version), Crew_(Crew) {}

  // Reads the sections from Pos to the end section, which closes the file.
  void Walk(size_t Pos) {
    for (;;) {
      if (Defer(Pos))
        continue;
      ReadDeferred(); // any other section is read after the records before it
      if (!Read(Pos))
        return;
    }
  }

  // The stored orders read, and where the structure section began.
  std::vector<TStoredOrder>& Orders() noexcept { return Orders_; }
  size_t StructureAt() const noexcept { return StructureAt_; }

private:
  // Defers the records section at Pos, and moves Pos past it, when it may be read on the crew.
  // Its header and count are taken before the section is checked: a header that is not the
  // section's own fails the check, on the crew, and is only ever used within the file and for
  // rows that have room.
  bool Defer(size_t& Pos) {
    const size_t size = In_.Size();
    if (!File_.Data || !Orders_.empty() || size - Pos < FrameBytes)
      return false;
    uint8_t head[SectionHeaderBytes + RecordCountBytes] = {};
    if (In_.Holds(Pos, sizeof head))
      std::memcpy(head, In_.At(Pos), sizeof head);
    else if (!In_.ReadAside(Pos, head, sizeof head))
      head[0] = 0; // read by Read, where the failure is named
    const uint32_t length = LoadLittle<uint32_t>(head + 1);
    const uint32_t count = LoadLittle<uint32_t>(head + SectionHeaderBytes);
    const size_t nullBytes = NullBytes(static_cast<size_t>(File_.FieldDefs.Count()));
    if (head[0] != SectionRecords || length < RecordCountBytes || length > PendingSectionBytes ||
        size - Pos - FrameBytes < length || count > (length - RecordCountBytes) / nullBytes ||
        Total_ + count > File_.Data->Store.ReservedRows())
      return false;
    Pending_.push_back({Pos, length, Total_});
    Total_ += count;
    Pos += FrameBytes + size_t{length};
    if (Pending_.size() == PendingSections)
      ReadDeferred();
    return true;
  }

  // Reads, checks and loads the deferred records sections on the crew.
  void ReadDeferred() {
    const std::vector<TPendingRecords> batch = std::move(Pending_);
    Pending_.clear();
    // A batch of one runs on this thread alone, without asking how many the crew has.
    Buffers_.resize(std::max(Buffers_.size(), batch.size() > 1 ? Crew_.Threads() : 1));
    Crew_.Run(batch.size(), [&](size_t I, size_t Thread) {
      const TPendingRecords& s = batch[I];
      const size_t bytes = FrameBytes + size_t{s.Length};
      const uint8_t* section;
      if (In_.Holds(s.At, bytes)) {
        section = In_.At(s.At);
      } else {
        std::vector<uint8_t>& buffer = Buffers_[Thread];
        buffer.resize(std::max(buffer.size(), bytes));
        In_.ReadAt(s.At, buffer.data(), bytes);
        section = buffer.data();
      }
      const uint8_t* payload = section + SectionHeaderBytes;
      const size_t payloadAt = s.At + SectionHeaderBytes;
      CheckSection(In_, s.At, SectionRecords, s.Length, payload);
      TRecordStore::TLoader loader(File_.Data->Store, static_cast<uint32_t>(s.First), &Group_);
      ReadRecords(In_, payload, payloadAt, payloadAt + s.Length, File_, s.First, loader);
    });
  }

  // Reads the section at Pos, checked whole, and moves Pos past it; false after the end
  // section.
  bool Read(size_t& Pos) {
    TFileReader& in = In_;
    const size_t size = in.Size();
    const size_t pos = Pos;
    if (pos == size)
      in.Truncated(pos, "the file ends before its end section");
    if (size - pos < SectionHeaderBytes)
      in.Truncated(size,
                   "the file ends inside the header of the section at byte " + std::to_string(pos));
    in.Window(pos, SectionHeaderBytes);
    const uint8_t kind = *in.At(pos);
    const uint32_t length = LoadLittle<uint32_t>(in.At(pos + 1));
    const size_t payload = pos + SectionHeaderBytes;
    if (size - payload < size_t{length} + CheckBytes)
      in.Truncated(size, "the section at byte " + std::to_string(pos) + " announces " +
                             std::to_string(length) + " bytes, and the file ends first");
    in.Window(pos, FrameBytes + size_t{length});
    const size_t next = payload + length + CheckBytes;
    CheckSection(in, pos, kind, length, in.At(payload));
    in.Seek(payload);
    in.Limit(payload + length);
    const bool haveStructure = File_.FieldDefs.Count() > 0;
    if (kind == SectionStructure) {
      if (haveStructure)
        in.Damaged(pos, "a second structure section");
      StructureAt_ = pos;
      ReadStructure(in, File_);
      File_.Data = std::make_unique<TClientData>(File_.FieldDefs);
      File_.Data->Store.ReserveRows(
          TotalHint(in, NullBytes(static_cast<size_t>(File_.FieldDefs.Count()))));
    } else if (kind == SectionRecords || kind == SectionEnd ||
               (kind == SectionOrder && Version_ >= 2)) {
      if (!haveStructure)
        in.Damaged(pos, "records come before the structure");
      if (kind == SectionRecords) {
        if (!Orders_.empty())
          in.Damaged(pos, "records come after an index order");
        TRecordStore::TLoader loader(File_.Data->Store, static_cast<uint32_t>(Total_));
        Total_ += ReadRecords(in, in.At(payload), payload, payload + length, File_, Total_, loader);
      } else if (kind == SectionOrder) {
        ReadOrder(in, pos, File_, Total_, Orders_);
      } else {
        ReadEnd(pos, next);
        return false;
      }
    } else {
      in.Damaged(pos, "unknown section kind " + std::to_string(kind));
    }
    Pos = next;
    return true;
  }

  // Reads the end section at Pos, whose next byte would be at Next, and closes the load.
  void ReadEnd(size_t Pos, size_t Next) {
    TFileReader& in = In_;
    const uint64_t counted = in.Get<uint64_t>("the record total");
    if (in.Remaining() != 0)
      in.Damaged(in.Pos(), "the end section is longer than its record total");
    if (counted != Total_)
      in.Damaged(Pos, "the end section counts " + std::to_string(counted) +
                          " records, the file holds " + std::to_string(Total_));
    if (Next != in.Size())
      in.Damaged(Next, std::to_string(in.Size() - Next) + " bytes follow the end section");
    for (const TStoredOrder& o : Orders_)
      if (o.Rows.size() != Total_)
        in.Damaged(o.At, "the order of index number " + std::to_string(o.Index) + " holds " +
                             std::to_string(o.Rows.size()) + " of " + std::to_string(Total_) +
                             " records");
    File_.Data->Store.FinishLoad(static_cast<uint32_t>(Total_));
  }

  TFileReader& In_;
  TClientFile& File_;
  const uint32_t Version_;
  TCrew& Crew_;
  std::vector<TStoredOrder> Orders_;
  std::vector<TPendingRecords> Pending_;      // deferred records sections, in file order
  std::vector<std::vector<uint8_t>> Buffers_; // per crew thread, for sections read aside;
                                              // as many as the batches so far have used
  TRecordStore::TLoader::TGroup Group_;       // the loaders of the deferred sections
  uint64_t Total_ = 0;                        // records read or deferred so far
  size_t StructureAt_ = 0;                    // where the structure section began
};

} // namespace

TClientFile ReadClientFile(const std::string& FileName) {
  TFileReader in(FileName);
  const size_t size = in.Size();
  in.Window(0, std::min<size_t>(size, HeaderBytes));
  for (size_t i = 0; i < sizeof Magic && i < size; ++i)
    if (*in.At(i) != Magic[i])
      in.Damaged(i, "this is not a client data set file");
  if (size < HeaderBytes)
    in.Truncated(size, "the file ends inside its header");
  in.Seek(sizeof Magic);
  const uint32_t version = in.Get<uint32_t>("the format version");
  if (version < OldestVersion || version > FormatVersion)
    in.Damaged(sizeof Magic, "format version " + std::to_string(version) +
                                 " is not a version this library reads (" +
                                 std::to_string(OldestVersion) + " to " +
                                 std::to_string(FormatVersion) + ")");

  TClientFile file;
  TCrew crew(LoadHelpers);
  TSectionWalker walker(in, file, version, crew);
  walker.Walk(in.Pos());
  std::vector<TStoredOrder>& orders = walker.Orders();
  const size_t structureAt = walker.StructureAt();

  // Stored orders are taken once checked; every other index is built.
  std::vector<std::unique_ptr<TClientIndex>> built(file.IndexDefs.size());
  std::unique_ptr<TClientIndex> fieldList;
  try {
    for (TStoredOrder& o : orders) {
      const bool list = o.Index == FieldListIndex;
      const db::TIndexDef def =
          list ? db::TIndexDef{{}, file.IndexFieldNames, {}, {}, {}} : file.IndexDefs[o.Index];
      std::unique_ptr<TClientIndex> index = MakeIndex(file.FieldDefs, def, {});
      const TClientIndex::TAdoption result =
          index->Adopt(file.Data->Store, std::move(o.Rows), crew);
      if (result != TClientIndex::TAdoption::Adopted)
        in.Damaged(o.At, "the stored order of " +
                             (list ? "the index on fields " + rtl::Quoted(def.Fields)
                                   : "index " + rtl::Quoted(def.Name)) +
                             " " + AdoptionFault(result));
      (list ? fieldList : built[o.Index]) = std::move(index);
    }
    BuildIndexes(*file.Data, file.FieldDefs, file.IndexDefs, file.IndexName, file.IndexFieldNames,
                 {}, std::move(built), std::move(fieldList));
  } catch (const EClientFileError&) {
    throw;
  } catch (const db::EDatabaseError& e) {
    in.Damaged(structureAt, e.Message());
  }
  return file;
}

} // namespace cds
