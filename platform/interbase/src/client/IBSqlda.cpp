// Describing, binding and reading the engine's XSQLDA: the type mapping between the engine's
// values and rtl::Variant, and the blob reads and writes that text of any length needs.
#include "IBSqlda.h"

#include "IBHandles.h"
#include "IBStatus.h"

#include <quorvel/db/DatabaseError.h>
#include <quorvel/rtl/Exception.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ib::client {

namespace {

// One tick is 0.1 ms, so a day holds 24 * 60 * 60 * 10000 of them; noon is 432000000.
constexpr int64_t TicksPerDay = 864000000;  // the engine's TIME counts 1/10000 second
constexpr ISC_DATE SerialEpoch = 15018;     // 1899-12-30, day 0 of TDateTime, as an engine DATE
// The length is a signed short in the XSQLVAR, so a longer size would turn negative when narrowed.
// TParamSqlda::Marshal checks against this before it narrows.
constexpr int MaxTextLength = 32767;        // the most bytes an XSQLVAR's length can say
// Segment lengths are unsigned shorts (65535 at most), so this fits although it would not fit a
// signed short.
constexpr unsigned short BlobChunk = 32768; // bytes read or written per blob segment call

// The Variant-facing type of an entry as the engine described it.
TSqlType TypeOf(const XSQLVAR& Var) noexcept {
  // The low bit of sqltype only says that the entry is nullable; it is masked off because the SQL_
  // codes are even. An integer with a negative scale is a fixed-point number: 12.34 in a
  // NUMERIC(9,2) is a SQL_LONG of 1234 with sqlscale -2, hence Numeric and not Integer.
  switch (Var.sqltype & ~1) {
  case SQL_SHORT:
    return Var.sqlscale < 0 ? TSqlType::Numeric : TSqlType::SmallInt;
  case SQL_LONG:
    return Var.sqlscale < 0 ? TSqlType::Numeric : TSqlType::Integer;
  case SQL_INT64:
    return Var.sqlscale < 0 ? TSqlType::Numeric : TSqlType::BigInt;
  case SQL_FLOAT:
    return TSqlType::Float;
  case SQL_DOUBLE:
  case SQL_D_FLOAT:
    return TSqlType::Double;
  case SQL_TYPE_DATE:
    return TSqlType::Date;
  case SQL_TYPE_TIME:
    return TSqlType::Time;
  case SQL_TIMESTAMP:
    return TSqlType::Timestamp;
  case SQL_TEXT:
    return TSqlType::Char;
  case SQL_VARYING:
    return TSqlType::VarChar;
  case SQL_BLOB:
    return TSqlType::Blob;
  case SQL_BOOLEAN:
    return TSqlType::Boolean;
  case SQL_ARRAY:
    return TSqlType::Array;
  case SQL_NULL:
    return TSqlType::Null;
  default:
    return TSqlType::Unknown;
  }
}

// Bytes the value of an entry takes in a row buffer.
size_t StorageBytes(const XSQLVAR& Var) noexcept {
  switch (Var.sqltype & ~1) {
  case SQL_TEXT:
    return static_cast<size_t>(Var.sqllen);
  case SQL_VARYING:
    // For a VARYING, sqllen counts the text alone; the engine writes a two-byte length in front of
    // it. Without the extra bytes a full value would run into the next column's storage.
    return static_cast<size_t>(Var.sqllen) + sizeof(short);
  case SQL_NULL:
    return 0;
  default:
    return static_cast<size_t>(Var.sqllen);
  }
}

// The display name of a column in messages: its alias, else its own name, else its position.
std::string ColumnLabel(const TSqlVarInfo& Info, int Column) {
  if (!Info.Alias.empty())
    return Info.Alias;
  if (!Info.Name.empty())
    return Info.Name;
  // Columns are indexed from 0 but named from 1 in messages, so column 0 without a name reads
  // "#1".
  return "#" + std::to_string(Column + 1);
}

// Reads the whole blob Id into a string. Raises EIBInterBaseError naming the column on failure;
// the blob is closed on every path.
std::string ReadBlob(const TBlobContext& Blobs, ISC_QUAD Id, const std::string& Column) {
  TStatusVector status;
  TBlobHandle blob;
  if (isc_open_blob2(status.Get(), Blobs.Database, Blobs.Transaction, blob.Ref(), &Id, 0,
                     nullptr) != 0)
    RaiseStatus(status.Vector, "Cannot read the blob of column [" + Column + "]");
  std::string text;
  char chunk[BlobChunk];
  for (;;) {
    unsigned short got = 0;
    // The call answers 0 for a whole segment and isc_segment where the segment is longer than the
    // chunk; the next call then goes on with the rest of it. Both deliver got bytes, so both are
    // appended, and segment borders leave no trace in the text. Only isc_segstr_eof ends the loop.
    const ISC_STATUS result = isc_get_segment(status.Get(), blob.Ref(), &got, sizeof chunk, chunk);
    if (result == isc_segstr_eof)
      break;
    if (result != 0 && result != isc_segment)
      RaiseStatus(status.Vector, "Cannot read the blob of column [" + Column + "]");
    text.append(chunk, got);
  }
  // Closed explicitly on the successful path, so that a failure to close is raised and not lost in
  // the handle's cleanup.
  if (isc_close_blob(status.Get(), blob.Ref()) != 0)
    RaiseStatus(status.Vector, "Cannot read the blob of column [" + Column + "]");
  return text;
}

// Writes Text as a new blob and answers its id. Raises EIBInterBaseError naming the parameter on
// failure; a blob not closed is cancelled.
ISC_QUAD WriteBlob(const TBlobContext& Blobs, std::string_view Text, int Param) {
  TStatusVector status;
  TBlobHandle blob;
  ISC_QUAD id{};
  // RaiseStatus throws, so no caller of fail goes on past it.
  const auto fail = [&]() {
    RaiseStatus(status.Vector, "Cannot write the blob of parameter " + std::to_string(Param + 1));
  };
  if (isc_create_blob2(status.Get(), Blobs.Database, Blobs.Transaction, blob.Ref(), &id, 0,
                       nullptr) != 0)
    fail();
  // Text goes out in pieces of at most BlobChunk bytes: 100000 bytes make three segments of 32768
  // and one of 1696. An empty text writes no segment and still yields a blob of length 0, which is
  // not the same as Null.
  while (!Text.empty()) {
    const size_t n = Text.size() < BlobChunk ? Text.size() : BlobChunk;
    if (isc_put_segment(status.Get(), blob.Ref(), static_cast<unsigned short>(n), Text.data()) != 0)
      fail();
    Text.remove_prefix(n);
  }
  // The blob is complete only once it is closed, so its id is handed out after that and not
  // straight after creation.
  if (isc_close_blob(status.Get(), blob.Ref()) != 0)
    fail();
  return id;
}

[[noreturn]] void FailParam(int Param, std::string_view Why) {
  throw db::EDatabaseError("Parameter " + std::to_string(Param + 1) + ": " + std::string(Why));
}

} // namespace

