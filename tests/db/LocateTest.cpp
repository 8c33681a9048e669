// Locate's semantics as tables of cases over six customers: field lists "A;B;", one key value or
// an array of them, Null matching only Null, numbers matching keys of other types that convert
// exactly, dates, case-insensitive matching by Unicode folding, partial keys, no key fields, no
// match leaving the record where it was, and the errors for unknown fields, closed data sets and
// key counts that do not fit.
#include <quorvel/db/DataSet.h>
#include <quorvel/db/Locate.h>

#include "VariantPrinter.h"
#include "support/MemoryDataSet.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using db::TFieldType;
using db::TLocateOption;
using db::TLocateOptions;
using rtl::TDecimal;
using rtl::Variant;

// Key and field values: a date-time, an Integer, a BCD(2) amount given in cents.
Variant Date(int Y, int M, int D, int H = 0) {
  return Variant::FromDateTime(rtl::EncodeDateTime(Y, M, D, H));
}
Variant Int(int32_t V) {
  return Variant(V);
}
Variant Money(int64_t Cents) {
  return Variant(TDecimal{Cents, 2});
}

constexpr TLocateOptions None{};
constexpr TLocateOptions Ci{TLocateOption::loCaseInsensitive};
constexpr TLocateOptions Partial{TLocateOption::loPartialKey};
constexpr TLocateOptions CiPartial{TLocateOption::loCaseInsensitive, TLocateOption::loPartialKey};

// The record each search starts from: neither the first nor the last, so that a search that
// started from the current record, or one that moved on failure, shows.
constexpr int64_t StartRecNo = 4;

struct TLocateCase {
  const char* KeyFields;
  Variant KeyValues;
  TLocateOptions Options;
  int64_t Found; // the record made current, from 1; 0 when Locate answers false
};

// The call a case makes, as a trace line.
std::string Describe(const TLocateCase& c) {
  std::string options;
  if (c.Options.Contains(TLocateOption::loCaseInsensitive))
    options += " loCaseInsensitive";
  if (c.Options.Contains(TLocateOption::loPartialKey))
    options += " loPartialKey";
  return std::string("Locate(\"") + c.KeyFields + "\", " + c.KeyValues.ToDisplay() + " (" +
         rtl::VarTypeName(c.KeyValues.VarType()) + "), [" + options + " ])";
}

class LocateFixture : public ::testing::Test {
protected:
  LocateFixture()
      : DataSet_({{"ID", TFieldType::ftInteger},
                  {"NAME", TFieldType::ftString, 20},
                  {"CITY", TFieldType::ftString, 20},
                  {"BORN", TFieldType::ftDate},
                  {"SCORE", TFieldType::ftFloat},
                  {"AMOUNT", TFieldType::ftBCD, 2},
                  {"CODE", TFieldType::ftFixedChar, 4}},
                 {
                     {Int(1), Variant("Straße"), Variant("Berlin"), Date(1980, 5, 1), Variant(2.5),
                      Money(1050), Variant("AB  ")},
                     {Int(42), Variant("Smith"), Variant("london"), Date(1990, 1, 2), rtl::Null(),
                      Money(0), Variant("CD  ")},
                     {Int(7), rtl::Null(), Variant("Berlin"), rtl::Null(), Variant(2.0),
                      Money(9999), rtl::Null()},
                     {Int(3), Variant("smithers"), Variant("Paris"), Date(1990, 1, 2),
                      Variant(7.25), Money(100), Variant("AB  ")},
                     {Int(2), Variant(""), Variant("Köln"), Date(2000, 2, 29), Variant(0.0),
                      Money(-310), Variant("EF  ")},
                     {Int(0), Variant("ıstanbul"), Variant("İzmir"), Date(2001, 1, 1), rtl::Null(),
                      rtl::Null(), Variant("GH  ")},
                 }) {
    DataSet_.Rename("Customers");
    DataSet_.Open();
  }

  // Makes record StartRecNo current.
  void GoToStart() {
    DataSet_.First();
    while (DataSet_.RecNo() < StartRecNo)
      DataSet_.Next();
  }

