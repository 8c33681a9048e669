// The ADO find index (QuorvelAdo7) over a real SQLite table in a private temporary file:
// FindKey and FindNearest through the table's own Seek on every index of a server cursor (and
// through the base search on a client cursor), and the table's Locate, with keys of any type,
// odd array bounds and huge or invalid UTF-8 text. Only platform errors escape; a record found
// matches the key as the platform compares; a Seek that finds nothing leaves the table at its
// end, any other search that finds nothing leaves the cursor where it was; FindNearest lands on
// the first record not below the key (at the end when there is none, on the base search's last
// record).
#include "FindCheck.h"
#include "FuzzInput.h"

#include "support/TempFolder.h"
#include <quorvel/QuorvelAdo7/QvlAdoSet.h>
#include <quorvel/ado/ADODB.h>
#include <quorvel/rtl/Exception.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using rtl::Variant;

const char* const Schema = R"(
  CREATE TABLE T (ID INTEGER PRIMARY KEY, S TEXT, N TEXT COLLATE NOCASE, I INTEGER, F REAL,
                  D DECIMAL(18,4), W DATE, B BOOLEAN);
  CREATE INDEX BY_S ON T (S);
  CREATE INDEX BY_N_I ON T (N, I DESC);
  CREATE INDEX BY_I_F ON T (I, F);
  CREATE INDEX BY_D_S ON T (D, S);
  CREATE INDEX BY_W ON T (W);
  CREATE INDEX BY_B_N ON T (B, N);
)";
constexpr const char* Columns[] = {"ID", "S", "N", "I", "F", "D", "W", "B"};

// Rows with equal, Null, empty, case-variant, non-ASCII and extreme values. The text of the
// case-insensitive column N is ASCII: the engine folds ASCII letters only, so its order of other
// text differs from the platform's by design.
std::vector<std::vector<Variant>> Rows() {
  const Variant null = rtl::Null();
  const auto date = [](int Y, int M, int D) {
    return Variant::FromDateTime(rtl::EncodeDateTime(Y, M, D));
  };
  const auto dec = [](int64_t Units, uint8_t Scale) {
    return Variant(rtl::TDecimal{Units, Scale});
  };
  return {
      {Variant("a"), Variant("ab"), Variant(int32_t(1)), Variant(1.5), dec(12345, 2),
       date(2024, 2, 29), Variant(true)},
      {Variant("ab"), Variant("AB"), Variant(int32_t(1)), Variant(-0.5), dec(-15, 4),
       date(2024, 2, 29), Variant(false)},
      {Variant("abc"), Variant("Ab"), Variant(int32_t(-1)), null, dec(0, 0), date(1899, 12, 30),
       null},
      {Variant(""), Variant(""), Variant(int32_t(0)), Variant(0.0), null, null, Variant(true)},
      {null, null, null, Variant(1e300), dec(99999999999999, 4), date(9999, 12, 31),
       Variant(false)},
      {Variant("b"), Variant("b"), Variant(int32_t(2147483647)), Variant(-1e-300), dec(1, 4),
       date(1, 1, 1), Variant(true)},
      {Variant("M\xc3\xbcller"), Variant("z"), Variant(int32_t(-2147483647 - 1)), Variant(2.0),
       dec(12345, 2), date(2000, 1, 1), null},
      {Variant("\xff\xfe"), Variant("Z"), Variant(int32_t(45)), Variant(1.5),
       dec(-99999999999999, 4), date(2024, 3, 1), Variant(false)},
      {Variant("a"), Variant("ab"), Variant(int32_t(45)), Variant(1.5), dec(5, 1), null,
       Variant(true)},
      {Variant(std::string(300, 'z')), Variant("B"), Variant(int32_t(7)), null, null,
       date(2024, 2, 28), null},
  };
}

// One table opened on one index, with the find panel that searches it.
struct TSearched {
  std::unique_ptr<ado::TADOTable> Table;
  std::unique_ptr<QvlAdoSet::TQVAdoFindPanel> Panel;
  bool Seeks = false; // the cursor seeks: a search that finds nothing stands at the end
};

// The database file, made once per process and removed at exit, and the tables on it.
struct TWorld {
  qvtest::TTempFolder Folder;
  ado::TADOConnection Connection{nullptr};
  std::vector<TSearched> Sets;