const char* SqlTypeName(TSqlType Type) noexcept {
  switch (Type) {
  case TSqlType::Null:
    return "NULL";
  case TSqlType::SmallInt:
    return "SMALLINT";
  case TSqlType::Integer:
    return "INTEGER";
  case TSqlType::BigInt:
    return "BIGINT";
  case TSqlType::Numeric:
    return "NUMERIC";
  case TSqlType::Float:
    return "FLOAT";
  case TSqlType::Double:
    return "DOUBLE PRECISION";
  case TSqlType::Date:
    return "DATE";
  case TSqlType::Time:
    return "TIME";
  case TSqlType::Timestamp:
    return "TIMESTAMP";
  case TSqlType::Char:
    return "CHAR";
  case TSqlType::VarChar:
    return "VARCHAR";
  case TSqlType::Blob:
    return "BLOB";
  case TSqlType::Boolean:
    return "BOOLEAN";
  case TSqlType::Array:
    return "ARRAY";
  case TSqlType::Unknown:
    break;
  }
  // Reached by Unknown and by a value outside the enumeration, so the result is never a null
  // pointer. Every name is a string literal and needs no freeing.
  return "unknown type";
}

// The whole part of the result is the days since SerialEpoch, the fraction the share of the day
// gone by: DATE 15019 with TIME 432000000 gives 1 + 0.5 = 1.5. The fraction is added for days
// before the epoch too, so DATE 15017 at 18:00 is -1 + 0.75 = -0.25; DateTimeToEngine relies on
// the same reading.
rtl::TDateTime DateTimeFromEngine(ISC_DATE Date, ISC_TIME Time) noexcept {
  // Dates decode to the millisecond, rounded: on the last day the engine stores, 9999-12-31,
  // a time from 23:59:59.9995 on would round into year 10000, so it is held at 23:59:59.999.
  constexpr ISC_DATE LastDate = 2973483;                 // 9999-12-31
  constexpr ISC_TIME RoundsToMidnight = TicksPerDay - 5; // 23:59:59.9995
  if (Date >= LastDate && Time >= RoundsToMidnight)
    Time = TicksPerDay - 10; // 23:59:59.999
  // The date is widened before the subtraction so that one near the lower end of its type cannot
  // overflow.
  return static_cast<double>(static_cast<int64_t>(Date) - SerialEpoch) +
         static_cast<double>(Time) / static_cast<double>(TicksPerDay);
}