  // Runs each case from the start record: the answer, the record made current (or kept).
  void CheckCases(const std::vector<TLocateCase>& Cases) {
    for (const TLocateCase& c : Cases) {
      SCOPED_TRACE(Describe(c));
      GoToStart();
      bool found = false;
      try {
        found = DataSet_.Locate(c.KeyFields, c.KeyValues, c.Options);
      } catch (const std::exception& e) {
        ADD_FAILURE() << "raised: " << e.what();
        continue;
      }
      EXPECT_EQ(found, c.Found != 0);
      EXPECT_EQ(DataSet_.RecNo(), c.Found != 0 ? c.Found : StartRecNo);
      if (found) {
        EXPECT_FALSE(DataSet_.Eof()); // a loop over the following records can start here
      }
    }
  }

  qvtest::TMemoryDataSet DataSet_;
};

// The searches that answer as they should over the six customers.
std::vector<TLocateCase> LocateCases() {
  const Variant null = rtl::Null();
  return {
      // one integer field: keys of every numeric type and text that converts exactly
      {"ID", Int(42), None, 2},
      {"ID", Variant(int64_t{42}), None, 2},
      {"ID", Variant(42.0), None, 2},
      {"ID", Variant(TDecimal{4200, 2}), None, 2},
      {"ID", Variant("42"), None, 2},
      {"id", Int(7), None, 3},       // field names ignore ASCII case
      {"ID", Variant(2.5), None, 0}, // not rounded onto 2 or 3
      {"ID", Variant("2.5"), None, 0},
      {"ID", Variant(TDecimal{25, 1}), None, 0},
      {"ID", null, None, 0},
      // Null matches only Null, and the empty string is not Null
      {"NAME", null, None, 3},
      {"NAME", Variant(""), None, 5},
      {"SCORE", null, None, 2},
      {"BORN", null, None, 3},
      // text: bytes, or Unicode case folding; partial keys are prefixes
      {"NAME", Variant("Smith"), None, 2},
      {"NAME", Variant("smith"), None, 0},
      {"NAME", Variant("smith"), Ci, 2},
      {"NAME", Variant("Smith "), None, 0},
      {"NAME", Variant("STRASSE"), None, 0},
      {"NAME", Variant("STRASSE"), Ci, 1},
      {"NAME", Variant("strasse"), Ci, 1},
      {"NAME", Variant("Smi"), Partial, 2},
      {"NAME", Variant("smi"), Partial, 4},
      {"NAME", Variant("SMI"), Partial, 0},
      {"NAME", Variant("SMI"), CiPartial, 2},
      {"NAME", Variant("STRAS"), CiPartial, 1},
      {"NAME", Variant("SMITHERS"), CiPartial, 4},
      {"NAME", Variant("Smith"), Partial, 2},
      {"NAME", Variant(std::string(30, 'x')), None, 0}, // longer than the field: no match
      {"NAME", Variant("ISTANBUL"), Ci, 0},             // dotless i is not i
      {"CITY", Variant("izmir"), Ci, 0},                // nor is dotted capital I
      {"CITY", Variant("KÖLN"), Ci, 5},
      {"CITY", Variant("Berlin"), None, 1}, // the first of two matches
      {"CODE", Variant("AB"), None, 1},     // a fixed-length value's padding is no part of it
      {"CODE", Variant("ab"), Ci, 1},
      {"CODE", Variant("AB  "), None, 1},
      // floating point and exact decimals compare numerically
      {"SCORE", Variant(2.5), None, 1},
      {"SCORE", Variant("2.5"), None, 1},
      {"SCORE", Int(2), None, 3},
      {"SCORE", Variant(TDecimal{725, 2}), None, 4},
      {"AMOUNT", Variant(TDecimal{105, 1}), None, 1},
      {"AMOUNT", Variant(10.5), None, 1},
      {"AMOUNT", Variant("10.50"), None, 1},
      {"AMOUNT", Variant(10.505), None, 0},
      {"AMOUNT", Variant("10.501"), None, 0}, // compared as written, not rounded onto 10.50
      {"AMOUNT", Variant(TDecimal{10501, 3}), None, 0},
      {"AMOUNT", Variant(TDecimal{10500, 3}), None, 1},
      // text longer than the field equals no value, and no value starts with it
      {"NAME", Variant("Smith" + std::string(20, 'x')), None, 0},
      {"NAME", Variant("Smith" + std::string(20, 'x')), Partial, 0},
      {"NAME", Variant("Smith" + std::string(20, 'x')), CiPartial, 0},
      {"AMOUNT", Variant(-3.1), None, 5},
      {"AMOUNT", Int(1), None, 4},
      // dates match dates, and text that reads as one
      {"BORN", Date(1990, 1, 2), None, 2},
      {"BORN", Variant("1990-01-02"), None, 2},
      {"BORN", Variant("2000-02-29"), None, 5},
      // several fields: an array with one element per field, every part must match
      {"ID;NAME", rtl::VarArrayOf({Int(42), Variant("Smith")}), None, 2},
      {"ID;NAME;", rtl::VarArrayOf({Int(42), Variant("Smith")}), None, 2},
      {"ID;;NAME", rtl::VarArrayOf({Int(42), Variant("Smith")}), None, 2},
      {" ID ; NAME ", rtl::VarArrayOf({Int(42), Variant("Smith")}), None, 2},
      {"ID;NAME", rtl::VarArrayOf({Int(42), Variant("Jones")}), None, 0},
      {"CITY;NAME", rtl::VarArrayOf({Variant("berlin"), null}), Ci, 3},
      {"CITY;NAME", rtl::VarArrayOf({Variant("Berlin"), null}), None, 3},
      {"CITY;BORN", rtl::VarArrayOf({Variant("Berlin"), Date(1980, 5, 1)}), None, 1},
      {"NAME;CITY", rtl::VarArrayOf({Variant("SMI"), Variant("PAR")}), CiPartial, 4},
      {"CITY;ID", rtl::VarArrayOf({Variant("Berlin"), Variant("7")}), None, 3},
      // no key fields: the first record matches
      {"", Int(42), None, 1},
      {";", null, None, 1},
      {" ; ", null, Ci, 1},
  };
}

