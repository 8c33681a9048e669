// The qvhost program as a user runs it on databases of their own, one body over a table of
// families: searches by a compound, a descending, a case-insensitive and a date index in each
// output format (the JSON parsed and checked), the choices the host makes or refuses to make
// alone, describe, and every exit status; a missing path creates nothing and a server's name is
// never taken for a local file; colour only on a terminal without NO_COLOR.
#include "Program.h"
#include "UserFixtures.h"

#include "support/PostgresCluster.h"
#include "support/TempFolder.h"
#include <quorvel/rtl/Strings.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/inotify.h>
#include <unistd.h>

namespace hosttest {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using qvtest::TTempFolder;

// A path set by the build; RunProgram starts it with execve, which does not look through PATH.
const std::string Host = QVTEST_QVHOST;

// One database family under test: the module to load and the way to make a database for it, so
// that the same test bodies run over each.
struct TUserFamily {
  const char* Module;
  // Makes the orders database in the given folder and answers the text to pass as --database.
  std::string (*Make)(const TTempFolder&);
  bool SeveralTables; // the database holds OtherTable besides the orders
};

// The order matters: the missing-path test pairs these rows by index with its own list of file
// names.
const TUserFamily UserFamilies[] = {
    {"QuorvelIB7", MakeFirebirdOrders, true},
    {"QuorvelAdo7", MakeSqliteOrders, true},
    {"QuorvelClient7", MakeClientOrders, false},
};

void WriteFile(const fs::path& File, const std::string& Text) {
  std::ofstream(File, std::ios::binary) << Text;
}

bool Contains(const std::string& Text, const std::string& Part) {
  return Text.find(Part) != std::string::npos;
}

// A search in Database's orders table, with Arguments after the table.
TRun SearchOrders(const TUserFamily& Family, const std::string& Database,
                  std::vector<std::string> Arguments) {
  // Program arguments are passed as they are, with no shell between, so the quotes and spaces in
  // the table's name need no escaping.
  std::vector<std::string> all{"search", Family.Module, "--database",
                               Database, "--table",     OrdersTable};
  all.insert(all.end(), Arguments.begin(), Arguments.end());
  return RunProgram(Host, all);
}

// One search and the order it must find; the same cases run against each family, so the engines
// have to agree on the results.
struct TJsonCase {
  const char* What;
  std::vector<std::string> Arguments; // after the table
  int Id;                             // the order found
};

// Each finds one order through an index of each kind; the record's values are checked for
// their JSON types below.
const TJsonCase JsonCases[] = {
    {"compound index by its fields", {"--index-fields", "REGION;CITY", "South", "Nice"}, 3},
    {"compound index, nearest by a leading field",
     {"--index", "BY_REGION_CITY", "--nearest", "North"},
     2},
    {"case-insensitive index", {"--index", "BY_CUSTOMER", "DAVE"}, 1},
    {"case-insensitive index through the dialog",
     {"--index", "BY_CUSTOMER", "--dialog", "ANNA"},
     2},
    {"date index", {"--index", "BY_ORDERED", "2024-02-29"}, 1},
    {"descending index", {"--index", "BY_AMOUNT_DESC", "250"}, 4},
    {"descending index, nearest", {"--index", "BY_AMOUNT_DESC", "--nearest", "100"}, 2},
};

// The orders as typed JSON, by ID.
json ExpectedOrder(int Id) {
  // Ids 1 to 3 have their own case and anything else gives order 4, so a new order needs a case of
  // its own here.
  switch (Id) {
  case 1:
    // Nested pairs that start with a string become a JSON object, and nullptr becomes JSON null,
    // the form expected for an empty NOTE column.
    return {{"ID", 1},        {"CUSTOMER", "Dave"},      {"REGION", "North"},
            {"CITY", "Oslo"}, {"ORDERED", "2024-02-29"}, {"AMOUNT", 12.5},
            {"NOTE", nullptr}};
  case 2:
    return {{"ID", 2},          {"CUSTOMER", "anna"},      {"REGION", "North"},
            {"CITY", "Bergen"}, {"ORDERED", "2023-12-31"}, {"AMOUNT", 99.95},
            {"NOTE", "rush"}};
  case 3:
    // The name has a letter outside ASCII and the note has quotes and a comma, which puts the JSON
    // and CSV escaping to the test.
    return {{"ID", 3},
            {"CUSTOMER", "Émile"},
            {"REGION", "South"},
            {"CITY", "Nice"},
            {"ORDERED", "2024-01-15"},
            {"AMOUNT", 5},
            {"NOTE", "say \"hi\", then go"}};
  default:
    return {{"ID", 4},        {"CUSTOMER", "Bob"},       {"REGION", "South"},
            {"CITY", "Lyon"}, {"ORDERED", "2022-07-04"}, {"AMOUNT", 250},
            {"NOTE", nullptr}};
  }
}

class HostProgram : public ::testing::Test {
protected:
  // The test framework builds a new fixture for each test, so no test sees the databases or files
  // of another.
  TTempFolder Folder;
};

TEST_F(HostProgram, SearchesTheUsersTablesByEveryKindOfIndexAndWritesTypedJson) {
  for (const TUserFamily& family : UserFamilies) {
    SCOPED_TRACE(family.Module);
    const std::string database = family.Make(Folder);
    // In the nearest cases the answer follows the index order. Descending amounts run 250, 99.95,
    // 12.5, 5, so the nearest to 100 is 99.95, order 2. For "North" alone, North;Bergen comes
    // before North;Oslo, which is order 2 again.
    for (const TJsonCase& c : JsonCases) {
      SCOPED_TRACE(c.What);
      std::vector<std::string> arguments{"--format", "json"};
      arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
      const TRun run = SearchOrders(family, database, arguments);
      // Stops here on a failure, with the program's own message, since json::parse would throw on
      // output that is not JSON.
      ASSERT_EQ(run.Status, 0) << run.Err;
      const json answer = json::parse(run.Out);
      EXPECT_EQ(answer["found"], true);
      EXPECT_EQ(answer["table"], OrdersTable);
      const json expected = ExpectedOrder(c.Id);
      ASSERT_TRUE(answer["record"].is_object()) << run.Out;
      // Walks the expected columns, so a further column in the answer would not fail the test.
      for (const auto& [name, value] : expected.items()) {
        SCOPED_TRACE(name);
        const json& got = answer["record"][name];
        // Numbers are compared as doubles, because 5 may be written as 5 or 5.0 depending on the
        // column's type; a number written as a string still fails.
        if (value.is_number()) {
          ASSERT_TRUE(got.is_number()) << got;
          EXPECT_DOUBLE_EQ(got.get<double>(), value.get<double>());
        } else {
          // Compares type and value together, so null does not pass for an empty string.
          EXPECT_EQ(got, value);
        }
      }
    }
    // A miss: exit status 1, and the JSON says so with no record.
    const TRun miss =
        SearchOrders(family, database, {"--format", "json", "--index", "BY_CUSTOMER", "Zed"});
    // A miss has its own status, which lets a script tell it from an error without reading the
    // output.
    EXPECT_EQ(miss.Status, 1) << miss.Err;
    const json answer = json::parse(miss.Out);
    EXPECT_EQ(answer["found"], false);
    // The record of a miss is null, not an empty object.
    EXPECT_TRUE(answer["record"].is_null());
  }
}

TEST_F(HostProgram, WritesTextAndCsvWithTheChosenColumns) {
  for (const TUserFamily& family : UserFamilies) {
    SCOPED_TRACE(family.Module);
    const std::string database = family.Make(Folder);
    // The key follows the options, and the columns are named in another order than the table's:
    // NOTE comes before ORDERED.
    const TRun csv = SearchOrders(
        family, database,
        {"--index", "BY_CUSTOMER", "--format", "csv", "--columns", "ID;NOTE;ORDERED", "Émile"});
    EXPECT_EQ(csv.Status, 0) << csv.Err;
    // A field with a comma or quotes is put in quotes and its own quotes are doubled, so the note
    // say "hi", then go becomes "say ""hi"", then go". The header and the plain fields stay bare.
    EXPECT_EQ(csv.Out, "ID,NOTE,ORDERED\n3,\"say \"\"hi\"\", then go\",2024-01-15\n");
    const TRun csvNull =
        SearchOrders(family, database,
                     {"--index", "BY_CUSTOMER", "--format", "csv", "--columns", "ID;NOTE", "bob"});
    // A null ends up as nothing after the comma. The key "bob" finds Bob because the index ignores
    // case.
    EXPECT_EQ(csvNull.Out, "ID,NOTE\n4,\n");
    const TRun text = SearchOrders(family, database,
                                   {"--index", "BY_CUSTOMER", "--columns", "CITY;NOTE", "anna"});
    EXPECT_EQ(text.Status, 0) << text.Err;
    // Text output has one column to a line, the name first and the value two spaces after the
    // longest name.
    EXPECT_EQ(text.Out, "CITY  Bergen\nNOTE  rush\n");
    const TRun none = SearchOrders(family, database, {"--index", "BY_CUSTOMER", "Zed"});
    EXPECT_EQ(none.Status, 1);
    // The miss is reported on standard output, as the answer to the search, and not as an error.
    EXPECT_EQ(none.Out, "not found\n");
  }
}

TEST_F(HostProgram, TextColumnsLineUpForWideAndCombiningCharacters) {
  const std::string database = MakeSqliteNames(Folder);
  const TRun run = RunProgram(Host, {"search", "QuorvelAdo7", "--database", database, "1"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  // Every name is four columns wide: the values start in column seven.
  EXPECT_EQ(run.Out, "ID    1\n"
                     "\u540d\u524d  Anna\n"
                     "Caf\u00e9  composed\n"
                     "Cafe\u0301  decomposed\n");
}

struct TKeyCase {
  const char* What;
  std::vector<std::string> Arguments; // after the table, before the value
  std::string Value;
  int Status;         // 0 found, 1 not found, 2 the field's conversion error
  const char* Answer; // the order's ID for 0, what the error names for 2
};

// Keys a field cannot hold raise the field's error; keys beyond what it holds (more places than
// its scale, text longer than it) compare exactly as written: no equal value, the nearest is the
// next one in the index's order. Alike in every family, for an exact and a nearest search.
const TKeyCase KeyCases[] = {
    {"no number, exact", {"--index", "BY_AMOUNT_DESC"}, "abc", 2, "[AMOUNT] "},
    {"no number, nearest", {"--index", "BY_AMOUNT_DESC", "--nearest"}, "abc", 2, "[AMOUNT] "},
    {"beyond any decimal, exact", {"--index", "BY_AMOUNT_DESC"}, "1e30", 2, "[AMOUNT] "},
    {"beyond any decimal, nearest",
     {"--index", "BY_AMOUNT_DESC", "--nearest"},
     "1e30",
     2,
     "[AMOUNT] "},
    {"no such date, exact", {"--index", "BY_ORDERED"}, "2023-02-30", 2, "[ORDERED] "},
    {"no such date, nearest",
     {"--index", "BY_ORDERED", "--nearest"},
     "2023-02-30",
     2,
     "[ORDERED] "},
    {"decimal at the scale, exact", {"--index", "BY_AMOUNT_DESC"}, "12.50", 0, "1"},
    {"more places than the scale, exact", {"--index", "BY_AMOUNT_DESC"}, "12.501", 1, ""},
    {"more places, rounding down onto a value, exact",
     {"--index", "BY_AMOUNT_DESC"},
     "12.499",
     1,
     ""},
    {"more places, nearest on a descending index",
     {"--index", "BY_AMOUNT_DESC", "--nearest"},
     "12.499",
     0,
     "3"},
    {"more places, nearest above a value",
     {"--index", "BY_AMOUNT_DESC", "--nearest"},
     "12.5001",
     0,
     "1"},
    {"text longer than its field, exact",
     {"--index", "BY_REGION_CITY"},
     "North" + std::string(40, 'x'),
     1,
     ""},
    {"text longer than its field, nearest",
     {"--index", "BY_REGION_CITY", "--nearest"},
     "North" + std::string(40, 'x'),
     0,
     "4"},
};

TEST_F(HostProgram, KeysBeyondTheirFieldsAnswerAlikeInEveryFamilyThroughPanelAndDialog) {
  for (const TUserFamily& family : UserFamilies) {
    SCOPED_TRACE(family.Module);
    const std::string database = family.Make(Folder);
    for (const TKeyCase& c : KeyCases) {
      for (const bool dialog : {false, true}) {
        SCOPED_TRACE(std::string(c.What) + (dialog ? ", dialog" : ", panel"));
        std::vector<std::string> arguments{"--format", "json", "--columns", "ID"};
        arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
        if (dialog)
          arguments.push_back("--dialog");
        arguments.push_back(c.Value);
        const TRun run = SearchOrders(family, database, arguments);
        EXPECT_EQ(run.Status, c.Status) << run.Out << run.Err;
        if (c.Status == 0) {
          EXPECT_EQ(json::parse(run.Out)["record"]["ID"], std::stoi(c.Answer)) << run.Out;
        }
        if (c.Status == 2) {
          EXPECT_TRUE(Contains(run.Err, c.Answer)) << run.Err;
          EXPECT_TRUE(Contains(run.Err, "[" + c.Value + "]")) << run.Err;
        }
      }
    }
  }
}

TEST_F(HostProgram, ChoosesTheOnlyTableAndThePrimaryKeyAndListsTheChoicesOtherwise) {
  for (const TUserFamily& family : UserFamilies) {
    SCOPED_TRACE(family.Module);
    const std::string database = family.Make(Folder);
    const std::string module = family.Module;

    // No index named, no primary key and four indexes: each is listed with its fields and
    // options.
    const TRun noIndex = SearchOrders(family, database, {"Dave"});
    EXPECT_EQ(noIndex.Status, 2) << noIndex.Err;
    for (const char* part :
         {"[BY_REGION_CITY] REGION;CITY", "[BY_AMOUNT_DESC] AMOUNT (descending",
          "[BY_CUSTOMER] CUSTOMER (case-insensitive", "[BY_ORDERED] ORDERED", "--index"})
      EXPECT_TRUE(Contains(noIndex.Err, part)) << part << "\n" << noIndex.Err;

    const TRun noTable = RunProgram(Host, {"search", module, "--database", database, "--index",
                                           "BY_CUSTOMER", "--format", "json", "Dave"});
    if (family.SeveralTables) {
      EXPECT_EQ(noTable.Status, 2);
      EXPECT_TRUE(Contains(noTable.Err, "[OTHER]")) << noTable.Err;
      EXPECT_TRUE(Contains(noTable.Err, "[Dave's \"big\" orders]")) << noTable.Err;
      // The other table's primary key is its index, and its name matches in any case.
      const TRun other =
          RunProgram(Host, {"search", module, "--database", database, "--table", "other", "1"});
      EXPECT_EQ(other.Status, 0) << other.Err;
      EXPECT_TRUE(Contains(other.Out, "NAME  one")) << other.Out;
    } else {
      EXPECT_EQ(noTable.Status, 0) << noTable.Err;
      EXPECT_EQ(json::parse(noTable.Out)["record"]["ID"], 1);
    }

    struct TUsageCase {
      std::vector<std::string> Arguments;
      const char* Says;
    };
    const TUsageCase usage[] = {
        {{"--index", "BY_CUSTOMR", "x"}, "did you mean [BY_CUSTOMER]?"},
        {{"--index", "BY_CUSTOMER", "--columns", "ID;CITTY", "x"}, "did you mean [CITY]?"},
        {{"--index", "BY_REGION_CITY", "a", "b", "c"}, "3 values"},
        {{"--index", "BY_CUSTOMER", "--format", "xml", "x"}, "[xml]"},
        {{"--index", "BY_CUSTOMER", "--index-fields", "CITY", "x"}, "excludes"},
        {{"--index-fields", "REGION;CITTY", "x", "y"}, "index field [CITTY] not found"},
        {{"--index-fields", "CITTY", "x"}, "did you mean [CITY]?"},
        {{"--index", "BY_CUSTOMER", "M\xfcller"},
         "value 1 [M\\xFCller] is not valid UTF-8 at byte offset 1"},
        {{"--index", "BY_REGION_CITY", "North", "Os\xe2\x82"},
         "value 2 [Os\\xE2\\x82] is not valid UTF-8 at byte offset 2"},
    };
    for (const TUsageCase& c : usage) {
      const TRun run = SearchOrders(family, database, c.Arguments);
      EXPECT_EQ(run.Status, 2) << c.Says;
      EXPECT_TRUE(Contains(run.Err, c.Says)) << run.Err;
    }
    // A value its key field cannot hold. (The InterBase family's Locate compares the text with
    // the dates and finds none instead: not found, exit status 1.)
    if (std::string_view(family.Module) != "QuorvelIB7") {
      const TRun run = SearchOrders(family, database, {"--index", "BY_ORDERED", "not a date"});
      EXPECT_EQ(run.Status, 2);
      EXPECT_TRUE(Contains(run.Err, "[not a date]")) << run.Err;
    }
    const TRun unknownTable = RunProgram(
        Host, {"search", module, "--database", database, "--table", "Daves orders", "x"});
    EXPECT_EQ(unknownTable.Status, 2);
    EXPECT_TRUE(Contains(unknownTable.Err, "[Daves orders] not found")) << unknownTable.Err;
  }
}

TEST_F(HostProgram, DescribesTablesColumnsAndIndexes) {
  for (const TUserFamily& family : UserFamilies) {
    SCOPED_TRACE(family.Module);
    const std::string database = family.Make(Folder);
    const TRun run = RunProgram(
        Host, {"describe", family.Module, "--database", database, "--table", OrdersTable});
    EXPECT_EQ(run.Status, 0) << run.Err;
    // Names are padded to the longest, CUSTOMER, plus two spaces, so ID is followed by 8 and
    // ORDERED by 3. The parts that end in a line break also prove that no options are listed after
    // those indexes.
    for (const char* part : {"table [Dave's \"big\" orders]", "  ID        ", "  ORDERED   Date",
                             "  CUSTOMER  String(30)", "[BY_REGION_CITY] REGION;CITY\n",
                             "[BY_AMOUNT_DESC] AMOUNT (descending)",
                             "[BY_CUSTOMER] CUSTOMER (case-insensitive)", "[BY_ORDERED] ORDERED\n"})
      EXPECT_TRUE(Contains(run.Out, part)) << part << "\n" << run.Out;
    if (family.SeveralTables) {
      EXPECT_TRUE(Contains(run.Out, "tables [Dave's \"big\" orders], [OTHER]")) << run.Out;
    }
  }
}

TEST_F(HostProgram, AMissingPathIsAnErrorNamingItAndCreatesNothing) {
  // This folder is not created, so each path below lacks its folder as well as its file.
  const fs::path missing = Folder.Path() / "no such folder";
  // One name for each row of UserFamilies, in the same order.
  const char* files[] = {"c.fdb", "c.sqlite", "c.cds"};
  for (size_t i = 0; i < std::size(UserFamilies); ++i) {
    SCOPED_TRACE(UserFamilies[i].Module);
    const std::string path = (missing / files[i]).string();
    for (const char* command : {"search", "describe"}) {
      std::vector<std::string> arguments{command, UserFamilies[i].Module, "--database", path};
      // A search without a value would end as a usage error, status 2, before the path mattered;
      // describe takes no value.
      if (std::string(command) == "search")
        arguments.push_back("x");
      const TRun run = RunProgram(Host, arguments);
      EXPECT_EQ(run.Status, 3) << run.Err;
      EXPECT_TRUE(Contains(run.Err, "not found")) << run.Err;
      // Looks for the folder, which would have to exist before any file in it could.
      EXPECT_FALSE(fs::exists(missing));
    }
  }
}

TEST_F(HostProgram, TheAdoFamilyTakesAConnectionStringAndNeverShowsItsPassword) {
  const std::string database = MakeSqliteOrders(Folder);
  // The path stands in quotes inside the connection string, so the string is read as key and value
  // pairs rather than as a file name.
  const TRun hit =
      RunProgram(Host, {"search", "QuorvelAdo7", "--database",
                        "Data Source=\"" + database + "\";Password=hunter2", "--table", OrdersTable,
                        "--index", "BY_CUSTOMER", "--columns", "ID", "bob"});
  EXPECT_EQ(hit.Status, 0) << hit.Err;
  EXPECT_EQ(hit.Out, "ID  4\n");
  const std::string missing = Folder.File("missing.sqlite");
  // Same form of connection string, now for a file that is not there, to bring out the error
  // message.
  const TRun miss = RunProgram(Host, {"search", "QuorvelAdo7", "--database",
                                      "Data Source=" + missing + ";Password=hunter2", "x"});
  EXPECT_EQ(miss.Status, 3) << miss.Err;
  // The message must name the file, so the user can see what was looked for, but leave out the
  // password that came in the same string.
  EXPECT_TRUE(Contains(miss.Err, "missing.sqlite")) << miss.Err;
  EXPECT_FALSE(Contains(miss.Err, "hunter2")) << miss.Err;
  // SQLite by default creates a missing file when it opens it, so a search that merely opened the
  // path would leave an empty database behind.
  EXPECT_FALSE(fs::exists(missing));
}

TEST_F(HostProgram, AServerNameIsNeverTakenForALocalFile) {
  // Nothing listens on port 1: the engine's own refusal comes back, and no file or folder
  // named after the server appears where the program runs.
  for (const char* name : {"127.0.0.1/1:orders.fdb", "127.0.0.1/1:/nowhere/orders.fdb"}) {
    SCOPED_TRACE(name);
    TRunOptions options;
    // The empty folder becomes the program's working folder, so a relative name wrongly used as a
    // file would show up in it.
    options.Folder = Folder.Path().string();
    const TRun run = RunProgram(
        Host, {"search", "QuorvelIB7", "--database", name, "--table", "T", "x"}, options);
    EXPECT_EQ(run.Status, 3) << run.Err;
    // This is how the host words a missing local file; its absence shows that the name went on to
    // the engine.
    EXPECT_FALSE(Contains(run.Err, "] not found")) << run.Err;
    EXPECT_TRUE(fs::is_empty(Folder.Path()));
  }
}

// The files the loader maps for Run's own process (its account: LD_DEBUG=files, each line led
// by the process id), by the names it gives. A child the run starts (a sanitizer's symbolizer)
// writes its own account to the same stream under its own id.
std::vector<std::string> MappedFiles(const TRun& Run) {
  std::vector<std::string> mapped;
  std::string program; // the id of the first process that speaks
  std::istringstream lines(Run.Err);
  for (std::string line; std::getline(lines, line);) {
    const size_t colon = line.find(':');
    const size_t file = line.find("file=");
    if (colon == std::string::npos || file == std::string::npos || file < colon)
      continue;
    const std::string id(rtl::TrimSpaces(std::string_view(line).substr(0, colon)));
    if (program.empty())
      program = id;
    if (id == program)
      mapped.push_back(line.substr(file + 5, line.find_first_of(" \n", file) - file - 5));
  }
  return mapped;
}

// --help and --version map no family, no engine, no module and no ICU: the loader's own
// account of every file it maps names only the base module and what lies below it. A search
// whose text is all ASCII maps its family and engine, but not ICU either.
TEST_F(HostProgram, HelpAndVersionLoadNoFamilyNorEngine) {
  const char* never[] = {"libquorvel-interbase",
                         "libquorvel-ado",
                         "libquorvel-clientdata",
                         "libQuorvelIB7",
                         "libQuorvelAdo7",
                         "libQuorvelClient7",
                         "libfbclient",
                         "libsqlite3",
                         "libpq",
                         "libtommath",
                         "libdeflate",
                         "libmariadb",
                         "libodbc",
                         "libicu"};
  TRunOptions options;
  options.Environment["LD_DEBUG"] = "files";
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    const TRun run = RunProgram(Host, {option}, options);
    EXPECT_EQ(run.Status, 0) << run.Err;
    const std::vector<std::string> mapped = MappedFiles(run);
    EXPECT_TRUE(std::find(mapped.begin(), mapped.end(), "libQuorvel7.so.1.14") != mapped.end())
        << run.Err; // the account is there at all
    for (const std::string& file : mapped)
      for (const char* name : never)
        EXPECT_FALSE(file.starts_with(name)) << file;
  }
  const TRun search =
      RunProgram(Host,
                 {"search", "QuorvelAdo7", "--database", MakeSqliteOrders(Folder), "--table",
                  OrdersTable, "--index", "BY_CUSTOMER", "--columns", "ID", "bob"},
                 options);
  EXPECT_EQ(search.Status, 0) << search.Err;
  const std::vector<std::string> mapped = MappedFiles(search);
  EXPECT_TRUE(std::find(mapped.begin(), mapped.end(), "libsqlite3.so.0") != mapped.end())
      << search.Err;
  for (const std::string& file : mapped)
    EXPECT_FALSE(file.starts_with("libicu") || file.find("/libicu") != std::string::npos) << file;
}

TEST_F(HostProgram, ModulesAndCommandsAreFoundByNameOrSuggested) {
  struct TCase {
    std::vector<std::string> Arguments;
    int Status;
    const char* Says; // on standard error
  };
  // Status 4 stands for a module that cannot be had and 2 for a mistake in the command line. The
  // first two rows run the same command, once for the error and once for the suggestion.
  const TCase cases[] = {
      {{"search", "quorvelib7", "x"}, 4, "[quorvelib7] not found"},
      {{"search", "quorvelib7", "x"}, 4, "did you mean [QuorvelIB7]?"},
      {{"search", "QuorvelAdo", "x"}, 4, "did you mean [QuorvelAdo7]?"},
      {{"search", "/nowhere/libQuorvelNone.so", "x"}, 4, "/nowhere/libQuorvelNone.so"},
      {{"palette", "QuorvelNone"}, 4, "[QuorvelNone] not found"},
      {{"frobnicate"}, 2, "unknown command [frobnicate]"},
      {{"serach", "QuorvelIB7", "x"}, 2, "did you mean [search]?"},
      {{"search", "QuorvelIB7"}, 2, "values"},
      {{"--color=sometimes", "palette"}, 2, "[sometimes]"},
      {{"search", "--frob", "QuorvelIB7", "x"}, 2, "--frob"},
  };
  for (const TCase& c : cases) {
    // First and last argument tell the rows apart in a failure message; both calls need a row with
    // at least one argument.
    SCOPED_TRACE(c.Arguments.front() + " " + c.Arguments.back());
    const TRun run = RunProgram(Host, c.Arguments);
    EXPECT_EQ(run.Status, c.Status) << run.Err;
    EXPECT_TRUE(Contains(run.Err, c.Says)) << run.Err;
    // Errors go to standard error alone, so a reader of the output is not handed half an answer.
    EXPECT_TRUE(run.Out.empty()) << run.Out;
  }
  // A module on QUORVEL_MODULE_PATH is found there before the build tree's.
  const fs::path modules = Folder.Path() / "modules";
  fs::create_directories(modules);
  // Copied under the file name that the search builds from QuorvelClient7, so the same module can
  // now be found in two places.
  fs::copy_file(fs::path(QVTEST_CLIENT_MODULE), modules / "libQuorvelClient7.so");
  TRunOptions options;
  // The first entry does not exist, so the search has to pass over it to the second.
  options.Environment["QUORVEL_MODULE_PATH"] = "/nowhere:" + modules.string();
  const TRun version = RunProgram(Host, {"--version"}, options);
  EXPECT_EQ(version.Status, 0) << version.Err;
  EXPECT_TRUE(Contains(version.Out, "qvhost 1.14")) << version.Out;
  EXPECT_TRUE(Contains(version.Out, "QuorvelIB7 1.14.0.0")) << version.Out;
  // The path in brackets tells which copy was found: the one in the test's folder, not the build
  // tree's.
  EXPECT_TRUE(Contains(version.Out, "QuorvelClient7 1.14.0.0 (" +
                                        (modules / "libQuorvelClient7.so").string() + ")"))
      << version.Out;

  const TRun help = RunProgram(Host, {"--help"});
  EXPECT_EQ(help.Status, 0);
  // The help must explain the exit statuses 0 to 4 that the tests here check.
  for (const char* line :
       {"0  found", "1  not found", "2  usage error", "3  data or engine", "4  module error"})
    EXPECT_TRUE(Contains(help.Out, line)) << line;
}

TEST_F(HostProgram, AnOutputThatCannotBeWrittenIsADataError) {
  const std::string database = MakeSqliteOrders(Folder);
  const std::vector<std::string> commands[] = {
      {"--version"},
      {"--help"},
      {"search", "QuorvelAdo7", "--database", database, "--table", OrdersTable, "--index",
       "BY_CUSTOMER", "bob"},
      {"search", "QuorvelAdo7", "--database", database, "--table", OrdersTable, "--index",
       "BY_CUSTOMER", "Zed"},
      {"describe", "QuorvelAdo7", "--database", database, "--table", OrdersTable},
      {"palette", "QuorvelClient7"},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command.front() + " " + command.back());
    TRunOptions full;
    full.OutputFile = "/dev/full";
    const TRun run = RunProgram(Host, command, full);
    EXPECT_EQ(run.Status, 3) << run.Err;
    EXPECT_TRUE(Contains(run.Err, "qvhost: write error: No space left on device")) << run.Err;
  }
}

TEST_F(HostProgram, ColoursOnlyOnATerminalWithoutNoColor) {
  struct TCase {
    const char* What;
    std::vector<std::string> Arguments;
    bool Terminal;
    const char* NoColor; // nullptr: unset
    bool Coloured;
  };
  const TCase cases[] = {
      {"a pipe", {"palette", "QuorvelClient7"}, false, nullptr, false},
      {"a pipe, always", {"--color=always", "palette", "QuorvelClient7"}, false, nullptr, true},
      {"a terminal", {"palette", "QuorvelClient7"}, true, nullptr, true},
      {"a terminal with NO_COLOR", {"palette", "QuorvelClient7"}, true, "1", false},
      {"a terminal with NO_COLOR empty", {"palette", "QuorvelClient7"}, true, "", true},
      {"a terminal, never",
       {"--color", "never", "palette", "QuorvelClient7"},
       true,
       nullptr,
       false},
      {"a terminal, never after the command",
       {"palette", "--color=never", "QuorvelClient7"},
       true,
       nullptr,
       false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TRunOptions options;
    options.Terminal = c.Terminal;
    if (c.NoColor != nullptr)
      options.Environment["NO_COLOR"] = c.NoColor;
    const TRun run = RunProgram(Host, c.Arguments, options);
    EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
    EXPECT_TRUE(Contains(run.Out, "TQVClientFindPanel")) << run.Out;
    EXPECT_EQ(Contains(run.Out, "\x1b["), c.Coloured);
  }
}

// The read is held by the host's test hook until the test lets it go or signals it, so what
// the program does never depends on how long the read takes.
TEST_F(HostProgram, ALongReadShowsProgressOnATerminalAndCtrlCStopsItWithNothingWritten) {
  const std::string database = MakeFirebirdMany(Folder);
  const std::vector<std::string> search{"search",    "QuorvelIB7", "--database",     database,
                                        "--table",   "MANY",       "--index-fields", "ID",
                                        "--columns", "ID",         "--nearest",      "999999999"};
  TRunOptions piped;
  piped.HoldRead = true;
  const TRun quiet = RunProgram(Host, search, piped);
  EXPECT_EQ(quiet.Status, 0) << quiet.Err;
  EXPECT_FALSE(Contains(quiet.Err, "rows/s")) << "no progress line into a pipe: " << quiet.Err;
  EXPECT_TRUE(Contains(quiet.Out, "ID  ")) << quiet.Out;

  TRunOptions terminal;
  terminal.Terminal = true;
  terminal.HoldRead = true;
  const TRun shown = RunProgram(Host, search, terminal);
  EXPECT_EQ(shown.Status, 0) << shown.Out;
  EXPECT_TRUE(Contains(shown.Out, "reading [")) << shown.Out;
  EXPECT_TRUE(Contains(shown.Out, " rows/s")) << shown.Out;
  // The line is erased before the record.
  const std::string after = shown.Out.substr(std::min(shown.Out.rfind("\x1b[K"), shown.Out.size()));
  EXPECT_TRUE(Contains(after, "ID")) << after;
  EXPECT_FALSE(Contains(after, "rows/s")) << after;

  // Ctrl-C, and SIGTERM with its own status, while the read is under way.
  for (const TStop& stop : Stops) {
    SCOPED_TRACE(stop.Says);
    for (const bool onTerminal : {true, false}) {
      TRunOptions options;
      options.Terminal = onTerminal;
      options.HoldRead = true;
      options.SignalWhenHeld = stop.Signal;
      const TRun stopped = RunProgram(Host, search, options);
      EXPECT_EQ(stopped.Status, stop.Status) << stopped.Out << stopped.Err;
      EXPECT_TRUE(Contains(stopped.Out + stopped.Err, stop.Says)) << stopped.Out << stopped.Err;
      EXPECT_FALSE(Contains(stopped.Out, "ID  ")) << stopped.Out;
      if (!onTerminal) {
        EXPECT_TRUE(stopped.Out.empty()) << stopped.Out;
      }
    }
  }
}

TEST_F(HostProgram, OnlyTheSampleCommandMakesTheSampleFilesThatSearchesFindByDefault) {
  const std::string data = (Folder.Path() / "data").string();
  TRunOptions options;
  // Points the default data folder into the test's own, so the user's real sample files are
  // neither read nor changed.
  options.Environment["XDG_DATA_HOME"] = data;
  // Names no database, which makes the host look for its sample file.
  const TRun before = RunProgram(Host, {"search", "QuorvelIB7", "Müller", "Karl"}, options);
  EXPECT_EQ(before.Status, 3);
  EXPECT_TRUE(Contains(before.Err, "qvhost sample")) << before.Err;
  // The failed search must not have made even the folder; it just names the command that does.
  EXPECT_FALSE(fs::exists(data));

  const TRun sample = RunProgram(Host, {"sample"}, options);
  EXPECT_EQ(sample.Status, 0) << sample.Err;
  // Each created file is reported with its full path, under quorvel in the data folder.
  for (const char* file : {"customers.fdb", "customers.sqlite", "customers.cds"})
    EXPECT_TRUE(Contains(sample.Out, "created " + data + "/quorvel/" + file)) << sample.Out;

  for (const char* module : {"QuorvelIB7", "QuorvelAdo7", "QuorvelClient7"}) {
    SCOPED_TRACE(module);
    // The two values are the last and the first name, given without --table or --index, so the
    // defaults have to lead to the same row in each family.
    const TRun hit = RunProgram(Host, {"search", module, "Müller", "Karl"}, options);
    EXPECT_EQ(hit.Status, 0) << hit.Err;
    // FIRST_NAME is the longest name with 10 letters, so the values start at column 13 and ID is
    // followed by 10 spaces.
    EXPECT_EQ(hit.Out, "ID          6\nLAST_NAME   Müller\nFIRST_NAME  Karl\nCITY        Bern\n");
    const TRun miss =
        RunProgram(Host, {"search", module, "--format", "json", "Nowak", "Jan"}, options);
    EXPECT_EQ(miss.Status, 1) << miss.Err;
    EXPECT_EQ(json::parse(miss.Out)["found"], false);
  }
  // Run without the options, so the folder now comes from the argument. The files are there
  // already, and the command reports them as existing and still succeeds.
  const TRun again = RunProgram(Host, {"sample", data + "/quorvel"});
  EXPECT_EQ(again.Status, 0) << again.Err;
  EXPECT_TRUE(Contains(again.Out, "exists " + data + "/quorvel/customers.fdb")) << again.Out;
}

// Every sample file appears whole or not at all: the kernel's record of the folder shows each
// one arrive by a rename only, never made in place; a making stopped before (its hidden file
// left behind) keeps no later one from making a whole file.
TEST_F(HostProgram, EachSampleFileAppearsWholeByARename) {
  const fs::path folder = Folder.Path() / "samples";
  fs::create_directories(folder);
  WriteFile(folder / ".customers.fdb.4194304.partial", "half a database");
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO), 0);
  const TRun sample = RunProgram(Host, {"sample", folder.string()});
  EXPECT_EQ(sample.Status, 0) << sample.Err;
  std::map<std::string, std::vector<uint32_t>> events; // by file name
  alignas(inotify_event) char buffer[64 * 1024];
  for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;)
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      ASSERT_EQ(event->mask & IN_Q_OVERFLOW, 0u);
      if (event->len > 0)
        events[event->name].push_back(event->mask & (IN_CREATE | IN_MOVED_TO));
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  ::close(watch);
  const std::vector<uint32_t> renamedOnly{IN_MOVED_TO};
  for (const char* file : {"customers.fdb", "customers.sqlite", "customers.cds"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(events[file], renamedOnly);
    EXPECT_TRUE(Contains(sample.Out, "created " + (folder / file).string())) << sample.Out;
  }
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name.starts_with("customers.") || name == ".customers.fdb.4194304.partial") << name;
  }
  TRunOptions options;
  options.Environment["XDG_DATA_HOME"] = Folder.Path().string();
  fs::rename(folder, Folder.Path() / "quorvel");
  for (const char* module : {"QuorvelIB7", "QuorvelAdo7", "QuorvelClient7"}) {
    SCOPED_TRACE(module);
    const TRun hit =
        RunProgram(Host, {"search", module, "--columns", "CITY", "Müller", "Karl"}, options);
    EXPECT_EQ(hit.Status, 0) << hit.Err;
    EXPECT_EQ(hit.Out, "CITY  Bern\n");
  }
}

