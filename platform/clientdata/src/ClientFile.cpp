// Client data set files: a checked, sectioned binary layout (FORMAT.md). The writer streams
// sections into a replacement of the target (FileAccess.h); the reader takes the whole
// file into memory, checks every section and builds a complete data set before anyone sees it.
#include "ClientFile.h"
#include "FileAccess.h"

#include "clientdata/ClientFileError.h"
#include "db/DatabaseError.h"
#include "rtl/Message.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <type_traits>
#include <unistd.h>

namespace cds {
namespace {

// Magic and the version go through TFileWriter::Raw, outside any section, so no checksum covers
// them; ReadClientFile compares them directly.
constexpr uint8_t Magic[8] = {'Q', 'V', 'C', 'D', 'S', 0x0D, 0x0A, 0x1A};
constexpr uint32_t FormatVersion = 1;
constexpr size_t RecordSectionBytes = 64 * 1024; // a records section closes once this full

// ReadClientFile accepts one 'S' section first, then zero or more 'R' sections, then one 'E' that
// ends the file. Any other kind or order is reported as damage.
constexpr uint8_t SectionStructure = 'S';
constexpr uint8_t SectionRecords = 'R';
constexpr uint8_t SectionEnd = 'E';

// The file's type codes, fixed by the format whatever the order of db::TFieldType.
struct TTypeCode {
  uint8_t Code;
  db::TFieldType Type;
};
// CodeOf and TypeOf both search this table and take the first match, so each code and each type
// may appear only once. Changing a code changes the meaning of files already written.
constexpr TTypeCode TypeCodes[] = {
    {1, db::TFieldType::ftString},     {2, db::TFieldType::ftFixedChar},
    {3, db::TFieldType::ftWideString}, {4, db::TFieldType::ftMemo},
    {5, db::TFieldType::ftSmallint},   {6, db::TFieldType::ftInteger},
    {7, db::TFieldType::ftLargeint},   {8, db::TFieldType::ftWord},
    {9, db::TFieldType::ftBoolean},    {10, db::TFieldType::ftFloat},
    {11, db::TFieldType::ftCurrency},  {12, db::TFieldType::ftBCD},
    {13, db::TFieldType::ftDate},      {14, db::TFieldType::ftTime},
    {15, db::TFieldType::ftDateTime},  {16, db::TFieldType::ftBlob},
};

// The file's option bits, likewise fixed.
struct TOptionBit {
  uint32_t Bit;
  db::TIndexOption Option;
};
constexpr TOptionBit OptionBits[] = {
    {1u << 0, db::TIndexOption::ixPrimary},       {1u << 1, db::TIndexOption::ixUnique},
    {1u << 2, db::TIndexOption::ixDescending},    {1u << 3, db::TIndexOption::ixCaseInsensitive},
    {1u << 5, db::TIndexOption::ixNonMaintained},
};
// Bits 0 to 3 and bit 5 add up to 1 + 2 + 4 + 8 + 32 = 47, or 0x2F. Keep this in step with
// OptionBits: ReadStructure refuses bits outside the mask, so 0x10 is an error.
constexpr uint32_t KnownOptionBits = 0x2F;

uint8_t CodeOf(db::TFieldType Type) noexcept {
  for (const TTypeCode& t : TypeCodes)
    if (t.Type == Type)
      return t.Code;
  // No row of the table uses code 0, so TypeOf answers false for it.
  return 0;
}

// Type is written only when the code is found; on false it keeps the caller's value.
bool TypeOf(uint8_t Code, db::TFieldType& Type) noexcept {
  for (const TTypeCode& t : TypeCodes)
    if (t.Code == Code) {
      Type = t.Type;
      return true;
    }
  return false;
}

// The check covers the kind and length as well as the payload, so a changed section header fails
// it too. The header bytes must be built exactly as TFileWriter::Section writes them.
uint32_t Checksum(uint8_t Kind, uint32_t Length, const uint8_t* Payload) noexcept {
  uint8_t header[5] = {Kind, static_cast<uint8_t>(Length), static_cast<uint8_t>(Length >> 8),
                       static_cast<uint8_t>(Length >> 16), static_cast<uint8_t>(Length >> 24)};
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, header, sizeof header);
  // zlib takes lengths as uInt; a section never exceeds 4 GiB, which uInt holds.
  crc = crc32(crc, Payload, static_cast<uInt>(Length));
  return static_cast<uint32_t>(crc);
}

// ---- writing

class TFileWriter {
public:
  // Starts the replacement of FileName.
  explicit TFileWriter(const std::string& FileName) : FileName_(FileName), File_(FileName) {}

