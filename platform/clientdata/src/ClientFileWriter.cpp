// Writing client data set files (FORMAT.md): the structure section, the records straight from
// their slots in records sections laid out several at once on a crew of threads, each index's
// order after them, and the end section, streamed into a replacement of the target
// (FileAccess.h) that takes its place only when whole.
#include "ClientFile.h"
#include "ClientFormat.h"
#include "Crew.h"
#include "FileAccess.h"

#include <quorvel/clientdata/ClientFileError.h>
#include <quorvel/rtl/Message.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace cds {
namespace {

using namespace format;

constexpr size_t SaveHelpers = 3;           // threads beside the saving one
constexpr size_t SaveBatchRows = 64 * 1024; // records a save lays out at once, at most
constexpr size_t SaveBatchBytes = 4 << 20;  // and bytes of sections, about
constexpr size_t SizeBlockRows = 4096;      // records a thread counts the bytes of at once

// Raises the error of a save whose record is too large for a section of the file.
[[noreturn]] void RecordTooLarge(const std::string& FileName) {
  throw EClientFileError("cannot write file " + rtl::Quoted(FileName) +
                             ": a record needs more than 4 GiB",
                         FileName, -1);
}

class TFileWriter {
public:
  // Starts the replacement of FileName.
  explicit TFileWriter(const std::string& FileName) : FileName_(FileName), File_(FileName) {}

  std::vector<uint8_t>& Payload() noexcept { return Payload_; }

