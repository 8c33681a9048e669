// The search command on the three add-on modules, loaded from the build: one body over a table
// of families searching the sample customers exactly (a hit, a miss) and to the nearest record,
// through the find panel and through the find dialog, on sample files made by the sample
// command in a fresh temporary folder; and its failures, each naming what was wrong, creating
// nothing and leaving no module loaded.
#include "SearchCommand.h"
#include "SampleCommand.h"
#include "SampleCustomers.h"
#include <quorvel/ado/ADODB.h>

#include "Environment.h"
#include "HostError.h"
#include "support/TempFolder.h"
#include <quorvel/rtl/Module.h>
#include <quorvel/vcl/Palette.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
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

// The options of a search through Module in Database (by the sample's index BY_NAME).
host::TSearchOptions Options(const char* Module, bool Dialog, bool Nearest, std::string Database,
                             std::vector<std::string> Values) {
  host::TSearchOptions options;
  options.Module = Module;
  options.Dialog = Dialog;
  options.Nearest = Nearest;
  options.Database.Database = std::move(Database);
  if (!options.Database.Database.empty())
    options.Database.Index = samples::ByNameIndex;
  options.Values = std::move(Values);
  return options;
}

// Runs the command and answers what it printed, the customer's text output read back as
// "found: #ID LAST, FIRST (CITY)"; Found receives its answer.
std::string Search(const host::TSearchOptions& Options, bool* Found = nullptr) {
  std::ostringstream out;
  const bool found = host::RunSearch(Options, out);
  if (Found != nullptr)
    *Found = found;
  std::map<std::string, std::string> fields;
  std::istringstream in(out.str());
  for (std::string line; std::getline(in, line);) {
    const size_t gap = line.find("  ");
    if (gap == std::string::npos)
      return out.str();
    fields[line.substr(0, gap)] = line.substr(line.find_first_not_of(' ', gap));
  }
  return "found: #" + fields["ID"] + " " + fields["LAST_NAME"] + ", " + fields["FIRST_NAME"] +
         " (" + fields["CITY"] + ")\n";
}

// Makes the sample files in Folder and answers what the sample command printed.
std::string MakeSamples(const std::string& Folder) {
  std::ostringstream out;
  host::RunSample(Folder, out);
  return out.str();
}

TEST(SearchCommand, EachModuleFindsTheSampleCustomersThroughItsPanelAndItsDialog) {
  TTempFolder folder;
  MakeSamples(folder.Path().string());
  for (const TFamily& family : Families) {
    SCOPED_TRACE(family.Module);
    const std::string file = folder.File(family.File);
    for (bool dialog : {false, true}) {
      for (const TSearchCase& c : Searches) {
        SCOPED_TRACE(std::string(c.What) + (dialog ? " through the dialog" : " through the panel"));
        bool found = false;
        const std::string text =
            Search(Options(family.Module, dialog, c.Nearest, file, c.Values), &found);
        EXPECT_EQ(text, std::string(c.Line) + "\n");
        EXPECT_EQ(found, std::string(c.Line) != "not found");
        ExpectNothingLeft();
      }
    }
  }
}

TEST(SearchCommand, TheFamilyComesFromTheModuleAndItsDefaultFileFromTheDataFolder) {
  TTempFolder folder;
  const std::string data = (folder.Path() / "data home").string();
  const std::string file = data + "/quorvel/customers.cds";
  const hosttest::TEnvironment home("XDG_DATA_HOME", data);
  // No sample yet: the search names the file and the command that makes it, and makes none.
  try {
    Search(Options(QVTEST_CLIENT_MODULE, false, false, "", {"Bauer", "Jonas"}));
    ADD_FAILURE() << "a search without its sample file succeeded";
  } catch (const host::EHostError& error) {
    EXPECT_NE(error.Message().find("[" + file + "]"), std::string::npos) << error.Message();
    EXPECT_NE(error.Message().find("qvhost sample"), std::string::npos) << error.Message();
  }
  EXPECT_FALSE(std::filesystem::exists(data));
  ExpectNothingLeft();

  EXPECT_NE(MakeSamples("").find("created " + file + "\n"), std::string::npos);
  EXPECT_EQ(Search(Options(QVTEST_CLIENT_MODULE, false, false, "", {"Bauer", "Jonas"})),
            "found: #2 Bauer, Jonas (Graz)\n");
  EXPECT_NE(MakeSamples("").find("exists " + file + "\n"), std::string::npos);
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
  MakeSamples(folder.Path().string());
  const std::string notAFolder = folder.File("plain file");
  std::ofstream(notAFolder) << "text";
  {
    SCOPED_TRACE("unknown module");
    ExpectFailure<host::EModuleError>(
        Options("/nowhere/libQuorvelNone.so", false, false, "", {"x"}),
        {"/nowhere/libQuorvelNone.so"});
  }
  for (const TFamily& family : Families) {
    SCOPED_TRACE(family.Module);
    const std::string below = notAFolder + "/" + family.File;
    ExpectFailure<host::EHostError>(Options(family.Module, false, false, below, {"x"}),
                                    {"[" + below + "]", "not found"});
    ExpectFailure<rtl::Exception>(Options(family.Module, false, false, notAFolder, {"x"}),
                                  {notAFolder});
    const std::string file = folder.File(family.File);
    ExpectFailure<host::EUsageError>(Options(family.Module, true, false, file, {"a", "b", "c"}),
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