  TWorld() {
    // The connection opens a file that exists; it fills the new empty one.
    const std::string path = Folder.File("find.sqlite");
    std::ofstream(path).close();
    Connection.SetConnectionString("Data Source=" + path);
    Connection.Open();
    Connection.Execute(Schema);
    ado::TADOQuery insert(nullptr);
    insert.SetConnection(&Connection);
    insert.SetSQL("INSERT INTO T (S, N, I, F, D, W, B) VALUES (:S, :N, :I, :F, :D, :W, :B)");
    for (const std::vector<Variant>& row : Rows()) {
      for (size_t c = 0; c < row.size(); ++c)
        insert.Parameters().SetValue(Columns[c + 1], row[c]);
      insert.ExecSQL();
    }
    for (const char* index : {"BY_S", "BY_N_I", "BY_I_F", "BY_D_S", "BY_W", "BY_B_N", ""})
      Add(ado::TCursorLocation::clUseServer, index);
    Add(ado::TCursorLocation::clUseClient, "");
  }

  void Add(ado::TCursorLocation Location, const char* Index) {
    TSearched s;
    s.Table = std::make_unique<ado::TADOTable>(nullptr);
    s.Table->SetConnection(&Connection);
    s.Table->SetTableName("T");
    s.Table->SetCursorLocation(Location);
    if (*Index != '\0')
      s.Table->SetIndexName(Index);
    s.Table->Open();
    s.Panel = std::make_unique<QvlAdoSet::TQVAdoFindPanel>(nullptr);
    s.Panel->SetDataSet(s.Table.get());
    Qvlset::TQVFindIndex& index = s.Panel->FindIndex();
    s.Seeks = s.Table->Supports({ado::TCursorOption::coSeek}) &&
              (!index.GetIndexName().empty() || !index.GetIndexFieldNames().empty());
    Sets.push_back(std::move(s));
  }
  ~TWorld() {
    Sets.clear();
    Connection.Close();
  }
};

TWorld& World() {
  static TWorld world;
  return world;
}

// True when the engine's order of text may differ from the platform's for these values: a
// case-insensitive field compared with a key holding non-ASCII text (the engine folds ASCII
// letters only).
bool FoldsBeyondAscii(std::span<const Qvlindex::TIndexFieldDef> Fields,
                      std::span<const Variant> Values) {
  for (size_t i = 0; i < Fields.size() && i < Values.size(); ++i)
    if (Fields[i].CaseInsensitive && Values[i].VarType() == rtl::TVarType::String)
      for (unsigned char c : Values[i].StringView())
        if (c >= 0x80)
          return true;
  return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  qvfuzz::TInput in(Data, Size);
  TWorld& world = World();
  TSearched& s = world.Sets[in.Byte() % world.Sets.size()];
  db::TDataSet& set = *s.Table;
  const int steps = in.Byte() % 12;
  const uint8_t how = in.Byte();
  try {
    const Variant key = in.Value(2);
    // Seek takes the array's elements in order, the base search element i for index field i.
    std::vector<Variant> values = qvfuzz::KeyValues(key);
    if (!s.Seeks && how % 3 != 2)
      values = qvfuzz::BaseKeyValues(key, static_cast<size_t>(s.Panel->FindIndex().GetCount()));
    Qvlset::TQVFindIndex& index = s.Panel->FindIndex();
    const std::vector<Qvlindex::TIndexFieldDef> fields = qvfuzz::IndexFields(index);
    // Seek converts the key values to their fields' types first, as search keys: exactly as
    // written (TField::SearchKey), so that more places than a field keeps compare as they are.
    if (s.Seeks && how % 3 != 2)
      for (size_t i = 0; i < values.size() && i < fields.size(); ++i)
        values[i] = fields[i].Field->SearchKey(values[i]);

    switch (how % 3) {
    case 0: { // FindKey
      qvfuzz::MoveTo(set, steps);
      const int64_t start = qvfuzz::Where(set);
      bool found = false;
      try {
        found = index.FindKey(key);
      } catch (const rtl::Exception&) {
        return 0;
      }
      if (found)
        QVFUZZ_CHECK(!set.Eof() && qvfuzz::Matches(fields, values, false));
      else
        QVFUZZ_CHECK(s.Seeks ? set.Eof() : qvfuzz::Where(set) == start);
      break;
    }
    case 1: { // FindNearest
      int64_t expected = 0;
      try {
        expected = qvfuzz::NearestId(set, fields, values);
      } catch (const rtl::EConvertError&) {
        return 0;
      }
      set.Last();
      const int64_t last = qvfuzz::Where(set);
      qvfuzz::MoveTo(set, steps);
      try {
        index.FindNearest(key);
      } catch (const rtl::Exception&) {
        return 0;
      }
      if (FoldsBeyondAscii(fields, values))
        break;
      if (s.Seeks)
        QVFUZZ_CHECK(qvfuzz::Where(set) == expected);
      else
        QVFUZZ_CHECK(qvfuzz::Where(set) == (expected == -1 ? last : expected));
      break;
    }
    default: // the table's Locate over one to three columns
      qvfuzz::CheckLocate(in, set, Columns, how, steps, key);
    }
  } catch (const rtl::Exception&) {
    // a platform error is an answer
  }
  return 0;
}