// The inverse of DateTimeFromEngine. The value is turned into whole ticks first and split into day
// and time afterwards, so a time that rounds up to midnight carries into the next day and the time
// part stays below TicksPerDay.
ISC_TIMESTAMP DateTimeToEngine(rtl::TDateTime Value) noexcept {
  // Rounded, not truncated: most ticks have no exact double, and a product just under a whole
  // number would lose a tick.
  const int64_t ticks = std::llround(Value * static_cast<double>(TicksPerDay));
  int64_t days = ticks / TicksPerDay;
  int64_t rest = ticks % TicksPerDay;
  // Division truncates toward zero, but the engine's time cannot be negative, so a day is
  // borrowed. For -0.25 the ticks are -216000000, days 0 and rest -216000000; this makes them day
  // -1 and 648000000, which is 18:00 on the engine's day 15017.
  if (rest < 0) {
    rest += TicksPerDay;
    --days;
  }
  ISC_TIMESTAMP stamp{};
  stamp.timestamp_date = static_cast<ISC_DATE>(days + SerialEpoch);
  stamp.timestamp_time = static_cast<ISC_TIME>(rest);
  return stamp;
}

// ---- TSqlda ---------------------------------------------------------------------------------

void TSqlda::TBlockDeleter::operator()(XSQLDA* Block) const noexcept {
  // The block comes from calloc in Resize, so it has to go back through free and not delete.
  std::free(Block);
}

// A block exists from construction on, so the methods that read Block_ do not test it for null.
TSqlda::TSqlda() {
  Resize(1);
}
TSqlda::~TSqlda() = default;

// Replaces the block and does not carry over its contents: the statement has to be described again
// and the derived class bound again, and pointers into the former block are dead. The old block is
// released only after the new one is allocated, so a failed allocation leaves the object as it
// was.
XSQLDA* TSqlda::Resize(int Count) {
  if (Count < 1)
    Count = 1;
  // Zeroed memory matters: sqld starts at 0 entries and each sqldata and sqlind at null until a
  // description and a Bind fill them.
  void* memory = std::calloc(1, XSQLDA_LENGTH(Count));
  if (memory == nullptr)
    throw std::bad_alloc();
  Block_.reset(static_cast<XSQLDA*>(memory));
  Block_->version = SQLDA_VERSION1;
  Block_->sqln = static_cast<ISC_SHORT>(Count);
  Infos_.clear();
  return Block_.get();
}

const TSqlVarInfo& TSqlda::Info(int Index) const {
  rtl::CheckListIndex(Index, Count(), "statement columns");
  return Infos_[static_cast<size_t>(Index)];
}

// Copies the engine's description out of the block, so it outlives the changes that
// TParamSqlda::Marshal makes there. To be called after a describe into a block with room for all
// sqld entries, since the loop trusts sqld and not sqln.
void TSqlda::ReadInfos() {
  const int count = Block_->sqld;
  // Every entry starts from defaults, so Scale and CharSetId hold nothing from an earlier
  // statement where the type does not set them below.
  Infos_.assign(static_cast<size_t>(count), TSqlVarInfo{});
  for (int i = 0; i < count; ++i) {
    const XSQLVAR& var = Block_->sqlvar[i];
    TSqlVarInfo& info = Infos_[static_cast<size_t>(i)];
    info.Name.assign(var.sqlname, static_cast<size_t>(var.sqlname_length));
    info.Alias.assign(var.aliasname, static_cast<size_t>(var.aliasname_length));
    info.Relation.assign(var.relname, static_cast<size_t>(var.relname_length));
    info.Type = TypeOf(var);
    info.Length = var.sqllen;
    info.Nullable = (var.sqltype & 1) != 0;
    info.SubType = var.sqlsubtype;
    // The engine's scale is a power of ten, negative for decimals; the sign is turned so that -2
    // becomes two decimal places.
    if (info.Type == TSqlType::Numeric)
      info.Scale = static_cast<uint8_t>(-var.sqlscale);
    // For text the subtype's low byte is the character set and its high byte the collation, hence
    // the mask. A text blob uses its subtype to say that it is text, so its character set comes in
    // sqlscale instead.
    if (info.Type == TSqlType::Char || info.Type == TSqlType::VarChar)
      info.CharSetId = static_cast<int16_t>(var.sqlsubtype & 0xff);
    if (info.Type == TSqlType::Blob && var.sqlsubtype == isc_blob_text)
      info.CharSetId = static_cast<int16_t>(var.sqlscale & 0xff);
  }
}

