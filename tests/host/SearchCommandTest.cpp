// The search command on the three add-on modules, loaded from the build: one body over a table
// of families searching the sample customers exactly (a hit, a miss) and to the nearest record,
// through the find panel and through the find dialog, on sample files made in a fresh
// temporary folder; and its failures, each naming what was wrong and leaving no module loaded.
#include "SearchCommand.h"
#include "SampleCustomers.h"
#include "ado/ADODB.h"

#include "PaletteCommand.h"
#include "rtl/Module.h"
#include "support/TempFolder.h"
#include "vcl/Palette.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using qvtest::TTempFolder;

struct TFamily {
  const char* Module; // the module file
  const char* File;   // the sample file's name in the test's folder
};

const TFamily Families[] = {
    {QVTEST_IB_MODULE, "customers.fdb"},
    {QVTEST_ADO_MODULE, "customers.sqlite"},
    {QVTEST_CLIENT_MODULE, "customers.cds"},
};

struct TSearchCase {
  const char* What;                // for failure messages
  bool Nearest;                    // FindNearest, else FindKey
  std::vector<std::string> Values; // typed into the key fields
  const char* Line;                // what the command prints for the record
};

// What every family finds alike: both key fields typed, or a leading text for the nearest.
const TSearchCase Searches[] = {
    {"exact hit on both fields", false, {"Müller", "Karl"}, "found: #6 Müller, Karl (Bern)"},
    {"exact hit ignoring the last name's case",
     false,
     {"müller", "Jörg"},
     "found: #5 Müller, Jörg (Zürich)"},
    {"exact miss", false, {"Nowak", "Jan"}, "not found"},
    {"nearest to a leading text", true, {"Ro"}, "found: #9 Rossi, Giulia (Torino)"},
    {"nearest between two names", true, {"Mo"}, "found: #5 Müller, Jörg (Zürich)"},
    {"nearest beyond the last", true, {"Zeller"}, "found: #10 Straße, Uwe (Kassel)"},
};

void ExpectNothingLeft() {
  EXPECT_TRUE(rtl::LoadedModules().empty());
  EXPECT_FALSE(vcl::PaletteStarted());
}

// Runs the command and answers what it printed; Found receives its answer.
std::string Search(const host::TSearchOptions& Options, bool* Found = nullptr) {
  std::ostringstream out;
  const bool found = host::RunSearch(Options, out);
  if (Found != nullptr)
    *Found = found;
  return out.str();
}

TEST(SearchCommand, EachModuleFindsTheSampleCustomersThroughItsPanelAndItsDialog) {
  for (const TFamily& family : Families) {
    SCOPED_TRACE(family.Module);
    TTempFolder folder;
    const std::string file = folder.File(family.File);
    bool first = true;
    for (bool dialog : {false, true}) {
      for (const TSearchCase& c : Searches) {
        SCOPED_TRACE(std::string(c.What) + (dialog ? " through the dialog" : " through the panel"));
        bool found = false;
        const std::string text = Search({family.Module, dialog, c.Nearest, file, c.Values}, &found);
        // The file is made by the first search only, and every later one reads it again.
        const std::string created = first ? "created " + file + "\n" : "";
        EXPECT_EQ(text, created + c.Line + "\n");
        EXPECT_EQ(found, std::string(c.Line) != "not found");
        first = false;
        ExpectNothingLeft();
      }
    }
  }
}

TEST(SearchCommand, TheFamilyComesFromTheModuleAndItsDefaultFileFromTheDataFolder) {
  TTempFolder folder;
  const std::string data = (folder.Path() / "data home").string();
  const char* before = std::getenv("XDG_DATA_HOME");
  const std::string saved = before != nullptr ? before : "";
  ::setenv("XDG_DATA_HOME", data.c_str(), 1);
  const std::string text = Search({QVTEST_CLIENT_MODULE, false, false, "", {"Bauer", "Jonas"}});
  if (before != nullptr)
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
  const std::string file = data + "/quorvel/customers.cds";
  EXPECT_EQ(text, "created " + file + "\nfound: #2 Bauer, Jonas (Graz)\n");
  EXPECT_TRUE(std::filesystem::exists(file));
}

// Runs the command expecting a failure of kind E whose message holds each of Parts.
template <class E>
void ExpectFailure(const host::TSearchOptions& Options, std::vector<std::string> Parts) {
  try {
    Search(Options);
    ADD_FAILURE() << "no failure";
  } catch (const E& error) {
    for (const std::string& part : Parts)
      EXPECT_NE(error.Message().find(part), std::string::npos) << error.Message();
  }
  ExpectNothingLeft();
}

TEST(SearchCommand, FailuresNameTheModuleFileOrValue) {
  TTempFolder folder;
  const std::string notAFolder = folder.File("plain file");
  std::ofstream(notAFolder) << "text";
  {
    SCOPED_TRACE("unknown module");
    ExpectFailure<rtl::EPackageError>({"/nowhere/libQuorvelNone.so", false, false, "", {"x"}},
                                      {"/nowhere/libQuorvelNone.so"});
  }
  for (const TFamily& family : Families) {
    SCOPED_TRACE(family.Module);
    const std::string below = notAFolder + "/" + family.File;
    ExpectFailure<samples::ESampleError>({family.Module, false, false, below, {"x"}}, {below});
    ExpectFailure<samples::ESampleError>({family.Module, false, false, notAFolder, {"x"}},
                                         {"cannot open", notAFolder});
    const std::string file = folder.File(family.File);
    ExpectFailure<host::EHostError>({family.Module, true, false, file, {"a", "b", "c"}},
                                    {"3 values", "[BY_NAME]", "2 fields"});
  }
}

} // namespace

namespace {

// The sample files the search opens are what the modules' own searches need: ordered by
// BY_NAME, and for the ADO family a server cursor that seeks on it.
TEST(SampleCustomers, EachFamilyOpensOrderedByNameAndTheAdoCursorSeeks) {
  TTempFolder folder;
  const samples::TSampleFamily families[] = {samples::TSampleFamily::InterBase,
                                             samples::TSampleFamily::Ado,
                                             samples::TSampleFamily::Client};
  for (samples::TSampleFamily family : families) {
    SCOPED_TRACE(samples::FamilyName(family));
    const std::string file = folder.File(samples::DefaultFile(family).filename().string());
    for (bool created : {true, false}) {
      const std::unique_ptr<samples::TSample> sample = samples::OpenSample(family, file);
      EXPECT_EQ(sample->Created(), created);
      db::TDataSet& ds = sample->DataSet();
      EXPECT_EQ(ds.RecordCount(), static_cast<int64_t>(samples::Customers().size()));
      EXPECT_EQ(ds.CurrentIndexName(), samples::ByNameIndex);
      EXPECT_EQ(ds.CurrentIndexFieldNames(), "LAST_NAME;FIRST_NAME");
      EXPECT_EQ(ds.FieldByName("LAST_NAME").AsString(), "Andersen");
      if (auto* adoSet = rtl::DynCast<ado::TCustomADODataSet>(&ds)) {
        EXPECT_TRUE(adoSet->Supports({ado::TCursorOption::coSeek, ado::TCursorOption::coIndex}));
      }
    }
  }
}

} // namespace
