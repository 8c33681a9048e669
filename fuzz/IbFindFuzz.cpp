// The InterBase find index (QuorvelIB7) over a real Firebird table on the embedded engine, in
// a private temporary folder: FindKey and FindNearest (the table's Locate over the index
// fields, and the base module's nearest search when a partial Locate finds nothing) on every
// index of the table, on the buffered and on the keyed cursor, and on keyed queries ordered as
// each index (with the table's index definitions as their own), and the data set's Locate, with
// keys of any type, odd array bounds and huge or invalid UTF-8 text. Only platform errors
// escape; a record found matches the key as the platform compares; a search that finds nothing
// leaves the cursor where it was; the base module's nearest search lands on the first record
// not below the key, or on the last record when every one is below. Where a search compares N
// (in UNICODE_CI) without case, wherever N stands, N's collation decides: a match of N is one
// the engine holds equal (or starting with the key), and the nearest record is the engine's
// first at or after the key in the order.
#include "FindCheck.h"
#include "FuzzInput.h"

#include "support/TempFolder.h"
#include <quorvel/QuorvelIB7/QvlIBSet.h>
#include <quorvel/db/Compare.h>
#include <quorvel/db/FieldDef.h>
#include <quorvel/interbase/IBDatabase.h>
#include <quorvel/interbase/IBQuery.h>
#include <quorvel/interbase/IBTable.h>
#include <quorvel/rtl/Exception.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

using rtl::VarArrayOf;
using rtl::Variant;

const char* const Schema[] = {
    "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(400), "
    "N VARCHAR(30) COLLATE UNICODE_CI, I INTEGER, F DOUBLE PRECISION, D NUMERIC(18,4), W DATE, "
    "B BOOLEAN)",
    "CREATE INDEX BY_S ON T (S)",
    "CREATE INDEX BY_N_I ON T (N, I)",
    "CREATE INDEX BY_I_F ON T (I, F)",
    "CREATE DESCENDING INDEX BY_D_DOWN ON T (D)",
    "CREATE INDEX BY_W_S ON T (W, S)",
    "CREATE INDEX BY_B_N ON T (B, N)",
};
constexpr const char* Indexes[] = {"BY_S", "BY_N_I", "BY_I_F", "BY_D_DOWN", "BY_W_S", "BY_B_N", ""};
constexpr const char* Columns[] = {"ID", "S", "N", "I", "F", "D", "W", "B"};

// Rows with equal, Null, empty, case-variant, non-ASCII and extreme values.
std::vector<std::vector<Variant>> Rows() {
  const Variant null = rtl::Null();
  const auto date = [](int Y, int M, int D) {
    return Variant::FromDateTime(rtl::EncodeDateTime(Y, M, D));
  };
  const auto dec = [](int64_t Units) { return Variant(rtl::TDecimal{Units, 4}); };
  return {
      {Variant("a"), Variant("ab"), Variant(int32_t(1)), Variant(1.5), dec(1234500),
       date(2024, 2, 29), Variant(true)},
      {Variant("ab"), Variant("AB"), Variant(int32_t(1)), Variant(-0.5), dec(-15),
       date(2024, 2, 29), Variant(false)},
      {Variant("abc"), Variant("Ab"), Variant(int32_t(-1)), null, dec(0), date(1899, 12, 30), null},
      {Variant(""), Variant(""), Variant(int32_t(0)), Variant(0.0), null, null, Variant(true)},
      {null, null, null, Variant(1e300), dec(999999999999999999), date(9999, 12, 31),
       Variant(false)},
      {Variant("b"), Variant("M\xc3\xbcller"), Variant(int32_t(2147483647)), Variant(-1e-300),
       dec(1), date(1, 1, 1), Variant(true)},
      {Variant("M\xc3\xbcller"), Variant("M\xc3\x9cLLER"), Variant(int32_t(-2147483647 - 1)),
       Variant(2.0), dec(1234500), date(2000, 1, 1), null},
      {Variant("\xc3\xa9"), Variant("\xc3\xa9t\xc3\xa9"), Variant(int32_t(45)), Variant(1.5),
       dec(-999999999999999999), date(2024, 3, 1), Variant(false)},
      {Variant("a"), Variant("ab"), Variant(int32_t(45)), Variant(1.5), dec(5000), null,
       Variant(true)},
      {Variant(std::string(400, 'z')), Variant("b"), Variant(int32_t(7)), null, null,
       date(2024, 2, 28), null},
  };
}

