// Client data set files: a round trip of every field type and Null with the index definitions
// and choice, and a table of damaged and truncated files, each refused with the byte where it
// broke while the data set keeps what it had. Damaged files are built here byte by byte from
// the layout in platform/clientdata/FORMAT.md.
#include "ClientTestSupport.h"
#include <quorvel/rtl/ScopeGuard.h>

#include <gtest/gtest.h>

#include <zlib.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

using cdstest::AppendRecord;
using cdstest::Column;
using cdstest::TTempFolder;
using db::TFieldType;
using db::TIndexOption;
using rtl::Null;
using rtl::Variant;
using Bytes = std::vector<uint8_t>;

Bytes ReadFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& Path, const Bytes& Data) {
  std::ofstream out(Path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(Data.data()), static_cast<std::streamsize>(Data.size()));
}

TEST(ClientFile, EveryFieldTypeAndNullRoundTrips) {
  TTempFolder folder;
  cds::TClientDataSet set(nullptr);
  struct TDef {
    const char* Name;
    TFieldType Type;
    int Size;
  };
  const TDef defs[] = {{"Str", TFieldType::ftString, 30},     {"Fixed", TFieldType::ftFixedChar, 4},
                       {"Wide", TFieldType::ftWideString, 0}, {"Memo", TFieldType::ftMemo, 0},
                       {"Small", TFieldType::ftSmallint, 0},  {"Int", TFieldType::ftInteger, 0},
                       {"Large", TFieldType::ftLargeint, 0},  {"Word", TFieldType::ftWord, 0},
                       {"Bool", TFieldType::ftBoolean, 0},    {"Float", TFieldType::ftFloat, 0},
                       {"Money", TFieldType::ftCurrency, 0},  {"Bcd", TFieldType::ftBCD, 3},
                       {"Date", TFieldType::ftDate, 0},       {"Time", TFieldType::ftTime, 0},
                       {"Stamp", TFieldType::ftDateTime, 0},  {"Blob", TFieldType::ftBlob, 0}};
  for (const TDef& d : defs)
    set.FieldDefs().Add(d.Name, d.Type, d.Size, std::string(d.Name) == "Int");
  set.AddIndex("ByStr", "Str;Int", {TIndexOption::ixCaseInsensitive, TIndexOption::ixUnique},
               "Int");
  set.AddIndex("ByStamp", "Stamp", {TIndexOption::ixDescending}, "", "");
  set.SetIndexName("ByStr");
  set.CreateDataSet();

  const std::string blob("\0\xff\x01 binary\0", 11);
  const std::vector<std::vector<Variant>> rows = {
      {"Grüße, longer than twelve", "ab", "wide ✓", std::string(70000, 'm'), -32768,
       std::numeric_limits<int32_t>::min(), std::numeric_limits<int64_t>::max(), 65535, true,
       1.5e-300, rtl::TDecimal::Parse("-922337203685477.5807"), rtl::TDecimal::Parse("12.345"),
       rtl::Variant::FromDateTime(rtl::EncodeDateTime(2024, 2, 29)),
       rtl::Variant::FromDateTime(0.75),
       rtl::Variant::FromDateTime(rtl::EncodeDateTime(1899, 12, 30, 23, 59, 59, 999)), blob},
      {Null(), Null(), Null(), Null(), Null(), 0, Null(), Null(), Null(), Null(), Null(), Null(),
       Null(), Null(), Null(), Null()},
      {"", "", "", "", 0, 1, 0, 0, false, -0.0, 0, 0, rtl::Variant::FromDateTime(0),
       rtl::Variant::FromDateTime(0), rtl::Variant::FromDateTime(-1.5), ""}};
  for (const auto& row : rows)
    AppendRecord(set, row);
  const std::string file = folder.File("all types.cds");
  set.SaveToFile(file);

  cds::TClientDataSet loaded(nullptr);
  loaded.LoadFromFile(file);
  ASSERT_TRUE(loaded.Active());
  ASSERT_EQ(loaded.FieldCount(), static_cast<int>(std::size(defs)));
  for (int i = 0; i < loaded.FieldCount(); ++i) {
    const db::TFieldDef& a = set.FieldDefs().Items(i);
    const db::TFieldDef& b = loaded.FieldDefs().Items(i);
    EXPECT_EQ(a.Name, b.Name);
    EXPECT_EQ(a.DataType, b.DataType) << a.Name;
    EXPECT_EQ(a.Size, b.Size) << a.Name;
    EXPECT_EQ(a.Required, b.Required) << a.Name;
  }
  ASSERT_EQ(loaded.IndexDefs().Count(), 2);
  for (int i = 0; i < 2; ++i) {
    const db::TIndexDef& a = set.IndexDefs().Items(i);
    const db::TIndexDef& b = loaded.IndexDefs().Items(i);
    EXPECT_EQ(a.Name, b.Name);
    EXPECT_EQ(a.Fields, b.Fields);
    EXPECT_TRUE(a.Options == b.Options) << a.Name;
    EXPECT_EQ(a.DescFields, b.DescFields);
    EXPECT_EQ(a.CaseInsFields, b.CaseInsFields);
  }
  EXPECT_EQ(loaded.IndexName(), "ByStr");
  EXPECT_EQ(Column(loaded, "Int"), Column(set, "Int")) << "the same index order";

  loaded.SetIndexName("");
  loaded.First();
  for (const auto& row : rows) {
    ASSERT_FALSE(loaded.Eof());
    for (int i = 0; i < loaded.FieldCount(); ++i) {
      const Variant expected = loaded.Fields(i).Coerce(row[static_cast<size_t>(i)]);
      EXPECT_EQ(loaded.Fields(i).Value(), expected)
          << defs[i].Name << ": " << loaded.Fields(i).Value().ToDisplay();
    }
    loaded.Next();
  }
  EXPECT_TRUE(loaded.Eof());
}