  void Raw(const void* Data, size_t Size) { File_.Write(Data, Size); }
  // Writes the payload gathered so far as a section of Kind and empties it.
  void Section(uint8_t Kind) {
    if (Payload_.size() > std::numeric_limits<uint32_t>::max())
      RecordTooLarge(FileName_);
    const uint32_t length = static_cast<uint32_t>(Payload_.size());
    uint8_t header[SectionHeaderBytes], trailer[CheckBytes];
    StoreSectionHeader(header, Kind, length);
    StoreLittle(trailer, Checksum(Kind, length, Payload_.data()));
    Raw(header, sizeof header);
    Raw(Payload_.data(), Payload_.size());
    Raw(trailer, sizeof trailer);
    Payload_.clear();
  }
  // Puts the file in place of FileName.
  void Commit() { File_.Commit(); }

private:
  const std::string& FileName_;  // the file as the caller named it
  TFileReplacement File_;        // the new file until Commit
  std::vector<uint8_t> Payload_; // the section being gathered
};

template <class T> void Put(std::vector<uint8_t>& Out, T Value) {
  const size_t at = Out.size();
  Out.resize(at + sizeof(T));
  StoreLittle(Out.data() + at, Value);
}

void PutString(std::vector<uint8_t>& Out, std::string_view Text) {
  Put(Out, static_cast<uint32_t>(Text.size()));
  Out.insert(Out.end(), Text.begin(), Text.end());
}

// Stores the non-null value of a fixed-size field of Type in Row at Out, as the type table
// says, from its slot; answers the byte after it.
uint8_t* StoreFixed(uint8_t* Out, db::TFieldType Type, const TRecordStore& Store, uint32_t Row,
                    int Field) noexcept {
  using db::TFieldType;
  switch (Type) {
  case TFieldType::ftBoolean:
    return StoreLittle<uint8_t>(Out, Store.Fixed<uint8_t>(Row, Field) != 0 ? 1 : 0);
  case TFieldType::ftSmallint:
    return StoreLittle(Out, Store.Fixed<int16_t>(Row, Field));
  case TFieldType::ftWord:
    return StoreLittle(Out, Store.Fixed<uint16_t>(Row, Field));
  case TFieldType::ftInteger:
    return StoreLittle(Out, Store.Fixed<int32_t>(Row, Field));
  case TFieldType::ftLargeint:
  case TFieldType::ftCurrency:
  case TFieldType::ftBCD:
    return StoreLittle(Out, Store.Fixed<int64_t>(Row, Field));
  default: {
    uint64_t bits;
    const double value = Store.Fixed<double>(Row, Field);
    std::memcpy(&bits, &value, sizeof bits);
    return StoreLittle(Out, bits);
  }
  }
}

// The bytes Row's record takes in a records section: its Null flags, then each non-null value.
// Types and Text give each field's type and whether it is held as text.
size_t RecordBytes(const TRecordStore& Store, uint32_t Row,
                   const std::vector<db::TFieldType>& Types,
                   const std::vector<bool>& Text) noexcept {
  const int fields = static_cast<int>(Types.size());
  size_t bytes = NullBytes(Types.size());
  for (int f = 0; f < fields; ++f)
    if (!Store.IsNull(Row, f))
      bytes += Text[static_cast<size_t>(f)] ? TextLengthBytes + Store.Text(Row, f).size()
                                            : FixedBytes(Types[static_cast<size_t>(f)]);
  return bytes;
}

// Stores Row's record at Out, RecordBytes of it, and answers the byte after it.
uint8_t* StoreRecord(uint8_t* Out, const TRecordStore& Store, uint32_t Row,
                     const std::vector<db::TFieldType>& Types,
                     const std::vector<bool>& Text) noexcept {
  const int fields = static_cast<int>(Types.size());
  const size_t nullBytes = NullBytes(Types.size());
  uint8_t* const nulls = Out;
  std::memset(nulls, 0, nullBytes);
  uint8_t* out = nulls + nullBytes;
  for (int f = 0; f < fields; ++f) {
    if (Store.IsNull(Row, f)) {
      nulls[f / 8] |= static_cast<uint8_t>(1u << (f % 8));
    } else if (Text[static_cast<size_t>(f)]) {
      const std::string_view text = Store.Text(Row, f);
      out = StoreLittle(out, static_cast<uint32_t>(text.size()));
      if (!text.empty())
        std::memcpy(out, text.data(), text.size());
      out += text.size();
    } else {
      out = StoreFixed(out, Types[static_cast<size_t>(f)], Store, Row, f);
    }
  }
  return out;
}

// Writes Store's records in natural order as records sections, each closed once it holds
// RecordSectionBytes (the writer's rule, FORMAT.md), a batch at a time: the crew counts each
// record's bytes, this thread splits the batch into sections, and the crew lays out and checks
// each section in a buffer of its own while one of its threads writes the batch before. A
// batch holds up to SaveBatchRows records and SaveBatchBytes of sections, so that its buffers
// stay small; a section not yet full at its end starts the next, its records' bytes already
// counted.
void WriteRecords(TFileWriter& Out, const std::string& FileName, const TRecordStore& Store,
                  const std::vector<db::TFieldType>& Types, const std::vector<bool>& Text,
                  TCrew& Crew) {
  const std::vector<uint32_t>& order = Store.Order();
  struct TSection {
    size_t First, Last; // its records' positions in the natural order, [First, Last)
    size_t Bytes;       // its payload's bytes
  };
  struct TBatch {
    std::vector<TSection> Sections;
    std::vector<std::vector<uint8_t>> Framed; // per section: header, payload, check
  };
  auto write = [&](TBatch& Batch) {
    for (size_t s = 0; s < Batch.Sections.size(); ++s)
      Out.Raw(Batch.Framed[s].data(), Batch.Framed[s].size());
    Batch.Sections.clear();
  };
  TBatch batches[2]; // the one being laid out, and the one before, being written meanwhile
  size_t current = 0;
  std::vector<size_t> sizes; // the bytes of the records at positions [from, from + size)
  for (size_t from = 0; from < order.size();) {
    const size_t counted = from + sizes.size();
    const size_t to = std::min(order.size(), from + SaveBatchRows);
    if (counted < to) {
      sizes.resize(to - from);
      Crew.Run((to - counted + SizeBlockRows - 1) / SizeBlockRows, [&](size_t Block, size_t) {
        const size_t last = std::min(to, counted + (Block + 1) * SizeBlockRows);
        for (size_t p = counted + Block * SizeBlockRows; p < last; ++p)
          sizes[p - from] = RecordBytes(Store, order[p], Types, Text);
      });
    }
    TBatch& batch = batches[current];
    std::vector<TSection>& sections = batch.Sections;
    size_t first = from, bytes = RecordCountBytes, batchBytes = 0, p = from;
    for (; p < to && batchBytes < SaveBatchBytes; ++p) {
      bytes += sizes[p - from];
      if (bytes >= RecordSectionBytes) {
        sections.push_back({first, p + 1, bytes});
        batchBytes += bytes;
        first = p + 1;
        bytes = RecordCountBytes;
      }
    }
    // The open section closes at the end, or where no record in the batch filled one (records
    // of no bytes): then the batch still moves on.
    if (first < p && (p == order.size() || sections.empty()))
      sections.push_back({first, p, bytes});
    for (const TSection& s : sections)
      if (s.Bytes > std::numeric_limits<uint32_t>::max())
        RecordTooLarge(FileName);
    if (batch.Framed.size() < sections.size())
      batch.Framed.resize(sections.size());
    TBatch& before = batches[1 - current];
    const size_t writing = before.Sections.empty() ? 0 : 1; // item 0 writes the batch before
    Crew.Run(writing + sections.size(), [&](size_t I, size_t) {
      if (I < writing) {
        write(before);
        return;
      }
      const TSection& s = sections[I - writing];
      const uint32_t length = static_cast<uint32_t>(s.Bytes);
      std::vector<uint8_t>& f = batch.Framed[I - writing];
      f.resize(FrameBytes + size_t{length});
      uint8_t* out = StoreSectionHeader(f.data(), SectionRecords, length);
      out = StoreLittle(out, static_cast<uint32_t>(s.Last - s.First));
      for (size_t q = s.First; q < s.Last; ++q)
        out = StoreRecord(out, Store, order[q], Types, Text);
      StoreLittle(out, Checksum(SectionRecords, length, f.data() + SectionHeaderBytes));
    });
    const size_t next = sections.back().Last;
    sizes.erase(sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(next - from));
    from = next;
    current = 1 - current;
  }
  write(batches[1 - current]);
}

// Writes Index's order as order sections: each row as its record's place in the file.
void PutOrder(TFileWriter& Out, uint32_t Number, const TClientIndex& Index,
              const std::vector<uint32_t>& PlaceOf) {
  std::vector<uint8_t>& p = Out.Payload();
  const std::vector<uint32_t>& rows = Index.Rows();
  for (size_t first = 0; first < rows.size() || first == 0; first += OrderRowsPerSection) {
    const size_t count = std::min<size_t>(OrderRowsPerSection, rows.size() - first);
    const size_t at = p.size();
    p.resize(at + OrderHeaderBytes + OrderRowBytes * count);
    uint8_t* out = StoreLittle(p.data() + at, Number);
    out = StoreLittle(out, static_cast<uint32_t>(first));
    out = StoreLittle(out, static_cast<uint32_t>(count));
    for (size_t i = first; i < first + count; ++i)
      out = StoreLittle(out, PlaceOf.empty() ? rows[i] : PlaceOf[rows[i]]);
    Out.Section(SectionOrder);
    if (rows.empty())
      break;
  }
}

} // namespace