// One table opened on one index in one cursor mode, or a query ordered as an index, with the
// find panel that searches it.
struct TSearched {
  std::unique_ptr<ib::TIBStatementDataSet> Table;
  std::unique_ptr<QvlIBSet::TQVIBFindPanel> Panel;
};

// The database, created once per process in a private folder and dropped at exit, and the
// tables on it.
struct TWorld {
  qvtest::TTempFolder Folder;
  ib::TIBDatabase Db{nullptr};
  ib::TIBTransaction Tr{nullptr};
  std::vector<TSearched> Sets;

  TWorld() {
    Db.SetDatabaseName((Folder.Path() / "find.fdb").string());
    Db.CreateDatabase();
    Db.SetDefaultTransaction(&Tr);
    for (const char* sql : Schema)
      Run(sql, {});
    int32_t id = 0;
    for (const std::vector<Variant>& row : Rows()) {
      std::vector<Variant> values{Variant(++id)};
      values.insert(values.end(), row.begin(), row.end());
      Run("INSERT INTO T VALUES (:ID, :S, :N, :I, :F, :D, :W, :B)", values);
    }
    for (ib::TIBCursorMode mode : {ib::TIBCursorMode::cmBuffered, ib::TIBCursorMode::cmKeyed})
      for (const char* index : Indexes) {
        TSearched s;
        auto table = std::make_unique<ib::TIBTable>(nullptr);
        table->SetDatabase(&Db);
        table->SetTableName("T");
        table->SetCursorMode(mode);
        table->IndexDefs().Update();
        table->SetIndexName(index);
        table->Open();
        Add(std::move(table));
      }
    const db::TIndexDefs& defs = Sets.front().Table->IndexDefs();
    for (const char* index : Indexes) {
      const db::TIndexDef* def = defs.FindIndex(index);
      if (def == nullptr)
        continue;
      const bool down = def->Options.Contains(db::TIndexOption::ixDescending);
      std::string order;
      for (const std::string& field : db::SplitFieldNames(def->Fields))
        order += (order.empty() ? "" : ", ") + field + (down ? " DESC" : "");
      auto query = std::make_unique<ib::TIBQuery>(nullptr);
      query->SetDatabase(&Db);
      query->SetCursorMode(ib::TIBCursorMode::cmKeyed);
      query->SetSQL("SELECT * FROM T ORDER BY " + order);
      for (int i = 0; i < defs.Count(); ++i) {
        const db::TIndexDef& from = defs.Items(i);
        query->IndexDefs().Add(from.Name, from.Fields, from.Options).CaseInsFields =
            from.CaseInsFields;
      }
      query->SetIndexName(index);
      query->Open();
      QVFUZZ_CHECK(query->KeyedCursor()); // every index serves its order
      Add(std::move(query));
    }
  }
  void Add(std::unique_ptr<ib::TIBStatementDataSet> DataSet) {
    TSearched s;
    s.Table = std::move(DataSet);
    s.Panel = std::make_unique<QvlIBSet::TQVIBFindPanel>(nullptr);
    s.Panel->SetDataSet(s.Table.get());
    Sets.push_back(std::move(s));
  }
  ~TWorld() {
    Sets.clear();
    if (Tr.InTransaction())
      Tr.Rollback();
    Db.DropDatabase();
  }

  void Run(const std::string& Sql, const std::vector<Variant>& Values) {
    ib::TIBQuery query(nullptr);
    query.SetDatabase(&Db);
    query.SetSQL(Sql);
    for (size_t i = 0; i < Values.size(); ++i)
      query.ParamByName(Columns[i]).Value = Values[i];
    query.ExecSQL();
    Tr.Commit();
  }
};

TWorld& World() {
  static TWorld world;
  return world;
}

// The index fields a search by Values uses and the values it gives them, as the find index
// takes an array: one field per element counted from index 0 up to the high bound.
std::vector<Qvlindex::TIndexFieldDef> Searched(std::span<const Qvlindex::TIndexFieldDef> Fields,
                                               const Variant& Values) {
  const int32_t high = rtl::VarArrayHighBound(Values, 1);
  std::vector<Qvlindex::TIndexFieldDef> searched;
  for (int32_t i = 0; i <= high && static_cast<size_t>(i) < Fields.size(); ++i)
    searched.push_back(Fields[i]);
  // Locate compares every searched text field without case when one of them is so.
  bool caseInsensitive = false;
  for (const Qvlindex::TIndexFieldDef& def : searched)
    caseInsensitive |=
        def.CaseInsensitive && Qvlindex::CaseSensitiveDependent(def.Field->DataType());
  for (Qvlindex::TIndexFieldDef& def : searched)
    def.CaseInsensitive = caseInsensitive;
  return searched;
}