TEST(ClientFile, ManyRecordsLoadAcrossChunksWithTheirNullsAndOrders) {
  // Records beyond the first chunks of slots (16384 rows each), Nulls scattered over fixed-size
  // and text fields, text that fits its slot and text that does not: every value comes back in
  // its own row, and the stored orders on whole numbers and on text are taken as saved.
  TTempFolder folder;
  constexpr int rows = 40000;
  cds::TClientDataSet set(nullptr);
  set.FieldDefs().Add("N", TFieldType::ftInteger);
  set.FieldDefs().Add("Name", TFieldType::ftString, 40);
  set.FieldDefs().Add("S", TFieldType::ftSmallint);
  set.CreateDataSet();
  for (int i = 0; i < rows; ++i)
    AppendRecord(set, {i % 13 == 0 ? Variant(Null()) : Variant((i * 7919) % rows),
                       i % 11 == 0 ? Variant(Null())
                                   : Variant(std::string(static_cast<size_t>(i % 20),
                                                         static_cast<char>('A' + i % 26)) +
                                             std::to_string(i)),
                       i % 5 == 0 ? Variant(Null()) : Variant(i % 30000 - 15000)});
  set.AddIndex("ByN", "N");
  set.AddIndex("ByName", "Name", {TIndexOption::ixCaseInsensitive});
  set.SetIndexName("ByName");
  const std::string file = folder.File("many.cds");
  set.SaveToFile(file);

  cds::TClientDataSet loaded(nullptr);
  loaded.LoadFromFile(file);
  ASSERT_EQ(loaded.RecordCount(), rows);
  for (const char* index : {"", "ByN", "ByName"}) {
    set.SetIndexName(index);
    loaded.SetIndexName(index);
    for (const char* field : {"N", "Name", "S"})
      ASSERT_EQ(Column(loaded, field), Column(set, field)) << field << " by " << index;
  }
}

TEST(ClientFile, AnEditInProgressIsNotSaved) {
  TTempFolder folder;
  cds::TClientDataSet set(nullptr);
  set.FieldDefs().Add("V", TFieldType::ftInteger);
  set.CreateDataSet();
  AppendRecord(set, {1});
  set.Edit();
  set.Fields(0).SetValue(2);
  set.SaveToFile(folder.File("f.cds"));
  EXPECT_EQ(set.State(), db::TDataSetState::dsEdit);
  cds::TClientDataSet loaded(nullptr);
  loaded.LoadFromFile(folder.File("f.cds"));
  EXPECT_EQ(Column(loaded, "V"), (std::vector<std::string>{"1"}));
}

TEST(ClientFile, FilesThatCannotBeReachedAreNamed) {
  TTempFolder folder;
  cds::TClientDataSet set(nullptr);
  set.FieldDefs().Add("V", TFieldType::ftInteger);
  set.CreateDataSet();
  for (const std::string& path :
       {folder.File("no such folder/f.cds"), folder.File("missing.cds")}) {
    try {
      if (path.find("folder/") != std::string::npos)
        set.SaveToFile(path);
      else
        set.LoadFromFile(path);
      ADD_FAILURE() << path << " was reached";
    } catch (const cds::EClientFileError& e) {
      EXPECT_EQ(e.FileName(), path);
      EXPECT_EQ(e.Offset(), -1);
      EXPECT_NE(e.Message().find(path), std::string::npos) << e.Message();
    }
  }
  EXPECT_TRUE(set.Active());
}