// ---- TColumnSqlda ---------------------------------------------------------------------------

void TColumnSqlda::Bind() {
  ReadInfos();
  const int count = Count();
  size_t words = 0;
  for (int i = 0; i < count; ++i)
    words += (StorageBytes(Block_->sqlvar[i]) + 7) / 8;
  // Both vectors get their final size before any address is taken from them; growing them later
  // would leave sqldata and sqlind dangling.
  Buffer_.assign(words, 0);
  Nulls_.assign(static_cast<size_t>(count), 0);
  size_t offset = 0;
  for (int i = 0; i < count; ++i) {
    XSQLVAR& var = Block_->sqlvar[i];
    var.sqldata = reinterpret_cast<char*>(Buffer_.data() + offset);
    var.sqlind = &Nulls_[static_cast<size_t>(i)];
    offset += (StorageBytes(var) + 7) / 8;
  }
}

// Column must be in range, as nothing checks it here, unlike in Value. The indicator counts only
// where the entry is nullable, which is why the type's low bit is tested first.
bool TColumnSqlda::IsNull(int Column) const noexcept {
  const XSQLVAR& var = Block_->sqlvar[Column];
  return (var.sqltype & 1) != 0 && *var.sqlind == -1;
}

// Converts the current row's column on each call. A blob column holds only an id in the row, so
// each call reads the blob from the engine anew and needs the transaction in Blobs still open.
rtl::Variant TColumnSqlda::Value(int Column, const TBlobContext& Blobs) const {
  rtl::CheckListIndex(Column, Count(), "statement columns");
  const XSQLVAR& var = Block_->sqlvar[Column];
  if ((var.sqltype & 1) != 0 && *var.sqlind == -1)
    return rtl::Null();
  const TSqlVarInfo& info = Infos_[static_cast<size_t>(Column)];
  const char* data = var.sqldata;
  switch (info.Type) {
  case TSqlType::SmallInt: {
    int16_t v;
    std::memcpy(&v, data, sizeof v);
    return rtl::Variant(static_cast<int32_t>(v));
  }
  case TSqlType::Integer: {
    int32_t v;
    std::memcpy(&v, data, sizeof v);
    return rtl::Variant(v);
  }
  case TSqlType::BigInt: {
    int64_t v;
    std::memcpy(&v, data, sizeof v);
    return rtl::Variant(v);
  }
  case TSqlType::Numeric: {
    int64_t unscaled = 0;
    if ((var.sqltype & ~1) == SQL_SHORT) {
      int16_t v;
      std::memcpy(&v, data, sizeof v);
      unscaled = v;
    } else if ((var.sqltype & ~1) == SQL_LONG) {
      int32_t v;
      std::memcpy(&v, data, sizeof v);
      unscaled = v;
    } else {
      std::memcpy(&unscaled, data, sizeof unscaled);
    }
    // The number is kept exact as digits and scale: 1234 with scale 2 is 12.34, with no detour
    // through a double.
    return rtl::Variant(rtl::TDecimal{unscaled, info.Scale});
  }
  case TSqlType::Float: {
    float v;
    std::memcpy(&v, data, sizeof v);
    return rtl::Variant(static_cast<double>(v));
  }
  case TSqlType::Double: {
    double v;
    std::memcpy(&v, data, sizeof v);
    return rtl::Variant(v);
  }
  case TSqlType::Date: {
    ISC_DATE v;
    std::memcpy(&v, data, sizeof v);
    return rtl::Variant::FromDateTime(DateTimeFromEngine(v, 0));
  }
  case TSqlType::Time: {
    ISC_TIME v;
    std::memcpy(&v, data, sizeof v);
    // Passing the epoch as the date makes the day part 0, so a TIME is a bare fraction of a day:
    // 18:00 gives 0.75.
    return rtl::Variant::FromDateTime(DateTimeFromEngine(SerialEpoch, v));
  }
  case TSqlType::Timestamp: {
    ISC_TIMESTAMP v;
    std::memcpy(&v, data, sizeof v);
    return rtl::Variant::FromDateTime(DateTimeFromEngine(v.timestamp_date, v.timestamp_time));
  }
  case TSqlType::Char:
    // A CHAR has no length of its own, so the full sqllen bytes are taken, the engine's padding
    // blanks included.
    return rtl::Variant(std::string_view(data, static_cast<size_t>(var.sqllen)));
  case TSqlType::VarChar: {
    uint16_t length;
    std::memcpy(&length, data, sizeof length);
    // The length comes from the engine; never read past the column's own buffer.
    if (length > var.sqllen)
      throw db::EDatabaseError("Column [" + ColumnLabel(info, Column) + "] has a value of " +
                               std::to_string(length) + " bytes in a column of " +
                               std::to_string(var.sqllen));
    return rtl::Variant(std::string_view(data + sizeof length, length));
  }
  case TSqlType::Blob: {
    ISC_QUAD id;
    std::memcpy(&id, data, sizeof id);
    return rtl::Variant(ReadBlob(Blobs, id, ColumnLabel(info, Column)));
  }
  case TSqlType::Boolean:
    return rtl::Variant(*reinterpret_cast<const FB_BOOLEAN*>(data) != FB_FALSE);
  case TSqlType::Null:
    return rtl::Null();
  case TSqlType::Array:
  case TSqlType::Unknown:
    break;
  }
  throw db::EDatabaseError("Column [" + ColumnLabel(info, Column) + "] has the type " +
                           SqlTypeName(info.Type) + ", which cannot be read");
}