// The values Locate compares: the find index hands it element 0 alone when the array's high
// bound is 0 (Locate reads an array as a list of values), else the whole array.
std::vector<Variant> SearchedValues(const Variant& Values) {
  if (Values.IsArray() && rtl::VarArrayDimCount(Values) == 1 &&
      rtl::VarArrayHighBound(Values, 1) == 0 && rtl::VarArrayLowBound(Values, 1) <= 0)
    return qvfuzz::KeyValues(rtl::VarArrayGet(Values, {0}));
  return qvfuzz::KeyValues(Values);
}

// True when field I of a search over Fields is N without case: then N's collation decides it.
bool CollationDecides(std::span<const Qvlindex::TIndexFieldDef> Fields, size_t I) {
  return I < Fields.size() && Fields[I].Field->FieldName() == "N" && Fields[I].CaseInsensitive;
}

// The engine's answer for N's match on the current record, where its collation decides (a
// value of N, the last field where Partial); nothing elsewhere.
qvfuzz::TEngineMatch CollationMatch() {
  return [](std::span<const Qvlindex::TIndexFieldDef> Fields, size_t I, const Variant& Key,
            bool Partial) -> std::optional<bool> {
    if (!CollationDecides(Fields, I) || Key.IsNull() || Key.IsEmpty() ||
        (Partial && I + 1 != Fields.size()))
      return std::nullopt;
    db::TDataSet& set = Fields[I].Field->DataSet();
    ib::TIBQuery query(nullptr);
    query.SetDatabase(&World().Db);
    query.SetSQL(std::string("SELECT COUNT(*) FROM T WHERE ID = :ID AND N ") +
                 (Partial ? "STARTING WITH" : "=") + " :K");
    query.ParamByName("ID").Value = set.FieldByName("ID").Value();
    query.ParamByName("K").Value = Variant(Key.AsString());
    query.Open();
    return query.Fields(0).AsInteger() == 1;
  };
}

// True when a nearest search over Fields (leading fields of an ascending index) compares N
// without case and its other fields are ones the engine orders as the platform compares them
// (I, B): then the engine's order is the search's.
bool EngineOrdersTheSearch(std::span<const Qvlindex::TIndexFieldDef> Fields) {
  bool collation = false;
  for (size_t i = 0; i < Fields.size(); ++i) {
    const std::string& name = Fields[i].Field->FieldName();
    if (Fields[i].Descending || (name != "N" && name != "I" && name != "B"))
      return false;
    collation = collation || CollationDecides(Fields, i);
  }
  return collation;
}

