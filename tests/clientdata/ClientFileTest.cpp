// Client data set files: a round trip of every field type and Null with the index definitions
// and choice, and a table of damaged and truncated files, each refused with the byte where it
// broke while the data set keeps what it had. Damaged files are built here byte by byte from
// the layout in platform/clientdata/FORMAT.md.
#include "ClientTestSupport.h"

#include <gtest/gtest.h>

#include <zlib.h>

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

const Bytes S = Section('S', Structure());
const Bytes R = Section('R', Records({{1, 0}, {2, 1}, {3, 0}}));
const Bytes E = Section('E', End(3));
const Bytes Valid = Join({Header, S, R, E});
const size_t AtS = Header.size(), AtR = AtS + S.size(), AtE = AtR + R.size();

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
                     b[8] = 2;
                     return b;
                   },
                   "damaged", 8, "format version 2"},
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
                   "damaged", AtS, "unique index [ByID] would hold key (7) more than once"}),
    [](const auto& Info) { return std::string(Info.param.Label); });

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
  EXPECT_EQ(ReadFile(folder.File("written.cds")), Valid);
}

} // namespace