// ---- TParamSqlda ----------------------------------------------------------------------------

void TParamSqlda::Bind() {
  ReadInfos();
  const size_t count = static_cast<size_t>(Count());
  Values_.assign(count, rtl::Null());
  Slots_.assign(count, TSlot{});
  DescribedTypes_.resize(count);
  DescribedSubTypes_.resize(count);
  for (size_t i = 0; i < count; ++i) {
    // Marshal overwrites sqltype and sqlsubtype with those of the value sent, so the described
    // ones are kept here; otherwise a second execution would take the last value's type for the
    // parameter's.
    DescribedTypes_[i] = static_cast<short>(Block_->sqlvar[i].sqltype & ~1);
    DescribedSubTypes_[i] = Block_->sqlvar[i].sqlsubtype;
  }
}

void TParamSqlda::SetValue(int Index, const rtl::Variant& Value) {
  rtl::CheckListIndex(Index, Count(), "statement parameters");
  // Only stored here; conversion, blob writing and their errors wait for Marshal.
  Values_[static_cast<size_t>(Index)] = Value;
}

const rtl::Variant& TParamSqlda::GetValue(int Index) const {
  rtl::CheckListIndex(Index, Count(), "statement parameters");
  return Values_[static_cast<size_t>(Index)];
}

// Points each entry at its value, to be run before each execution. The engine reads through these
// pointers, so neither Values_ nor Slots_ may change until it has executed. Blob parameters are
// written as new blobs on each call, within the transaction of Blobs.
void TParamSqlda::Marshal(const TBlobContext& Blobs) {
  const int count = Count();
  for (int i = 0; i < count; ++i) {
    const size_t at = static_cast<size_t>(i);
    const rtl::Variant& value = Values_[at];
    TSlot& slot = Slots_[at];
    XSQLVAR& var = Block_->sqlvar[i];
    const TSqlType described = Infos_[at].Type;
    var.sqlind = &slot.Null;
    var.sqldata = reinterpret_cast<char*>(&slot.Data);
    var.sqlsubtype = DescribedSubTypes_[at];
    // Cleared because a Decimal sent earlier may have left its scale: with -2 still in place, the
    // integer 5 would arrive as 0.05.
    var.sqlscale = 0;
    // Every entry goes as nullable so that the engine reads its indicator.
    const auto setType = [&](short Type, short Length) {
      var.sqltype = static_cast<ISC_SHORT>(Type | 1);
      var.sqllen = Length;
    };
    const auto setText = [&](std::string_view Text) {
      if (Text.size() > static_cast<size_t>(MaxTextLength))
        FailParam(i, "a text of " + std::to_string(Text.size()) +
                         " bytes is longer than a text parameter takes (" +
                         std::to_string(MaxTextLength) + " bytes)");
      // The text is not copied, so Text must view memory that lasts beyond this call: the stored
      // value or slot.Text, never a temporary.
      var.sqldata = const_cast<char*>(Text.data());
      setType(SQL_TEXT, static_cast<short>(Text.size()));
    };
    if (value.IsNull() || value.IsEmpty()) {
      // The engine reads no value for a Null; text types go as empty text so that the length
      // never points past the slot.
      slot.Null = -1;
      const short type = DescribedTypes_[at];
      if (type == SQL_TEXT || type == SQL_VARYING || type == SQL_NULL)
        setType(SQL_TEXT, 0);
      else
        setType(type, static_cast<short>(Infos_[at].Length));
      continue;
    }
    slot.Null = 0;
    if (value.IsArray())
      FailParam(i, "an array cannot be a parameter's value");
    switch (described) {
    case TSqlType::Blob:
      // Converted text is kept in the slot, not in a local, as WriteBlob and setText work on views
      // of it.
      slot.Text = value.AsString();
      slot.Data.Quad = WriteBlob(Blobs, slot.Text, i);
      setType(SQL_BLOB, sizeof(ISC_QUAD));
      continue;
    case TSqlType::Date:
      // The time of day is dropped here, and the day is dropped for a TIME below; both halves come
      // from the same conversion, so they agree on rounding at midnight.
      slot.Data.Date = DateTimeToEngine(value.AsDateTime()).timestamp_date;
      setType(SQL_TYPE_DATE, sizeof(ISC_DATE));
      continue;
    case TSqlType::Time:
      slot.Data.Time = DateTimeToEngine(value.AsDateTime()).timestamp_time;
      setType(SQL_TYPE_TIME, sizeof(ISC_TIME));
      continue;
    case TSqlType::Timestamp:
      slot.Data.Timestamp = DateTimeToEngine(value.AsDateTime());
      setType(SQL_TIMESTAMP, sizeof(ISC_TIMESTAMP));
      continue;
    case TSqlType::Boolean:
      slot.Data.Boolean = value.AsBoolean() ? FB_TRUE : FB_FALSE;
      setType(SQL_BOOLEAN, sizeof(FB_BOOLEAN));
      continue;
    case TSqlType::Char:
    case TSqlType::VarChar:
      if (value.VarType() == rtl::TVarType::String) {
        setText(value.StringView());
      } else {
        slot.Text = value.AsString();
        setText(slot.Text);
      }
      continue;
    default:
      break;
    }
    // Numbers, and parameters whose type the statement leaves open, go in the value's own type;
    // the engine converts them and raises its own error for a value out of range.
    switch (value.VarType()) {
    case rtl::TVarType::Boolean:
      slot.Data.Boolean = value.RawBoolean() ? FB_TRUE : FB_FALSE;
      setType(SQL_BOOLEAN, sizeof(FB_BOOLEAN));
      break;
    case rtl::TVarType::Integer:
      slot.Data.Int64 = value.RawInteger();
      setType(SQL_INT64, sizeof(int64_t));
      break;
    case rtl::TVarType::Int64:
      slot.Data.Int64 = value.RawInt64();
      setType(SQL_INT64, sizeof(int64_t));
      break;
    case rtl::TVarType::Decimal: {
      const rtl::TDecimal decimal = value.RawDecimal();
      slot.Data.Int64 = decimal.Unscaled;
      setType(SQL_INT64, sizeof(int64_t));
      // The sign turns back to the engine's way: 12.34 goes as 1234 with sqlscale -2.
      var.sqlscale = static_cast<ISC_SHORT>(-static_cast<int>(decimal.Scale));
      break;
    }
    case rtl::TVarType::Double:
      slot.Data.Double = value.RawDouble();
      setType(SQL_DOUBLE, sizeof(double));
      break;
    case rtl::TVarType::DateTime:
      slot.Data.Timestamp = DateTimeToEngine(value.AsDateTime());
      setType(SQL_TIMESTAMP, sizeof(ISC_TIMESTAMP));
      break;
    default:
      // For text the subtype names a character set, while the described one may belong to a number
      // or another type, so it must not be passed on.
      var.sqlsubtype = 0;
      if (value.VarType() == rtl::TVarType::String) {
        setText(value.StringView());
      } else {
        slot.Text = value.AsString();
        setText(slot.Text);
      }
      break;
    }
  }
}

} // namespace ib::client