// Keys judged as written: a tiny double that prints in exponent form is not rounded onto 0, a
// date-time key with a time of day equals no date, and text in exponent form that converts to
// the integer field finds its record.
std::vector<TLocateCase> MisjudgedKeys() {
  return {
      {"ID", Variant(1e-5), None, 0},           {"AMOUNT", Variant(0.00001), None, 0},
      {"BORN", Date(2000, 2, 29, 12), None, 0}, {"BORN", Variant("1990-01-02 08:00"), None, 0},
      {"ID", Variant("7e0"), None, 3},
  };
}

TEST_F(LocateFixture, TableOfSearches) {
  CheckCases(LocateCases());
}

TEST_F(LocateFixture, KeysAreJudgedAsTheFieldWouldTakeThem) {
  CheckCases(MisjudgedKeys());
}

TEST_F(LocateFixture, NoMatchLeavesEofAndTheRecordAsTheyWere) {
  DataSet_.Last();
  DataSet_.Next();
  ASSERT_TRUE(DataSet_.Eof());
  EXPECT_FALSE(DataSet_.Locate("NAME", Variant("nobody"), None));
  EXPECT_TRUE(DataSet_.Eof());
  EXPECT_EQ(DataSet_.RecNo(), 6);
  EXPECT_EQ(DataSet_.FieldByName("ID").AsInteger(), 0);

  EXPECT_TRUE(DataSet_.Locate("ID", Int(42), None));
  EXPECT_FALSE(DataSet_.Eof());
  EXPECT_EQ(DataSet_.FieldByName("NAME").AsString(), "Smith");
}