void WriteClientFile(const std::string& FileName, const db::TFieldDefs& FieldDefs,
                     const std::vector<db::TIndexDef>& IndexDefs, const std::string& IndexName,
                     const std::string& IndexFieldNames, const TClientData& Data) {
  const TRecordStore& store = Data.Store;
  TFileWriter out(FileName);
  out.Raw(Magic, sizeof Magic);
  std::vector<uint8_t>& p = out.Payload();
  Put(p, FormatVersion);
  out.Raw(p.data(), p.size());
  p.clear();

  Put(p, static_cast<uint32_t>(FieldDefs.Count()));
  for (const db::TFieldDef& def : FieldDefs) {
    PutString(p, def.Name);
    Put(p, CodeOf(def.DataType));
    Put(p, static_cast<int32_t>(def.Size));
    Put<uint8_t>(p, def.Required ? 1 : 0);
  }
  Put(p, static_cast<uint32_t>(IndexDefs.size()));
  for (const db::TIndexDef& def : IndexDefs) {
    PutString(p, def.Name);
    PutString(p, def.Fields);
    uint32_t bits = 0;
    for (const TOptionBit& o : OptionBits)
      if (def.Options.Contains(o.Option))
        bits |= o.Bit;
    Put(p, bits);
    PutString(p, def.DescFields);
    PutString(p, def.CaseInsFields);
  }
  const uint8_t choice = !IndexName.empty() ? 1 : !IndexFieldNames.empty() ? 2 : 0;
  Put(p, choice);
  PutString(p, choice == 1 ? IndexName : choice == 2 ? IndexFieldNames : std::string());
  out.Section(SectionStructure);

  std::vector<db::TFieldType> types;
  std::vector<bool> text;
  for (int f = 0; f < FieldDefs.Count(); ++f) {
    types.push_back(FieldDefs.Items(f).DataType);
    text.push_back(store.IsText(f));
  }
  // Where each row lands in the file, when that is not its own number.
  std::vector<uint32_t> placeOf;
  const std::vector<uint32_t>& order = store.Order();
  bool inPlace = store.SlotCount() == order.size();
  for (size_t i = 0; inPlace && i < order.size(); ++i)
    inPlace = order[i] == i;
  if (!inPlace) {
    placeOf.resize(store.SlotCount());
    for (uint32_t place = 0; place < order.size(); ++place)
      placeOf[order[place]] = place;
  }
  TCrew crew(SaveHelpers);
  WriteRecords(out, FileName, store, types, text, crew);

  // The orders of the built indexes of the definitions written, and of the field list's.
  // An index whose definition was changed in the list after it was built is left out: a
  // reader builds it from the definition.
  for (uint32_t i = 0; i < IndexDefs.size(); ++i)
    if (const TClientIndex* index = Data.FindIndex(IndexDefs[i].Name);
        index != nullptr && Describes(*index, FieldDefs, IndexDefs[i]))
      PutOrder(out, i, *index, placeOf);
  if (Data.FieldList && choice == 2 &&
      Describes(*Data.FieldList, FieldDefs, db::TIndexDef{{}, IndexFieldNames, {}, {}, {}}))
    PutOrder(out, FieldListIndex, *Data.FieldList, placeOf);

  Put<uint64_t>(p, store.RecordCount());
  out.Section(SectionEnd);
  out.Commit();
}

} // namespace cds