// The values of Fields of the engine's first row at or after Values (Null first) in the order
// of Fields, or nothing when every row is before; raises as the fields' SearchKey.
std::optional<std::vector<Variant>> EngineNearest(std::span<const Qvlindex::TIndexFieldDef> Fields,
                                                  std::span<const Variant> Values) {
  std::vector<Variant> key;
  for (size_t i = 0; i < Fields.size() && i < Values.size(); ++i)
    key.push_back(Fields[i].Field->SearchKey(Values[i]));
  // Lexicographic: field i after its key, or equal to it and the rest decides; the last field
  // may equal it.
  std::string where = "1 = 1", list;
  for (size_t i = key.size(); i-- > 0;) {
    const std::string& c = Fields[i].Field->FieldName();
    const std::string p = ":K" + std::to_string(i);
    if (i + 1 == key.size())
      where = key[i].IsNull() ? "1 = 1" : c + " >= " + p;
    else
      where = key[i].IsNull()
                  ? "(" + c + " IS NOT NULL OR (" + c + " IS NULL AND " + where + "))"
                  : "(" + c + " > " + p + " OR (" + c + " = " + p + " AND " + where + "))";
  }
  for (size_t i = 0; i < key.size(); ++i)
    list += (i == 0 ? "" : ", ") + Fields[i].Field->FieldName();
  ib::TIBQuery query(nullptr);
  query.SetDatabase(&World().Db);
  query.SetSQL("SELECT FIRST 1 " + list + " FROM T WHERE " + where + " ORDER BY " + list);
  for (size_t i = 0; i < key.size(); ++i)
    if (!key[i].IsNull())
      query.ParamByName("K" + std::to_string(i)).Value = key[i];
  query.Open();
  if (query.Eof())
    return std::nullopt;
  std::vector<Variant> values;
  for (size_t i = 0; i < key.size(); ++i)
    values.push_back(query.Fields(static_cast<int>(i)).Value());
  return values;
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
    Qvlset::TQVFindIndex& index = s.Panel->FindIndex();
    const std::vector<Qvlindex::TIndexFieldDef> fields = qvfuzz::IndexFields(index);
    const qvfuzz::TEngineMatch collation = CollationMatch();

    switch (how % 3) {
    case 0: { // FindKey: an exact Locate over the index fields
      qvfuzz::MoveTo(set, steps);
      const int64_t start = qvfuzz::Where(set);
      bool found = false;
      try {
        found = index.FindKey(key);
      } catch (const rtl::Exception&) {
        QVFUZZ_CHECK(qvfuzz::Where(set) == start);
        return 0;
      }
      if (found)
        QVFUZZ_CHECK(!set.Eof() &&
                     qvfuzz::Matches(Searched(fields, key), SearchedValues(key), false, collation));
      else
        QVFUZZ_CHECK(qvfuzz::Where(set) == start);
      break;
    }
    case 1: {                // FindNearest: a partial Locate, else the base nearest search
      int64_t expected = -2; // -2: the base search refuses the key
      // Where N's collation decides, the engine's nearest row's searched fields (none: the last).
      std::optional<std::optional<std::vector<Variant>>> engine;
      try {
        const std::vector<Variant> values = qvfuzz::BaseKeyValues(key, fields.size());
        const std::vector<Qvlindex::TIndexFieldDef> searched = Searched(fields, VarArrayOf(values));
        // A key beyond what its field holds is left to the scan.
        bool within = true;
        for (size_t i = 0; i < searched.size() && i < values.size(); ++i) {
          const Variant k = searched[i].Field->SearchKey(values[i]);
          within = within && (k.IsNull() || !searched[i].Field->BeyondTheField(k));
        }
        if (within && EngineOrdersTheSearch(searched))
          engine = EngineNearest(searched, values);
        else
          expected = qvfuzz::NearestId(set, fields, values);
      } catch (const rtl::Exception&) {
        // the base search refuses the key as well
      }
      set.Last();
      const int64_t last = qvfuzz::Where(set);
      qvfuzz::MoveTo(set, steps);
      const int64_t start = qvfuzz::Where(set);
      bool partial = false;
      try {
        partial = static_cast<QvlIBSet::TQVIBFindIndex&>(index).TableFindKey(key, false);
      } catch (const rtl::Exception&) {
        QVFUZZ_CHECK(qvfuzz::Where(set) == start);
        return 0;
      }
      if (partial) {
        QVFUZZ_CHECK(!set.Eof() &&
                     qvfuzz::Matches(Searched(fields, key), SearchedValues(key), true, collation));
        qvfuzz::MoveTo(set, steps);
      } else {
        QVFUZZ_CHECK(qvfuzz::Where(set) == start);
      }
      try {
        index.FindNearest(key);
      } catch (const rtl::Exception&) {
        return 0;
      }
      if (partial)
        QVFUZZ_CHECK(qvfuzz::Matches(Searched(fields, key), SearchedValues(key), true, collation));
      else if (engine && *engine) {
        QVFUZZ_CHECK(!set.Eof());
        const std::vector<Qvlindex::TIndexFieldDef> searched =
            Searched(fields, VarArrayOf(qvfuzz::BaseKeyValues(key, fields.size())));
        for (size_t i = 0; i < searched.size() && i < (*engine)->size(); ++i)
          QVFUZZ_CHECK(db::CompareValues(searched[i].Field->Value(), (**engine)[i], false) == 0);
      } else if (engine)
        QVFUZZ_CHECK(qvfuzz::Where(set) == last);
      else if (expected != -2)
        QVFUZZ_CHECK(qvfuzz::Where(set) == (expected == -1 ? last : expected));
      break;
    }
    default: // the table's Locate over one to three columns
      qvfuzz::CheckLocate(in, set, Columns, how, steps, key, collation);
    }
  } catch (const rtl::Exception&) {
    // a platform error is an answer
  }
  return 0;
}