TEST(ClientFile, ANameHoldingNulIsRefusedAndReachesNoOtherFile) {
  TTempFolder folder;
  cds::TClientDataSet set(nullptr);
  set.FieldDefs().Add("V", TFieldType::ftInteger);
  set.CreateDataSet();
  set.SaveToFile(folder.File("t.cds"));
  const std::string cut = folder.File("t.cds") + std::string(1, '\0') + ".other";
  EXPECT_THROW(set.SaveToFile(cut), cds::EClientFileError);
  try {
    set.LoadFromFile(cut);
    ADD_FAILURE() << "the name was cut at its NUL and opened";
  } catch (const cds::EClientFileError& e) {
    EXPECT_EQ(e.FileName(), cut);
    EXPECT_NE(e.Message().find("NUL"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

// ---- damaged files, built from the documented layout

struct TPayload {
  Bytes Data;
  TPayload& U8(uint8_t V) {
    Data.push_back(V);
    return *this;
  }
  TPayload& U32(uint32_t V) {
    for (int i = 0; i < 4; ++i)
      Data.push_back(static_cast<uint8_t>(V >> (8 * i)));
    return *this;
  }
  TPayload& U64(uint64_t V) {
    for (int i = 0; i < 8; ++i)
      Data.push_back(static_cast<uint8_t>(V >> (8 * i)));
    return *this;
  }
  TPayload& Str(std::string_view S) {
    U32(static_cast<uint32_t>(S.size()));
    Data.insert(Data.end(), S.begin(), S.end());
    return *this;
  }
  // One field: name, type code, size 0, not required.
  TPayload& Field(std::string_view Name, uint8_t Code) { return Str(Name).U8(Code).U32(0).U8(0); }
};

Bytes Section(uint8_t Kind, const TPayload& P) {
  Bytes s{Kind};
  TPayload length;
  length.U32(static_cast<uint32_t>(P.Data.size()));
  s.insert(s.end(), length.Data.begin(), length.Data.end());
  s.insert(s.end(), P.Data.begin(), P.Data.end());
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, s.data(), static_cast<uInt>(s.size()));
  TPayload check;
  check.U32(static_cast<uint32_t>(crc));
  s.insert(s.end(), check.Data.begin(), check.Data.end());
  return s;
}

const Bytes Header = {'Q', 'V', 'C', 'D', 'S', 0x0D, 0x0A, 0x1A, 1, 0, 0, 0};

Bytes Join(std::initializer_list<Bytes> Parts) {
  Bytes all;
  for (const Bytes& p : Parts)
    all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Structure of fields (ID Integer, B Boolean), with a unique index on ID, in natural order.
TPayload Structure() {
  TPayload p;
  p.U32(2).Field("ID", 6).Field("B", 9);
  p.U32(1).Str("ByID").Str("ID").U32(1u << 1).Str("").Str("");
  p.U8(0).Str("");
  return p;
}

// Records (ID, B) with no Null.
TPayload Records(std::initializer_list<std::pair<uint32_t, uint8_t>> Rows) {
  TPayload p;
  p.U32(static_cast<uint32_t>(Rows.size()));
  for (const auto& [id, b] : Rows)
    p.U8(0).U32(id).U8(b);
  return p;
}

TPayload End(uint64_t Count) {
  TPayload p;
  p.U64(Count);
  return p;
}

// An index order: the index's number, the first row it continues from, the rows.
TPayload Order(uint32_t Index, uint32_t First, std::initializer_list<uint32_t> Rows) {
  TPayload p;
  p.U32(Index).U32(First).U32(static_cast<uint32_t>(Rows.size()));
  for (uint32_t row : Rows)
    p.U32(row);
  return p;
}

// Structure of one field of type Code, no index, in natural order.
TPayload OneField(std::string_view Name, uint8_t Code) {
  TPayload p;
  p.U32(1).Field(Name, Code).U32(0).U8(0).Str("");
  return p;
}

// One record of one non-null date-time field.
TPayload OneValue(double Value) {
  uint64_t bits;
  std::memcpy(&bits, &Value, sizeof bits);
  TPayload p;
  p.U32(1).U8(0).U64(bits);
  return p;
}

const Bytes S = Section('S', Structure());
const Bytes R = Section('R', Records({{1, 0}, {2, 1}, {3, 0}}));
const Bytes E = Section('E', End(3));
// A file of the first version: no stored orders, indexes built on load.
const Bytes Valid = Join({Header, S, R, E});
const size_t AtS = Header.size(), AtR = AtS + S.size(), AtE = AtR + R.size();
// The same records in the second version, with ByID's order stored after them.
const Bytes Header2 = {'Q', 'V', 'C', 'D', 'S', 0x0D, 0x0A, 0x1A, 2, 0, 0, 0};
const Bytes O = Section('O', Order(0, 0, {0, 1, 2}));
const Bytes Valid2 = Join({Header2, S, R, O, E});
const size_t AtO = AtE, AtE2 = AtO + O.size();
// The value of OneValue's record after OneField's structure: section header, count, Null flags.
const size_t AtOneValue = AtS + Section('S', OneField("D", 13)).size() + 5 + 4 + 1;

struct DamageCase {
  const char* Label;
  std::function<Bytes()> Make;
  const char* Kind; // "damaged" or "truncated"
  size_t Offset;    // the byte named
  std::string Why;  // a part of the message
};

void PrintTo(const DamageCase& Case, std::ostream* Out) {
  *Out << Case.Label;
}

class DamagedFile : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedFile, IsRefusedNamingFileAndPlaceAndChangesNothing) {
  const DamageCase& c = GetParam();
  TTempFolder folder;
  const std::string path = folder.File("damaged.cds");
  WriteFile(path, c.Make());

  cds::TClientDataSet set(nullptr);
  set.FieldDefs().Add("Kept", TFieldType::ftString);
  set.SetIndexFieldNames("Kept");
  set.CreateDataSet();
  AppendRecord(set, {"still here"});
  try {
    set.LoadFromFile(path);
    FAIL() << "the file was accepted";
  } catch (const cds::EClientFileError& e) {
    EXPECT_EQ(e.FileName(), path);
    EXPECT_EQ(e.Offset(), static_cast<int64_t>(c.Offset)) << e.Message();
    const std::string head =
        "file [" + path + "] is " + c.Kind + " at byte " + std::to_string(c.Offset) + ": ";
    EXPECT_EQ(e.Message().rfind(head, 0), 0u) << e.Message();
    EXPECT_NE(e.Message().find(c.Why), std::string::npos) << e.Message();
  }
  ASSERT_TRUE(set.Active());
  EXPECT_EQ(set.IndexFieldNames(), "Kept");
  EXPECT_EQ(set.FieldCount(), 1);
  EXPECT_EQ(Column(set, "Kept"), (std::vector<std::string>{"'still here'"}));
}

Bytes Cut(size_t Size) {
  return Bytes(Valid.begin(), Valid.begin() + static_cast<long>(Size));
}

Bytes Flipped(size_t At) {
  Bytes b = Valid;
  b[At] ^= 0x10;
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFile,
    ::testing::Values(
        DamageCase{"Empty", [] { return Bytes{}; }, "truncated", 0, "inside its header"},
        DamageCase{"NotOurs", [] { return Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r'}; },
                   "damaged", 0, "not a client data set file"},
        DamageCase{"HeaderCut", [] { return Cut(10); }, "truncated", 10, "inside its header"},
        DamageCase{"UnknownVersion",
                   [] {
                     Bytes b = Valid;
                     b[8] = 3;
                     return b;
                   },
                   "damaged", 8, "format version 3"},
        DamageCase{"CutInsideSectionHeader", [] { return Cut(AtR + 3); }, "truncated", AtR + 3,
                   "inside the header of the section at byte " + std::to_string(AtR)},
        DamageCase{"CutInsideRecords", [] { return Cut(AtR + 12); }, "truncated", AtR + 12,
                   "the section at byte " + std::to_string(AtR)},
        DamageCase{"CutBeforeEnd", [] { return Cut(AtE); }, "truncated", AtE,
                   "before its end section"},
        DamageCase{"FlippedRecordByte", [] { return Flipped(AtR + 12); }, "damaged", AtR,
                   "fails its check"},
        DamageCase{"FlippedCheck", [] { return Flipped(AtE - 1); }, "damaged", AtR,
                   "fails its check"},
        DamageCase{"TrailingBytes",
                   [] {
                     return Join({Valid, Bytes{0, 0}});
                   },
                   "damaged", Valid.size(), "2 bytes follow the end section"},
        DamageCase{"UnknownSection",
                   [] {
                     return Join({Header, S, Section('X', {}), R, E});
                   },
                   "damaged", AtR, "unknown section kind"},
        DamageCase{"RecordsBeforeStructure",
                   [] {
                     return Join({Header, R, S, E});
                   },
                   "damaged", AtS, "before the structure"},
        DamageCase{"SecondStructure",
                   [] {
                     return Join({Header, S, S, R, E});
                   },
                   "damaged", AtR, "second structure"},
        DamageCase{"EndCountWrong",
                   [] {
                     return Join({Header, S, R, Section('E', End(4))});
                   },
                   "damaged", AtE, "counts 4 records, the file holds 3"},
        DamageCase{"UnknownTypeCode",
                   [] {
                     TPayload p;
                     p.U32(1).Field("ID", 99).U32(0).U8(0).Str("");
                     return Join({Header, Section('S', p), Section('E', End(0))});
                   },
                   // magic+version, section header, field count, the name "ID"
                   "damaged", AtS + 5 + 4 + 6, "unknown type code 99"},
        DamageCase{"RepeatedFieldName",
                   [] {
                     TPayload p;
                     p.U32(2).Field("ID", 6).Field("id", 6).U32(0).U8(0).Str("");
                     return Join({Header, Section('S', p), Section('E', End(0))});
                   },
                   "damaged", AtS + 5 + 4 + 12, "duplicate field name [id]"},
        DamageCase{
            "BooleanOtherThanZeroOrOne",
            [] {
              return Join({Header, S, Section('R', Records({{1, 2}})), Section('E', End(1))});
            },
            // section header, record count, Null flags, the ID
            "damaged", AtR + 5 + 4 + 1 + 4, "is 2, not 0 or 1"},
        DamageCase{"DateNotFinite",
                   [] {
                     return Join({Header, Section('S', OneField("D", 13)),
                                  Section('R', OneValue(std::nan(""))), Section('E', End(1))});
                   },
                   "damaged", AtOneValue, "field 0 [D] is not a finite date-time"},
        DamageCase{"TimeNotFinite",
                   [] {
                     return Join({Header, Section('S', OneField("T", 14)),
                                  Section('R', OneValue(HUGE_VAL)), Section('E', End(1))});
                   },
                   "damaged", AtOneValue, "field 0 [T] is not a finite date-time"},
        DamageCase{"NullFlagsForMissingFields",
                   [] {
                     TPayload p;
                     p.U32(1).U8(0x80).U32(1).U8(0);
                     return Join({Header, S, Section('R', p), Section('E', End(1))});
                   },
                   "damaged", AtR + 5 + 4, "Null flags for fields it lacks"},
        DamageCase{"ValueRunsPastItsSection",
                   [] {
                     TPayload p;
                     p.U32(1).U8(0).U32(1); // the Boolean is missing
                     return Join({Header, S, Section('R', p), Section('E', End(1))});
                   },
                   "damaged", AtR + 5 + 4 + 1 + 4, "runs past its section"},
        DamageCase{"RepeatedUniqueKey",
                   [] {
                     return Join({Header, S, Section('R', Records({{7, 0}, {7, 1}})),
                                  Section('E', End(2))});
                   },
                   "damaged", AtS, "unique index [ByID] would hold key (7) more than once"},
        // Stored orders: each checked against the records before it is trusted.
        DamageCase{"OrderInAFirstVersionFile",
                   [] {
                     return Join({Header, S, R, O, E});
                   },
                   "damaged", AtO, "unknown section kind"},
        DamageCase{"OrderOutOfKeyOrder",
                   [] {
                     return Join({Header2, S, R, Section('O', Order(0, 0, {1, 0, 2})), E});
                   },
                   "damaged", AtO, "stored order of index [ByID] is not the order of its keys"},
        DamageCase{"OrderRepeatsARow",
                   [] {
                     return Join({Header2, S, R, Section('O', Order(0, 0, {0, 0, 2})), E});
                   },
                   "damaged", AtO, "does not hold every record exactly once"},
        DamageCase{"OrderNamesARowBeyondTheRecords",
                   [] {
                     return Join({Header2, S, R, Section('O', Order(0, 0, {0, 1, 3})), E});
                   },
                   "damaged", AtO, "does not hold every record exactly once"},
        DamageCase{"OrderOfAUniqueIndexRepeatsAKey",
                   [] {
                     return Join({Header2, S, Section('R', Records({{7, 0}, {7, 1}})),
                                  Section('O', Order(0, 0, {0, 1})), Section('E', End(2))});
                   },
                   "damaged", AtR + Section('R', Records({{7, 0}, {7, 1}})).size(),
                   "repeats a key of the unique index"},
        DamageCase{"OrderShort",
                   [] {
                     return Join({Header2, S, R, Section('O', Order(0, 0, {0, 1})), E});
                   },
                   "damaged", AtO, "holds 2 of 3 records"},
        DamageCase{"OrderLong",
                   [] {
                     return Join({Header2, S, R, Section('O', Order(0, 0, {0, 1, 2, 0})), E});
                   },
                   "damaged", AtO, "holds more rows than the file's 3 records"},
        DamageCase{"OrderOfAnUnknownIndex",
                   [] {
                     return Join({Header2, S, R, Section('O', Order(5, 0, {0, 1, 2})), E});
                   },
                   "damaged", AtO + 5, "index number 5, which the structure does not define"},
        DamageCase{"OrderGivenTwice",
                   [] {
                     return Join({Header2, S, R, O, O, E});
                   },
                   "damaged", AtE2, "a second order for index number 0"},
        DamageCase{"OrderThatDoesNotContinue",
                   [] {
                     return Join({Header2, S, R, Section('O', Order(0, 0, {0})),
                                  Section('O', Order(0, 2, {1, 2})), E});
                   },
                   "damaged", AtO + 5 + 16 + 4, "does not continue the one before it"},
        DamageCase{"OrderCountDisagreesWithItsLength",
                   [] {
                     TPayload p = Order(0, 0, {0, 1, 2});
                     p.Data[8] = 4; // four rows announced, three given
                     return Join({Header2, S, R, Section('O', p), E});
                   },
                   "damaged", AtO + 5 + 12, "an order section of 4 rows holds 12 bytes"},
        DamageCase{"RecordsAfterAnOrder",
                   [] {
                     return Join({Header2, S, Section('R', Records({{1, 0}, {2, 1}})),
                                  Section('O', Order(0, 0, {0, 1})),
                                  Section('R', Records({{3, 0}})), E});
                   },
                   "damaged",
                   AtR + Section('R', Records({{1, 0}, {2, 1}})).size() +
                       Section('O', Order(0, 0, {0, 1})).size(),
                   "records come after an index order"}),
    [](const auto& Info) { return std::string(Info.param.Label); });

TEST(ClientFile, OrdersAreStoredAndTrustedOnlyOnceChecked) {
  // A file of the first version loads by building its indexes; the second version's stored
  // order is taken as it is, ties included, once it has been checked.
  TTempFolder folder;
  struct TCase {
    const char* Label;
    Bytes File;
  };
  for (const TCase& c : {TCase{"first version", Valid}, TCase{"stored order", Valid2}}) {
    SCOPED_TRACE(c.Label);
    WriteFile(folder.File("f.cds"), c.File);
    cds::TClientDataSet set(nullptr);
    set.LoadFromFile(folder.File("f.cds"));
    set.SetIndexName("ByID");
    EXPECT_EQ(Column(set, "ID"), (std::vector<std::string>{"1", "2", "3"}));
    set.SetKey();
    set.FieldByName("ID").SetValue(2);
    EXPECT_TRUE(set.GotoKey());
    EXPECT_EQ(set.FieldByName("B").AsBoolean(), true);
  }
}

// What a load is handed that is no client data set file, or none it may read: each is refused
// at once with an error naming the file and what it is, and the data set keeps what it had.
// Only regular files are opened for reading, so that neither a FIFO without a writer nor a
// device holds the load.
TEST(ClientFile, HostileFilesAreRefusedAtOnceNamingTheFileAndWhatItIs) {
  TTempFolder folder;
  struct Case {
    const char* Label;
    std::string Path;
    std::string Why; // a part of the message
  };
  std::vector<Case> cases;
  const std::string dir = folder.File("a folder.cds");
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  cases.push_back({"folder", dir, "it is a folder, not a regular file"});
  const std::string fifo = folder.File("fifo.cds");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  cases.push_back({"FIFO without a writer", fifo, "it is a FIFO, not a regular file"});
  const std::string link = folder.File("link to fifo.cds");
  ASSERT_EQ(::symlink(fifo.c_str(), link.c_str()), 0);
  cases.push_back({"link to a FIFO", link, "it is a FIFO, not a regular file"});
  cases.push_back({"device", "/dev/null", "it is a character device, not a regular file"});
  const std::string socketPath = folder.File("socket.cds");
  const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listening, 0);
  const rtl::TScopeExit closeSocket([&]() noexcept { ::close(listening); });
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  cases.push_back({"socket", socketPath, "it is a socket, not a regular file"});
  const std::string truncated = folder.File("truncated.cds");
  WriteFile(truncated, Cut(AtE));
  cases.push_back({"truncated", truncated, "is truncated at byte"});
  const std::string flipped = folder.File("flipped.cds");
  WriteFile(flipped, Flipped(AtR + 12));
  cases.push_back({"bit flipped", flipped, "is damaged at byte"});
  const std::string unreadable = folder.File("unreadable.cds");
  WriteFile(unreadable, Valid);
  ASSERT_EQ(::chmod(unreadable.c_str(), 0), 0);
  if (::geteuid() != 0) // a privileged process reads every file: the row would say nothing
    cases.push_back({"unreadable", unreadable, "cannot open file"});
  else
    RecordProperty("skipped", "the unreadable file: the process is privileged");

  cds::TClientDataSet set(nullptr);
  set.FieldDefs().Add("Kept", TFieldType::ftString);
  set.CreateDataSet();
  AppendRecord(set, {"still here"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Label);
    try {
      set.LoadFromFile(c.Path);
      ADD_FAILURE() << "the file was accepted";
    } catch (const cds::EClientFileError& e) {
      EXPECT_EQ(e.FileName(), c.Path);
      EXPECT_NE(e.Message().find("[" + c.Path + "]"), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find(c.Why), std::string::npos) << e.Message();
    }
    EXPECT_EQ(Column(set, "Kept"), (std::vector<std::string>{"'still here'"}));
  }
}

TEST(ClientFile, EditedIndexesSaveAndLoadInTheirOrder) {
  // Inserting before a record in natural order gives equal keys an index order that differs
  // from natural order; a definition added to the list directly has no index yet. Both save
  // and load: the first in its order, the second built from its definition.
  TTempFolder folder;
  cds::TClientDataSet set(nullptr);
  set.FieldDefs().Add("K", TFieldType::ftInteger);
  set.FieldDefs().Add("Tag", TFieldType::ftString, 10);
  set.CreateDataSet();
  for (const auto& [k, tag] : std::vector<std::pair<int, const char*>>{
           {2, "b1"}, {1, "a1"}, {2, "b2"}, {1, "a2"}, {3, "c"}})
    AppendRecord(set, {k, tag});
  set.AddIndex("ByK", "K");
  set.First();
  set.Next(); // a1, in natural order
  set.Insert();
  set.FieldByName("K").SetValue(1);
  set.FieldByName("Tag").SetValue("a0");
  set.Post();
  set.IndexDefs().Add("ByTagDown", "Tag", {TIndexOption::ixDescending});
  set.SetIndexName("ByK");
  const std::vector<std::string> byK = Column(set, "Tag");
  ASSERT_EQ(byK, (std::vector<std::string>{"'a1'", "'a2'", "'a0'", "'b1'", "'b2'", "'c'"}));
  set.SaveToFile(folder.File("edited.cds"));

  cds::TClientDataSet loaded(nullptr);
  loaded.LoadFromFile(folder.File("edited.cds"));
  EXPECT_EQ(Column(loaded, "Tag"), byK);
  loaded.SetIndexName("ByTagDown");
  EXPECT_EQ(Column(loaded, "Tag"),
            (std::vector<std::string>{"'c'", "'b2'", "'b1'", "'a2'", "'a1'", "'a0'"}));
}

TEST(ClientFile, RecordsSectionsCloseWhereTheWritersRuleSays) {
  // A records section closes with the record that brings it to 64 KiB, however the writer
  // divides its work: sections counted here from the records' sizes (Null flags, an Integer or
  // Null, text and its length) match the file's, over many sections of small records (more
  // records than the writer takes at once) and of large ones, and one record larger than a
  // section.
  TTempFolder folder;
  constexpr int rows = 160000;
  cds::TClientDataSet set(nullptr);
  set.FieldDefs().Add("N", TFieldType::ftInteger);
  set.FieldDefs().Add("T", TFieldType::ftString, 100000);
  set.CreateDataSet();
  std::vector<size_t> sizes;
  for (int i = 0; i < rows; ++i) {
    const size_t length = i == 120000  ? 70000
                          : i < 100000 ? static_cast<size_t>((i * 7919) % 21)
                                       : static_cast<size_t>((i * 7919) % 301);
    const bool null = i % 9 == 0;
    AppendRecord(set, {null ? Variant(Null()) : Variant(i), std::string(length, 'x')});
    sizes.push_back(1 + (null ? 0 : 4) + 4 + length);
  }
  std::vector<std::pair<uint32_t, uint32_t>> expected; // per section: records, payload bytes
  uint32_t count = 0, bytes = 4;
  for (const size_t size : sizes) {
    ++count;
    bytes += static_cast<uint32_t>(size);
    if (bytes >= 64 * 1024) {
      expected.emplace_back(count, bytes);
      count = 0;
      bytes = 4;
    }
  }
  if (count > 0)
    expected.emplace_back(count, bytes);
  const std::string file = folder.File("rule.cds");
  set.SaveToFile(file);
  const Bytes saved = ReadFile(file);
  std::vector<std::pair<uint32_t, uint32_t>> written;
  for (size_t pos = Header2.size(); pos < saved.size();) {
    uint32_t length, records;
    std::memcpy(&length, &saved[pos + 1], 4);
    std::memcpy(&records, &saved[pos + 5], 4);
    if (saved[pos] == 'R')
      written.emplace_back(records, length);
    pos += 5 + size_t{length} + 4;
  }
  EXPECT_GT(expected.size(), 100u);
  EXPECT_EQ(written, expected);
}

TEST(ClientFile, TheBuiltFileIsWhatTheWriterWrites) {
  // The damaged files above are built by hand; this pins them to the writer's own layout.
  TTempFolder folder;
  cds::TClientDataSet set(nullptr);
  set.FieldDefs().Add("ID", TFieldType::ftInteger);
  set.FieldDefs().Add("B", TFieldType::ftBoolean);
  set.AddIndex("ByID", "ID", {TIndexOption::ixUnique});
  set.CreateDataSet();
  AppendRecord(set, {1, false});
  AppendRecord(set, {2, true});
  AppendRecord(set, {3, false});
  set.SaveToFile(folder.File("written.cds"));
  EXPECT_EQ(ReadFile(folder.File("written.cds")), Valid2);
}

TEST(ClientFile, TheExampleOfTheFormatIsWhatTheWriterWrites) {
  // The example at the end of platform/clientdata/FORMAT.md, byte for byte.
  const char* hex = "51564344530d0a1a02000000"
                    "533700000001000000020000004944060000000001010000000400000042794944"
                    "0200000049440200000000000000000000000104000000427949445e84cbe4"
                    "520e00000002000000000700000000030000"
                    "00bf0c617e"
                    "4f1400000000000000000000000200000001000000000000000a854586"
                    "450800000002000000000000"
                    "00b915ffeb";
  Bytes expected;
  for (const char* p = hex; p[0] != 0 && p[1] != 0; p += 2)
    expected.push_back(static_cast<uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
  TTempFolder folder;
  cds::TClientDataSet set(nullptr);
  set.FieldDefs().Add("ID", TFieldType::ftInteger, 0, true);
  set.AddIndex("ByID", "ID", {TIndexOption::ixUnique});
  set.SetIndexName("ByID");
  set.CreateDataSet();
  AppendRecord(set, {7});
  AppendRecord(set, {3});
  set.SaveToFile(folder.File("example.cds"));
  EXPECT_EQ(ReadFile(folder.File("example.cds")), expected);
}

TEST(ClientFile, AStoredTextOrderOutOfKeyOrderIsRefused) {
  // A writer's own order loads; the same order with two neighbours swapped (checksums made
  // good again) is refused, whether the keys differ early, share their first eight bytes, or
  // fold beyond ASCII.
  struct TCase {
    const char* Label;
    std::vector<std::string> Keys; // in key order, case-insensitively
  };
  const TCase cases[] = {
      {"early difference", {"alpha", "Beta", "gamma"}},
      {"shared first bytes", {"prefix-same-a", "PREFIX-same-B", "prefix-same-c"}},
      {"beyond ASCII", {"Ärger", "ärgerlich", "Ärgernis"}},
      {"Null first", {"", "a", "b"}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    TTempFolder folder;
    cds::TClientDataSet set(nullptr);
    set.FieldDefs().Add("Name", TFieldType::ftString, 20);
    set.AddIndex("ByName", "Name", {TIndexOption::ixCaseInsensitive});
    set.SetIndexName("ByName");
    set.CreateDataSet();
    for (auto it = c.Keys.rbegin(); it != c.Keys.rend(); ++it)
      AppendRecord(set, {it->empty() ? Variant(Null()) : Variant(*it)});
    const std::string file = folder.File("names.cds");
    set.SaveToFile(file);
    cds::TClientDataSet loaded(nullptr);
    loaded.LoadFromFile(file);
    EXPECT_EQ(Column(loaded, "Name"), Column(set, "Name"));

    // Swap the first two rows of the order section and make its check good again.
    Bytes bytes = ReadFile(file);
    size_t pos = Header2.size();
    while (bytes[pos] != 'O') {
      uint32_t length;
      std::memcpy(&length, &bytes[pos + 1], 4);
      pos += 5 + length + 4;
    }
    uint32_t length;
    std::memcpy(&length, &bytes[pos + 1], 4);
    std::swap_ranges(&bytes[pos + 5 + 12], &bytes[pos + 5 + 16], &bytes[pos + 5 + 16]);
    const uint32_t crc =
        static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), &bytes[pos], 5 + length));
    std::memcpy(&bytes[pos + 5 + length], &crc, 4);
    WriteFile(file, bytes);
    try {
      loaded.LoadFromFile(file);
      ADD_FAILURE() << "a swapped order was trusted";
    } catch (const cds::EClientFileError& e) {
      EXPECT_EQ(e.Offset(), static_cast<int64_t>(pos)) << e.Message();
      EXPECT_NE(e.Message().find("is not the order of its keys"), std::string::npos) << e.Message();
    }
  }
}

TEST(ClientFile, FaultsInManyRecordsSectionsAreFoundInFileOrder) {
  // Records sections are checked and read several at once: the file's first faulty section is
  // the one named, whatever kind of fault each has, in the first megabyte (read in one piece)
  // as beyond it (read section by section); and a sound file loads every value in its row,
  // long text and Nulls included.
  TTempFolder folder;
  constexpr int rows = 200000;
  cds::TClientDataSet set(nullptr);
  set.FieldDefs().Add("B", TFieldType::ftBoolean, 0, true);
  set.FieldDefs().Add("N", TFieldType::ftInteger);
  set.FieldDefs().Add("Name", TFieldType::ftString, 40);
  set.CreateDataSet();
  for (int i = 0; i < rows; ++i)
    AppendRecord(set, {i % 2 == 0, i % 7 == 0 ? Variant(Null()) : Variant(i),
                       i % 3 == 0 ? Variant("name number " + std::to_string(i)) : Variant("n")});
  const std::string file = folder.File("sections.cds");
  set.SaveToFile(file);
  const Bytes saved = ReadFile(file);
  ASSERT_GT(saved.size(), size_t{2} << 20);
  std::vector<size_t> recordsAt; // the records sections, in file order
  for (size_t pos = Header2.size(); pos < saved.size();) {
    uint32_t length;
    std::memcpy(&length, &saved[pos + 1], 4);
    if (saved[pos] == 'R')
      recordsAt.push_back(pos);
    pos += 5 + size_t{length} + 4;
  }
  ASSERT_GT(recordsAt.size(), 30u);
  {
    cds::TClientDataSet loaded(nullptr);
    loaded.LoadFromFile(file);
    for (const char* field : {"B", "N", "Name"})
      ASSERT_EQ(Column(loaded, field), Column(set, field)) << field;
  }

  // A section's first record's Boolean made 2, its check made to match; or a payload byte
  // changed, so that the section fails its check.
  auto badValue = [](Bytes& B, size_t At) {
    B[At + 5 + 4 + 1] = 2; // after the record count and the record's Null flags
    uint32_t length;
    std::memcpy(&length, &B[At + 1], 4);
    const uint32_t crc = static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), &B[At], 5 + length));
    std::memcpy(&B[At + 5 + length], &crc, 4);
  };
  auto badCheck = [](Bytes& B, size_t At) { B[At + 5 + 20] ^= 0x40; };
  const size_t early = 2, late = recordsAt.size() - 3;
  struct TCase {
    const char* Label;
    size_t First, Second; // the faulty sections, by number
    bool FirstFailsCheck; // the first fails its check, the second holds a bad value; or the
                          // other way round
  };
  const TCase cases[] = {{"two in the first megabyte", early, early + 3, true},
                         {"two in the first megabyte", early, early + 3, false},
                         {"one each side", early, late, true},
                         {"one each side", early, late, false},
                         {"two beyond the first megabyte", late - 4, late, true},
                         {"two beyond the first megabyte", late - 4, late, false},
                         {"neighbours", late - 1, late, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Label) + (c.FirstFailsCheck ? ", check first" : ", value first"));
    Bytes bytes = saved;
    (c.FirstFailsCheck ? badCheck : badValue)(bytes, recordsAt[c.First]);
    (c.FirstFailsCheck ? badValue : badCheck)(bytes, recordsAt[c.Second]);
    WriteFile(file, bytes);
    cds::TClientDataSet loaded(nullptr);
    try {
      loaded.LoadFromFile(file);
      ADD_FAILURE() << "a damaged file was loaded";
    } catch (const cds::EClientFileError& e) {
      const size_t at = recordsAt[c.First];
      EXPECT_EQ(e.Offset(), static_cast<int64_t>(c.FirstFailsCheck ? at : at + 5 + 4 + 1))
          << e.Message();
      EXPECT_NE(e.Message().find(c.FirstFailsCheck ? "fails its check" : "is 2, not 0 or 1"),
                std::string::npos)
          << e.Message();
    }
  }
}