TEST_F(LocateFixture, AnErrorMidSearchLeavesTheRecordWhereItWas) {
  GoToStart();
  DataSet_.FailNext = true;
  EXPECT_THROW(DataSet_.Locate("NAME", Variant("nobody"), None), db::EDatabaseError);
  DataSet_.FailNext = false;
  EXPECT_EQ(DataSet_.RecNo(), StartRecNo);
}

TEST_F(LocateFixture, AKeyTheFieldCannotHoldRaisesTheFieldsErrorAndMovesNothing) {
  struct TCase {
    const char* KeyFields;
    Variant KeyValues;
    TLocateOptions Options;
    const char* Named; // the field and the value
  };
  const TCase cases[] = {
      {"ID", Variant("abc"), None, "[ID] (Integer) cannot take [abc]"},
      {"ID", Variant("abc"), Partial, "[ID] (Integer) cannot take [abc]"},
      {"ID", Variant(3e9), None, "[ID] (Integer) cannot take 3e+09"},
      {"SCORE", Variant("x"), None, "[SCORE] (Float) cannot take [x]"},
      {"BORN", Variant("not a date"), None, "[BORN] (Date) cannot take [not a date]"},
      {"BORN", Variant("2023-02-30"), None, "[BORN] (Date) cannot take [2023-02-30]"},
      {"AMOUNT", Variant("1e30"), None, "[AMOUNT]"},
      {"CITY;ID", rtl::VarArrayOf({Variant("Berlin"), Variant("abc")}), None, "[ID]"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.KeyFields) + " <- " + c.KeyValues.ToDisplay());
    GoToStart();
    try {
      DataSet_.Locate(c.KeyFields, c.KeyValues, c.Options);
      ADD_FAILURE() << "raised nothing";
    } catch (const rtl::EConvertError& e) {
      EXPECT_NE(e.Message().find(c.Named), std::string::npos) << e.Message();
    }
    EXPECT_EQ(DataSet_.RecNo(), StartRecNo);
  }
}

struct TLocateErrorCase {
  const char* KeyFields;
  Variant KeyValues;
  std::vector<std::string> Named; // what the message must contain besides the data set's name
};

TEST_F(LocateFixture, UnknownFieldsAndKeyCountsThatDoNotFitRaiseAndMoveNothing) {
  const TLocateErrorCase cases[] = {
      {"NOSUCH", Int(1), {"[NOSUCH]"}},
      {"NAME;NOSUCH", rtl::VarArrayOf({Variant("Smith"), Int(1)}), {"[NOSUCH]"}},
      {"ID;NAME", Int(42), {}},
      {"ID;NAME", rtl::VarArrayOf({Int(42)}), {"2", "1"}},
      {"ID;NAME", rtl::VarArrayOf({Int(42), Variant("Smith"), Variant("x")}), {"2", "3"}},
      {"ID;NAME", rtl::VarArrayCreate({rtl::TVarArrayBound{0, 1}, rtl::TVarArrayBound{0, 0}}), {}},
  };
  for (const TLocateErrorCase& c : cases) {
    SCOPED_TRACE(std::string(c.KeyFields) + " <- " + c.KeyValues.ToDisplay());
    GoToStart();
    try {
      DataSet_.Locate(c.KeyFields, c.KeyValues, None);
      ADD_FAILURE() << "raised nothing";
    } catch (const db::EDatabaseError& e) {
      EXPECT_NE(e.Message().find("Customers"), std::string::npos) << e.Message();
      for (const std::string& part : c.Named)
        EXPECT_NE(e.Message().find(part), std::string::npos) << e.Message();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "raised another error: " << e.what();
    }
    EXPECT_EQ(DataSet_.RecNo(), StartRecNo);
  }
}

TEST_F(LocateFixture, AClosedDataSetRefusesToSearch) {
  DataSet_.Close();
  try {
    DataSet_.Locate("ID", Int(42), None);
    ADD_FAILURE() << "raised nothing";
  } catch (const db::EDatabaseError& e) {
    EXPECT_NE(e.Message().find("Customers"), std::string::npos) << e.Message();
  }
  EXPECT_THROW(DataSet_.Locate("", rtl::Null(), None), db::EDatabaseError);
}