// A PostgreSQL password never needs the command line: the connection string names the user
// only, and the password comes from PGPASSWORD or, on a terminal, from a prompt that does not
// echo it.
TEST_F(HostProgram, APostgresPasswordComesFromTheEnvironmentOrAHiddenPrompt) {
  const qvtest::TPostgresCluster cluster;
  cluster.Execute("CREATE TABLE people (id integer PRIMARY KEY, name text);"
                  "INSERT INTO people VALUES (1, 'Anna');"
                  "GRANT SELECT ON people TO " +
                  std::string(qvtest::TPostgresCluster::User));
  const std::string noPassword =
      "Provider=PostgreSQL;Host=127.0.0.1;Port=" + std::to_string(cluster.Port()) +
      ";Database=" + qvtest::TPostgresCluster::Database +
      ";User ID=" + qvtest::TPostgresCluster::User;
  const std::vector<std::string> search{"search",    "QuorvelAdo7", "--database",
                                        noPassword,  "--table",     "people",
                                        "--columns", "NAME",        "1"};
  TRunOptions prompted;
  prompted.Terminal = true;
  prompted.Environment["HOME"] = Folder.Path().string(); // no ~/.pgpass
  prompted.AnswerWhen =
      std::string("Password for ") + qvtest::TPostgresCluster::User + " on 127.0.0.1: ";
  prompted.Answer = cluster.Password() + "\n";
  const TRun asked = RunProgram(Host, search, prompted);
  EXPECT_EQ(asked.Status, 0) << asked.Out;
  EXPECT_TRUE(Contains(asked.Out, prompted.AnswerWhen)) << asked.Out;
  EXPECT_TRUE(Contains(asked.Out, "Anna")) << asked.Out;
  EXPECT_FALSE(Contains(asked.Out, cluster.Password())) << "echoed: " << asked.Out;

  TRunOptions environment;
  environment.Environment["PGPASSWORD"] = cluster.Password();
  const TRun given = RunProgram(Host, search, environment);
  EXPECT_EQ(given.Status, 0) << given.Err;
  EXPECT_EQ(given.Out, "name  Anna\n");

  // No terminal and no password: the server's refusal, at once.
  const TRun refused = RunProgram(Host, search);
  EXPECT_EQ(refused.Status, 3) << refused.Err;
  EXPECT_TRUE(refused.Out.empty()) << refused.Out;
}

} // namespace
} // namespace hosttest