TEST(ClientFile, ALargeStoredOrderIsCheckedWholeInEveryPart) {
  // A large order is checked in parts at once: a fault at the seam of two parts, a row listed
  // in two parts, a row past the last, and faults of both kinds in one order are each found,
  // with the same verdict as a check in one piece (a row listed twice outweighs a fault of key
  // order found before it).
  TTempFolder folder;
  constexpr int rows = 70000;
  constexpr size_t perSection = (64 * 1024 - 12) / 4;
  cds::TClientDataSet set(nullptr);
  set.FieldDefs().Add("N", TFieldType::ftInteger);
  set.CreateDataSet();
  for (int i = 0; i < rows; ++i)
    AppendRecord(set, {i});
  set.AddIndex("ByN", "N", {TIndexOption::ixUnique});
  set.SetIndexName("ByN");
  const std::string file = folder.File("large.cds");
  set.SaveToFile(file);
  const Bytes saved = ReadFile(file);
  std::vector<size_t> orderAt; // the order sections, in file order
  for (size_t pos = Header2.size(); pos < saved.size();) {
    uint32_t length;
    std::memcpy(&length, &saved[pos + 1], 4);
    if (saved[pos] == 'O')
      orderAt.push_back(pos);
    pos += 5 + size_t{length} + 4;
  }
  ASSERT_EQ(orderAt.size(), (rows + perSection - 1) / perSection);

  struct TCase {
    const char* Label;
    std::vector<std::pair<size_t, uint32_t>> Rows; // position in the order, row put there
    const char* Fault;
  };
  const TCase cases[] = {
      {"swapped at the seam of two parts",
       {{17499, 17500}, {17500, 17499}},
       "is not the order of its keys"},
      {"a row in two parts", {{10, 60000}}, "exactly once"},
      {"a row past the last", {{rows - 1, rows}}, "exactly once"},
      {"out of order early, twice late", {{5, 6}, {6, 5}, {69000, 3}}, "exactly once"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    Bytes bytes = saved;
    for (const auto& [position, row] : c.Rows) {
      const size_t at = orderAt[position / perSection];
      std::memcpy(&bytes[at + 5 + 12 + 4 * (position % perSection)], &row, 4);
      uint32_t length;
      std::memcpy(&length, &bytes[at + 1], 4);
      const uint32_t crc =
          static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), &bytes[at], 5 + length));
      std::memcpy(&bytes[at + 5 + length], &crc, 4);
    }
    WriteFile(file, bytes);
    cds::TClientDataSet loaded(nullptr);
    try {
      loaded.LoadFromFile(file);
      ADD_FAILURE() << "a damaged order was trusted";
    } catch (const cds::EClientFileError& e) {
      EXPECT_EQ(e.Offset(), static_cast<int64_t>(orderAt[0])) << e.Message();
      EXPECT_NE(e.Message().find(c.Fault), std::string::npos) << e.Message();
    }
  }
  WriteFile(file, saved);
  cds::TClientDataSet loaded(nullptr);
  loaded.LoadFromFile(file);
  loaded.SetKey();
  loaded.FieldByName("N").SetValue(54321);
  EXPECT_TRUE(loaded.GotoKey());

  // Where no thread can start (here: every new thread asks for a stack too large to map), the
  // parts are checked on the loading thread, with the same verdicts.
  const cdstest::TNoNewThreads noThreads;
  ASSERT_TRUE(noThreads.Active());
  cds::TClientDataSet alone(nullptr);
  alone.LoadFromFile(file);
  EXPECT_EQ(alone.RecordCount(), rows);
  Bytes damaged = saved;
  std::memcpy(&damaged[orderAt[1] + 5 + 12], &damaged[orderAt[1] + 5 + 16], 4); // a row twice
  uint32_t length;
  std::memcpy(&length, &damaged[orderAt[1] + 1], 4);
  const uint32_t crc =
      static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), &damaged[orderAt[1]], 5 + length));
  std::memcpy(&damaged[orderAt[1] + 5 + length], &crc, 4);
  WriteFile(file, damaged);
  cds::TClientDataSet refused(nullptr);
  try {
    refused.LoadFromFile(file);
    ADD_FAILURE() << "a damaged order was trusted";
  } catch (const cds::EClientFileError& e) {
    EXPECT_NE(e.Message().find("exactly once"), std::string::npos) << e.Message();
  }
}

} // namespace