// ---- the nearest search's matcher

// Offers every record of DataSet to a matcher over Fields (name, case-insensitive, descending)
// and Keys; answers the ID of the record kept (0 for none) and the reads it took per record.
struct TNearestResult {
  int Id;
  double ReadsPerRecord;
};
TNearestResult Nearest(qvtest::TMemoryDataSet& DataSet,
                       std::vector<std::tuple<const char*, bool, bool>> Fields,
                       std::vector<Variant> Keys) {
  db::TNearestMatcher nearest;
  for (size_t i = 0; i < Fields.size(); ++i) {
    const auto& [name, caseInsensitive, descending] = Fields[i];
    nearest.Add(DataSet.FieldByName(name), Keys[i], caseInsensitive, descending);
  }
  int id = 0;
  const int readsBefore = DataSet.Reads;
  for (DataSet.First(); !DataSet.Eof(); DataSet.Next())
    if (nearest.Offer())
      id = static_cast<int>(DataSet.Rows[static_cast<size_t>(DataSet.RecNo() - 1)][0].AsInteger());
  EXPECT_EQ(nearest.HasBest(), id != 0);
  return {id, double(DataSet.Reads - readsBefore) / double(DataSet.Rows.size())};
}

TEST(NearestMatcher, KeepsTheLeastKeyNotBelowTheWantedOneInTheIndexsOrder) {
  qvtest::TMemoryDataSet ds({{"ID", TFieldType::ftInteger},
                             {"CITY", TFieldType::ftString, 20},
                             {"NO", TFieldType::ftInteger}},
                            {{Variant(1), Variant("Wien"), Variant(3)},
                             {Variant(2), Variant("berlin"), Variant(5)},
                             {Variant(3), Variant("Köln"), Variant(2)},
                             {Variant(4), Variant("Berlin"), Variant(1)},
                             {Variant(5), Variant("Berlin"), Variant(5)},
                             {Variant(6), Variant(rtl::Null()), Variant(7)}});
  ds.Open();
  using F = std::vector<std::tuple<const char*, bool, bool>>;
  const F cityNo = {{"CITY", false, false}, {"NO", false, false}};
  const F cityCaseNo = {{"CITY", true, false}, {"NO", false, false}};
  const F cityDescNoDesc = {{"CITY", false, true}, {"NO", false, true}};
  struct Case {
    const char* What;
    F Fields;
    std::vector<Variant> Keys;
    int Id;
  } const cases[] = {
      {"exact, the earlier of equal keys", cityNo, {Variant("Berlin"), Variant(5)}, 5},
      {"between two keys", cityNo, {Variant("Berlin"), Variant(2)}, 5},
      {"by bytes, lower case sorts after", cityNo, {Variant("Wien"), Variant(4)}, 2},
      {"without case, the earlier of equal keys", cityCaseNo, {Variant("BERLIN"), Variant(5)}, 2},
      {"without case, before everything", cityCaseNo, {Variant("A"), Variant(0)}, 4},
      {"Null sorts first", cityNo, {Variant(rtl::Null()), Variant(0)}, 6},
      {"above every key", cityNo, {Variant("zz"), Variant(0)}, 0},
      {"descending: the next lower key", cityDescNoDesc, {Variant("Berlin"), Variant(4)}, 4},
      {"descending: an exact key", cityDescNoDesc, {Variant("Köln"), Variant(2)}, 3},
      {"descending: below every key", cityDescNoDesc, {Variant(rtl::Null()), Variant(0)}, 0},
  };
  for (const Case& c : cases) {
    const TNearestResult result = Nearest(ds, c.Fields, c.Keys);
    EXPECT_EQ(result.Id, c.Id) << c.What;
    EXPECT_EQ(result.ReadsPerRecord, 2.0) << c.What << ": each record's key is read once";
  }
  EXPECT_THROW(Nearest(ds, cityNo, {Variant("Berlin"), Variant("x")}), rtl::EConvertError);
}

} // namespace