  // WriteClientFile keeps this reference across all sections. That works because Section empties
  // the vector and never replaces it.
  std::vector<uint8_t>& Payload() noexcept { return Payload_; }

  void Raw(const void* Data, size_t Size) { File_.Write(Data, Size); }
  // Writes the payload gathered so far as a section of Kind and empties it.
  void Section(uint8_t Kind) {
    // The length field has 32 bits, so the size is tested before the cast: 4294967296 would
    // otherwise be written as 0. Records sections close near 64 KiB, so among them only one
    // enormous record can get this far.
    if (Payload_.size() > std::numeric_limits<uint32_t>::max())
      throw EClientFileError("cannot write file " + rtl::Quoted(FileName_) +
                                 ": a record needs more than 4 GiB",
                             FileName_, -1);
    const uint32_t length = static_cast<uint32_t>(Payload_.size());
    // The length goes low byte first: 300, which is 0x12C, becomes 2C 01 00 00.
    uint8_t header[5] = {Kind, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                         static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
    const uint32_t check = Checksum(Kind, length, Payload_.data());
    uint8_t trailer[4] = {static_cast<uint8_t>(check), static_cast<uint8_t>(check >> 8),
                          static_cast<uint8_t>(check >> 16), static_cast<uint8_t>(check >> 24)};
    // The framing adds 9 bytes to the payload: 5 of header before it and 4 of check after it. The
    // reader steps from section to section by the same sum.
    Raw(header, sizeof header);
    Raw(Payload_.data(), Payload_.size());
    Raw(trailer, sizeof trailer);
    Payload_.clear();
  }
  // Puts the file in place of FileName.
  void Commit() { File_.Commit(); }

private:
  // Held by reference, so the caller's string must outlive the writer.
  const std::string& FileName_;  // the file as the caller named it
  TFileReplacement File_;        // the new file until Commit
  std::vector<uint8_t> Payload_; // the section being gathered
};

// The width of T decides how many bytes are written. An expression such as a ? 1 : 0 is an int and
// would take four bytes, so such callers name T themselves.
template <class T> void Put(std::vector<uint8_t>& Out, T Value) {
  static_assert(std::is_integral_v<T>);
  using U = std::make_unsigned_t<T>;
  // Shifting the unsigned form gives negative numbers plain two's complement bytes: int16_t -2
  // becomes FE FF. Shifts also keep the file independent of the machine's byte order.
  const U bits = static_cast<U>(Value);
  for (size_t i = 0; i < sizeof(T); ++i)
    Out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

// The bit pattern is copied rather than the value converted, so the double comes back exactly,
// negative zero included.
void PutDouble(std::vector<uint8_t>& Out, double Value) {
  uint64_t bits;
  std::memcpy(&bits, &Value, sizeof bits);
  Put(Out, bits);
}

// Writes a 32-bit length and then the bytes with no terminator, so zero bytes inside the text
// survive. A text too long for that length also makes the payload too large, and Section refuses
// it before writing the section.
void PutString(std::vector<uint8_t>& Out, std::string_view Text) {
  Put(Out, static_cast<uint32_t>(Text.size()));
  Out.insert(Out.end(), Text.begin(), Text.end());
}

// The caller must have dealt with Null already, since a Null value has no bytes here. Each width
// must match the case for the same type in ReadRecords, because values carry no tag or length of
// their own except for text.
void PutValue(std::vector<uint8_t>& Out, db::TFieldType Type, const TRecordStore& Store,
              uint32_t Row, int Field) {
  using db::TFieldType;
  if (Store.IsText(Field)) {
    PutString(Out, Store.Text(Row, Field));
    return;
  }
  const rtl::Variant v = Store.Value(Row, Field);
  switch (Type) {
  case TFieldType::ftBoolean:
    Put<uint8_t>(Out, v.RawBoolean() ? 1 : 0);
    break;
  case TFieldType::ftSmallint:
    Put<int16_t>(Out, static_cast<int16_t>(v.RawInteger()));
    break;
  case TFieldType::ftWord:
    Put<uint16_t>(Out, static_cast<uint16_t>(v.RawInteger()));
    break;
  case TFieldType::ftInteger:
    Put<int32_t>(Out, v.RawInteger());
    break;
  case TFieldType::ftLargeint:
    Put<int64_t>(Out, v.RawInt64());
    break;
  // Only the unscaled integer is stored. The scale comes back from the type or the field's size,
  // so a currency value of 12.3456 is written as 123456.
  case TFieldType::ftCurrency:
  case TFieldType::ftBCD:
    Put<int64_t>(Out, v.RawDecimal().Unscaled);
    break;
  // ftFloat, ftDate, ftTime and ftDateTime come here and take 8 bytes each, which ReadRecords
  // fetches with GetDouble.
  default:
    PutDouble(Out, v.RawDouble());
    break;
  }
}

// ---- reading

class TFileReader {
public:
  TFileReader(const std::string& FileName, std::vector<uint8_t> Bytes)
      : FileName_(FileName), Bytes_(std::move(Bytes)), End_(Bytes_.size()) {}

  // Damaged reports content that breaks the format, Truncated a file that stops too early. Neither
  // returns, so callers go on after a failed test without an else.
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

  size_t Pos() const noexcept { return Pos_; }
  size_t Size() const noexcept { return Bytes_.size(); }
  // Checks neither the file's size nor the limit; callers test the range first.
  const uint8_t* At(size_t Offset) const noexcept { return Bytes_.data() + Offset; }
  // Limits reading to [Pos, End) until the next call; reads past it are damage.
  void Limit(size_t End) noexcept { End_ = End; }
  // Pos_ must not pass End_: Remaining and Need subtract the two as unsigned numbers, and a
  // negative difference would wrap to a huge one.
  void Seek(size_t Pos) noexcept { Pos_ = Pos; }
  size_t Remaining() const noexcept { return End_ - Pos_; }

  // Each reads one item of the current section; What names it for the message.
  template <class T> T Get(const std::string& What) {
    Need(sizeof(T), What);
    using U = std::make_unsigned_t<T>;
    U bits = 0;
    // Puts the bytes together low byte first, the reverse of Put: FE FF read as int16_t gives
    // 0xFFFE, which is -2.
    for (size_t i = 0; i < sizeof(T); ++i)
      bits |= static_cast<U>(static_cast<U>(Bytes_[Pos_ + i]) << (8 * i));
    Pos_ += sizeof(T);
    return static_cast<T>(bits);
  }
  double GetDouble(const std::string& What) {
    const uint64_t bits = Get<uint64_t>(What);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  // The view points into Bytes_, so it is valid only while the reader lives; callers that keep the
  // text copy it.
  std::string_view GetString(const std::string& What) {
    const size_t start = Pos_;
    const uint32_t size = Get<uint32_t>(What);
    // Comparing with what remains, rather than adding size to the position, means a huge length
    // cannot overflow the test. The error points at the length field, saved in start.
    if (Remaining() < size)
      Damaged(start, What + " of " + std::to_string(size) + " bytes runs past its section");
    const std::string_view text(reinterpret_cast<const char*>(Bytes_.data() + Pos_), size);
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

  const std::string& FileName_; // for messages
  std::vector<uint8_t> Bytes_;  // the whole file
  size_t Pos_ = 0;              // the next byte to read
  // Must stay declared after Bytes_: members are initialised in declaration order, and the
  // constructor takes this from Bytes_.size() once the bytes have been moved in.
  size_t End_;                  // the end of what may be read now
};

// Reads until read reports the end, so the size need not be known beforehand and a short read only
// means another round.
std::vector<uint8_t> ReadWholeFile(const std::string& FileName) {
  const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    CannotAccess(FileName, "open", errno);
  std::vector<uint8_t> bytes;
  uint8_t buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal interrupted the call before any data came, so it is tried again. This test must
    // come before the general one for errors.
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      // close may change errno, so the cause of the failed read is saved first.
      const int error = errno;
      ::close(fd);
      CannotAccess(FileName, "read", error);
    }
    if (n == 0)
      break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  ::close(fd);
  return bytes;
}

std::string FieldLabel(int Index, const std::string& Name) {
  return "field " + std::to_string(Index) + " " + rtl::Quoted(Name);
}

// Reads the structure section's payload into File.
void ReadStructure(TFileReader& In, TClientFile& File) {
  // Offsets are saved before each item so that a fault found after reading it still names the byte
  // where it began.
  const size_t countAt = In.Pos();
  const uint32_t fieldCount = In.Get<uint32_t>("the field count");
  // ReadClientFile takes a field count above zero as the sign that the structure has been read, so
  // an empty structure must not pass.
  if (fieldCount == 0)
    In.Damaged(countAt, "the structure has no fields");
  // The count is not used to reserve memory. One that is too large runs into the end of the
  // section, where Get or GetString reports it.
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
    // A BCD field's size becomes the scale of its values in ReadRecords, so it is bounded here
    // before any record relies on it.
    if (size < 0 || (type == db::TFieldType::ftBCD && size > rtl::TDecimal::MaxScale))
      In.Damaged(sizeAt,
                 FieldLabel(static_cast<int>(i), name) + " has size " + std::to_string(size));
    const bool required = In.GetFlag(label + "'s required flag");
    // Only Add belongs inside the try. EClientFileError is itself an EDatabaseError, so a fault
    // raised by a read in here would be caught and reported again at the wrong byte.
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
    // Unknown bits are refused rather than dropped: options of 0x11 fail, and the message names
    // 16.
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
    // The definition is compared with those before it and added only afterwards, so it never meets
    // itself.
    for (const db::TIndexDef& other : File.IndexDefs)
      if (db::SameFieldName(other.Name, def.Name))
        In.Damaged(at, "index " + rtl::Quoted(def.Name) + " is defined twice");
    File.IndexDefs.push_back(std::move(def));
  }
  const size_t choiceAt = In.Pos();
  const uint8_t choice = In.Get<uint8_t>("the choice of index");
  const std::string value(In.GetString("the chosen index"));
  // At most one of IndexName and IndexFieldNames gets set: 1 selects a defined index, 2 a field
  // list, and 0 natural order, which must come with an empty text.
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

// Reads one records section's payload into File's store; Total counts the records so far.
void ReadRecords(TFileReader& In, TClientFile& File, uint64_t& Total) {
  const db::TFieldDefs& defs = File.FieldDefs;
  TRecordStore& store = File.Data->Store;
  const int fields = defs.Count();
  // One bit per field, rounded up to whole bytes: 8 fields take 1 byte, 9 take (9 + 7) / 8 = 2.
  const size_t nullBytes = (static_cast<size_t>(fields) + 7) / 8;
  // Reused for every record. Each pass assigns every element, Null included, so nothing carries
  // over from the record before.
  std::vector<rtl::Variant> values(static_cast<size_t>(fields));
  const uint32_t count = In.Get<uint32_t>("the record count");
  for (uint32_t r = 0; r < count; ++r, ++Total) {
    const std::string label = "record " + std::to_string(Total);
    // Total has 64 bits so that it can reach this limit without wrapping; row numbers in the store
    // have 32.
    if (Total >= std::numeric_limits<uint32_t>::max())
      In.Damaged(In.Pos(), "more records than a client data set holds");
    const size_t nullsAt = In.Pos();
    if (In.Remaining() < nullBytes)
      In.Damaged(nullsAt, label + "'s Null flags run past its section");
    const uint8_t* nulls = In.At(nullsAt);
    // The spare high bits of the last byte must be zero. With 10 fields it uses 2 bits, so
    // shifting it right by 2 must leave 0; with a multiple of 8 there are no spare bits to test.
    if (fields % 8 != 0 && (nulls[nullBytes - 1] >> (fields % 8)) != 0)
      In.Damaged(nullsAt + nullBytes - 1, label + " has Null flags for fields it lacks");
    In.Seek(nullsAt + nullBytes);
    for (int f = 0; f < fields; ++f) {
      rtl::Variant& v = values[static_cast<size_t>(f)];
      // Field 10 is bit 2 of byte 1. A set bit means Null, and then the payload holds no bytes for
      // the field, so the position stays where it is.
      if ((nulls[f / 8] >> (f % 8)) & 1) {
        v = rtl::Null();
        continue;
      }
      const db::TFieldDef& def = defs.Items(f);
      const std::string what = label + " " + FieldLabel(f, def.Name);
      using db::TFieldType;
      switch (def.DataType) {
      case TFieldType::ftBoolean:
        v = rtl::Variant(In.GetFlag(what));
        break;
      case TFieldType::ftSmallint:
        v = rtl::Variant(int32_t{In.Get<int16_t>(what)});
        break;
      case TFieldType::ftWord:
        v = rtl::Variant(int32_t{In.Get<uint16_t>(what)});
        break;
      case TFieldType::ftInteger:
        v = rtl::Variant(In.Get<int32_t>(what));
        break;
      case TFieldType::ftLargeint:
        v = rtl::Variant(In.Get<int64_t>(what));
        break;
      // The file holds no scale: currency always has 4 decimals, so 123456 reads as 12.3456, while
      // BCD below takes its scale from the field's size.
      case TFieldType::ftCurrency:
        v = rtl::Variant(rtl::TDecimal{In.Get<int64_t>(what), 4});
        break;
      case TFieldType::ftBCD:
        v = rtl::Variant(rtl::TDecimal{In.Get<int64_t>(what), static_cast<uint8_t>(def.Size)});
        break;
      case TFieldType::ftFloat:
        v = rtl::Variant(In.GetDouble(what));
        break;
      case TFieldType::ftDate:
      case TFieldType::ftTime:
      case TFieldType::ftDateTime:
        v = rtl::Variant::FromDateTime(In.GetDouble(what));
        break;
      // The types not listed above are stored as a length and bytes, the form PutString writes.
      default:
        v = rtl::Variant(In.GetString(what));
        break;
      }
    }
    const uint32_t row = store.PrepareNewRow();
    // CommitNew needs the results of both calls before it, and gets the record count as it stands
    // without this record.
    const TRecordStore::TStaged staged = store.Stage(values);
    store.CommitNew(row, staged, store.RecordCount());
  }
  if (In.Remaining() != 0)
    In.Damaged(In.Pos(), std::to_string(In.Remaining()) + " unread bytes end a records section");
}

} // namespace

TClientFile ReadClientFile(const std::string& FileName) {
  TFileReader in(FileName, ReadWholeFile(FileName));
  const size_t size = in.Size();
  // Compares only the bytes that exist. A 5-byte file holding QVCDS passes and is then called
  // truncated at byte 5, while a wrong byte says it is no client data set file at all.
  for (size_t i = 0; i < sizeof Magic && i < size; ++i)
    if (*in.At(i) != Magic[i])
      in.Damaged(i, "this is not a client data set file");
  if (size < sizeof Magic + 4)
    in.Truncated(size, "the file ends inside its header");
  in.Seek(sizeof Magic);
  const uint32_t version = in.Get<uint32_t>("the format version");
  if (version != FormatVersion)
    in.Damaged(sizeof Magic, "format version " + std::to_string(version) +
                                 " is not the version this library reads (" +
                                 std::to_string(FormatVersion) + ")");

  TClientFile file;
  size_t structureAt = 0;
  uint64_t total = 0;
  // The only way out without an error is the break after the end section. A file cut off exactly
  // between two sections is therefore still noticed, as pos reaches size first.
  for (size_t pos = in.Pos();;) {
    if (pos == size)
      in.Truncated(pos, "the file ends before its end section");
    if (size - pos < 5)
      in.Truncated(size,
                   "the file ends inside the header of the section at byte " + std::to_string(pos));
    const uint8_t kind = *in.At(pos);
    // The previous section left the limit at the end of its payload, which is behind pos. It is
    // lifted before the header is read, or the unsigned distance to it would wrap.
    in.Limit(size);
    in.Seek(pos + 1);
    const uint32_t length = in.Get<uint32_t>("the section length");
    const size_t payload = pos + 5;
    // The sum is made in size_t because length may be close to the 32-bit maximum. Passing this
    // test also ensures that next cannot lie beyond the file.
    if (size - payload < size_t{length} + 4)
      in.Truncated(size, "the section at byte " + std::to_string(pos) + " announces " +
                             std::to_string(length) + " bytes, and the file ends first");
    in.Seek(payload + length);
    const uint32_t check = in.Get<uint32_t>("the section check");
    // Checked before the payload is parsed or the kind acted on, so a corrupted kind byte is
    // reported as a failed check and not as an unknown section.
    if (check != Checksum(kind, length, in.At(payload)))
      in.Damaged(pos, "the section at byte " + std::to_string(pos) + " (" + std::to_string(length) +
                          " bytes) fails its check");
    // With pos 12 and length 30, the payload starts at 17, the check at 47 and the next section at
    // 51.
    const size_t next = payload + length + 4;
    in.Seek(payload);
    in.Limit(payload + length);
    const bool haveStructure = file.FieldDefs.Count() > 0;
    if (kind == SectionStructure) {
      if (haveStructure)
        in.Damaged(pos, "a second structure section");
      structureAt = pos;
      ReadStructure(in, file);
      // The store is made from the field definitions, so this waits until they are complete;
      // ReadRecords then uses Data without testing it.
      file.Data = std::make_unique<TClientData>(file.FieldDefs);
    } else if (kind == SectionRecords || kind == SectionEnd) {
      if (!haveStructure)
        in.Damaged(pos, "records come before the structure");
      if (kind == SectionRecords) {
        ReadRecords(in, file, total);
      } else {
        const uint64_t counted = in.Get<uint64_t>("the record total");
        if (in.Remaining() != 0)
          in.Damaged(in.Pos(), "the end section is longer than its record total");
        // Catches whole records sections that are missing or doubled, which the check of each
        // single section cannot show.
        if (counted != total)
          in.Damaged(pos, "the end section counts " + std::to_string(counted) +
                              " records, the file holds " + std::to_string(total));
        if (next != size)
          in.Damaged(next, std::to_string(size - next) + " bytes follow the end section");
        // Leaves the section loop itself, since this is an if chain; inside a switch the same
        // break would not end the walk.
        break;
      }
    } else {
      in.Damaged(pos, "unknown section kind " + std::to_string(kind));
    }
    pos = next;
  }

  // Indexes are built once, after all records are in. A failure is reported at the structure
  // section because the definitions and the choice of index came from there.
  try {
    BuildIndexes(*file.Data, file.FieldDefs, file.IndexDefs, file.IndexName, file.IndexFieldNames,
                 {});
  } catch (const db::EDatabaseError& e) {
    in.Damaged(structureAt, e.Message());
  }
  return file;
}

void WriteClientFile(const std::string& FileName, const db::TFieldDefs& FieldDefs,
                     const std::vector<db::TIndexDef>& IndexDefs, const std::string& IndexName,
                     const std::string& IndexFieldNames, const TRecordStore& Store) {
  // The new content is gathered apart from the target, which is replaced only by the Commit at the
  // very end; an exception before that never reaches it.
  TFileWriter out(FileName);
  out.Raw(Magic, sizeof Magic);
  std::vector<uint8_t>& p = out.Payload();
  Put(p, FormatVersion);
  out.Raw(p.data(), p.size());
  // Raw does not empty the payload as Section does. Without this the version's four bytes would
  // also begin the structure section.
  p.clear();

  // The order and widths from here to the chosen index must match ReadStructure item by item, as
  // nothing in the file labels them.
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
  // The file has room for one choice, so IndexName wins when both are set.
  const uint8_t choice = !IndexName.empty() ? 1 : !IndexFieldNames.empty() ? 2 : 0;
  Put(p, choice);
  PutString(p, choice == 1 ? IndexName : choice == 2 ? IndexFieldNames : std::string());
  out.Section(SectionStructure);

  const int fields = FieldDefs.Count();
  const size_t nullBytes = (static_cast<size_t>(fields) + 7) / 8;
  uint32_t inSection = 0;
  auto closeRecords = [&] {
    // The count goes first: patch it into the place kept for it.
    for (size_t i = 0; i < 4; ++i)
      p[i] = static_cast<uint8_t>(inSection >> (8 * i));
    // Section empties p, and resetting inSection makes the next record reserve a new place for the
    // count.
    out.Section(SectionRecords);
    inSection = 0;
  };
  for (uint32_t row : Store.Order()) {
    // The place is reserved only once a record is about to follow, so no records section is
    // written with a count of zero.
    if (inSection == 0)
      Put<uint32_t>(p, 0);
    // Kept as an offset, not a pointer, because PutValue grows p and may move its bytes while the
    // flags are still being set.
    const size_t nullsAt = p.size();
    p.resize(p.size() + nullBytes, 0);
    for (int f = 0; f < fields; ++f) {
      if (Store.IsNull(row, f)) {
        p[nullsAt + static_cast<size_t>(f / 8)] |= static_cast<uint8_t>(1u << (f % 8));
        continue;
      }
      PutValue(p, FieldDefs.Items(f).DataType, Store, row, f);
    }
    ++inSection;
    // Tested only after a whole record, so records are never split and a section may exceed the
    // threshold: 65,000 bytes plus a record of 1,000 closes at 66,000.
    if (p.size() >= RecordSectionBytes)
      closeRecords();
  }
  // Writes the last, partly filled section. The test also matters when nothing is pending: p is
  // then empty, and patching the count would write outside it.
  if (inSection > 0)
    closeRecords();
  Put<uint64_t>(p, Store.RecordCount());
  out.Section(SectionEnd);
  // Must stay last, after the end section, so that FileName never receives a file without its
  // record total.
  out.Commit();
}

} // namespace cds
