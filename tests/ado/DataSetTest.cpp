// The ADO data sets on real SQLite files: the connection and its connection string, tables
// and queries on client and server cursors (fields, order, indexes, index definitions, cursor
// options, bookmarks), keyed seeks with what happens when nothing is found, query parameters,
// and names and values that hold quotes, spaces and SQL.
#include "AdoTestSupport.h"
#include "VariantPrinter.h"
#include "support/AdoTable.h"
#include "support/FieldValues.h"
#include "support/Raises.h"

#include <quorvel/ado/ADODB.h>
#include <quorvel/ado/ADOError.h>

#include <dlfcn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ado::test {
namespace {

using db::TFieldType;
using rtl::Variant;
using CO = TCursorOption;

// The rows carry the edge cases the tests rely on. The two Müllers share a last name and a birth
// date, so one key matches two records. Records 3 and 4 have NULL in "pay" and "born". "first"
// mixes upper and lower case under NOCASE, so a binary sort would give another order. Names and
// values hold quotes, semicolons and comment marks that must not be read as SQL.
const char* const Schema = R"(
  CREATE TABLE "my ""people""" (
    "id" INTEGER PRIMARY KEY,
    "last name" VARCHAR(30) NOT NULL,
    "first" TEXT COLLATE NOCASE,
    "born" DATE,
    "pay" DECIMAL(10,2));
  CREATE INDEX "by name; --" ON "my ""people""" ("last name", "first");
  CREATE INDEX "by born" ON "my ""people""" ("born" DESC);
  CREATE UNIQUE INDEX "u first" ON "my ""people""" ("first");
  CREATE INDEX "partial" ON "my ""people""" ("pay") WHERE "pay" > 0;
  INSERT INTO "my ""people""" VALUES
    (1, 'Meyer', 'anna', '1990-05-01', 10.5),
    (2, 'Müller', 'Jörg', '1985-01-20', 20),
    (3, 'Müller', 'karl', '1985-01-20', NULL),
    (4, 'O''Brien; DROP TABLE x', 'Eve', NULL, 7.25),
    (5, 'Schmidt', 'Bob', '2001-12-31', 3);
)";
// The name as the engine stores it, with single inner quotes. Properties such as SetTableName take
// this form, while SQL text has to spell it "my ""people""".
const char* const Table = "my \"people\"";

// Gives each test its own folder, database file and connection. SetUp only configures the
// connection and does not open it: a test opens it itself, or the first data set that opens
// connects it. Tables from OpenTable share this connection, so closing it closes them too.
class AdoDataSet : public ::testing::Test {
protected:
  void SetUp() override {
    Path = MakeDatabase(Folder, "people db.sqlite", Schema);
    // The path is quoted because a quoted value may hold spaces and semicolons, and the file name
    // has a space. The password plays no part in opening the file.
    Connection.SetConnectionString("Provider=SQLite;Data Source=\"" + Path + "\";Password=secret");
  }

  // A table of the fixture's database on a cursor at Location, open.
  std::unique_ptr<TADOTable> OpenTable(TCursorLocation Location, const std::string& Index = "") {
    return qvtest::OpenAdoTable(Connection, Table, Location, Index);
  }

  // The values of field Field of every record, first to last.
  static std::vector<Variant> Column(db::TDataSet& DataSet, const std::string& Field) {
    return qvtest::FieldValues(DataSet, Field);
  }

  // The ids are built as int64_t variants, the same kind the other checks compare the id field
  // with.
  static std::vector<Variant> Ids(std::initializer_list<int64_t> Values) {
    std::vector<Variant> ids;
    for (int64_t v : Values)
      ids.emplace_back(v);
    return ids;
  }

  // Members are destroyed in reverse order, so Connection goes before the folder that holds its
  // file. Keep Folder declared first.
  TTempFolder Folder;
  std::string Path;
  TADOConnection Connection{nullptr};
};

TEST_F(AdoDataSet, TheConnectionStringNamesTheFileAndNothingElseMatters) {
  // Keys match in any case with spaces around them, either kind of quote protects a semicolon, a
  // doubled quote inside quotes stands for one, and the last of two Data Source keys wins. Without
  // that key the source is empty.
  struct TCase {
    const char* Text;   // the connection string
    const char* Source; // the file it names
  } cases[] = {
      {"Data Source=/tmp/a.db", "/tmp/a.db"},
      {"provider=x; data source = /tmp/b c.db ; Mode=Read", "/tmp/b c.db"},
      {"Data Source=\"/tmp/x;y.db\";Other=1", "/tmp/x;y.db"},
      {"Data Source='/tmp/it''s.db'", "/tmp/it's.db"},
      {"Password=p;Data Source=/tmp/first.db;Data Source=/tmp/last.db", "/tmp/last.db"},
      {"Provider=SQLite", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    TADOConnection connection(nullptr);
    // Nothing is opened here, so the paths need not exist: DataSource comes from reading the
    // string alone.
    connection.SetConnectionString(c.Text);
    EXPECT_EQ(connection.DataSource(), c.Source);
  }
}

TEST_F(AdoDataSet, AConnectionOpensItsFileOrFailsNamingItAndNeverThePassword) {
  Connection.Open();
  EXPECT_TRUE(Connection.Connected());
  // The string cannot be replaced while the connection is open. The exception leaves the
  // connection usable, and the Close below still works on it.
  EXPECT_THROW(Connection.SetConnectionString("Data Source=/elsewhere"), db::EDatabaseError);
  Connection.Close();
  EXPECT_FALSE(Connection.Connected());

  const std::string missing = Folder.File("missing.db");
  TADOConnection other(nullptr);
  // The string holds both the path and a password, so the one message can be checked for naming
  // the first and leaving out the second.
  other.SetConnectionString("Data Source=" + missing + ";Password=hush");
  try {
    other.Open();
    FAIL() << "a missing file opened";
  } catch (const EADOError& e) {
    EXPECT_NE(e.Message().find(missing), std::string::npos) << e.Message();
    EXPECT_EQ(e.Message().find("hush"), std::string::npos) << e.Message();
  }
  EXPECT_FALSE(other.Connected());
  // A string without a Data Source is accepted when set and refused by Open.
  other.SetConnectionString("Provider=SQLite");
  EXPECT_THROW(other.Open(), db::EDatabaseError);
}

TEST_F(AdoDataSet, TheProviderKeyChoosesTheProviderAndSQLiteIsTheDefault) {
  // No provider key, the plain spelling, and another case with spaces before the semicolon must
  // all lead to SQLite. The loop variable is a std::string so that + below joins text.
  for (const std::string provider : {"", "Provider=SQLite;", "provider = sqlite ;"}) {
    SCOPED_TRACE(provider);
    TADOConnection connection(nullptr);
    connection.SetConnectionString(provider + "Data Source=" + Path);
    connection.Open();
    // The list gives the name as stored, without SQL quoting or doubled quotes.
    EXPECT_EQ(connection.TableNames(), (std::vector<std::string>{"my \"people\""}));
  }
  // An unknown provider is accepted by the setter too. Open fails, and its message must hold both
  // the rejected name and a provider that would work.
  TADOConnection unknown(nullptr);
  unknown.SetConnectionString("Provider=Jet;Data Source=" + Path);
  // The known providers are named.
  EXPECT_TRUE(qvtest::Raises<db::EDatabaseError>([&] { unknown.Open(); }, {"[Jet]", "SQLite"}));
  EXPECT_FALSE(unknown.Connected());
}

TEST_F(AdoDataSet, OnlyAServerProvidersOpenLoadsItsClientLibrary) {
  // RTLD_NOLOAD returns a handle only if the library is already in the process, so the question
  // itself loads nothing. A handle it does return adds a reference, which dlclose gives back.
  const auto loaded = [](const char* Library) {
    void* handle = ::dlopen(Library, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr)
      ::dlclose(handle);
    return handle != nullptr;
  };
  struct TCase {
    const char* Library;
    const char* Text;
  };
  // Nothing listens on port 1 of the loopback address: each open loads its library, then fails.
  const TCase cases[] = {
      {"libpq.so.5", "Provider=PostgreSQL;Host=127.0.0.1;Port=1;Database=none;Connect Timeout=2"},
      {"libmariadb.so.3", "Provider=MariaDB;Host=127.0.0.1;Port=1;Database=none;Connect Timeout=2"},
  };
  // An SQLite connection is opened and used first, so the checks in the loop also show that this
  // provider pulls in neither client library.
  TADOConnection sqlite(nullptr);
  sqlite.SetConnectionString("Data Source=" + Path);
  sqlite.Open();
  EXPECT_EQ(sqlite.TableNames().size(), 1u);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Library);
    // The state is that of the whole process, so a test that ran earlier in it and left a client
    // library loaded would fail this check. In the second round it also shows that opening
    // PostgreSQL did not bring in MariaDB's library.
    EXPECT_FALSE(loaded(c.Library)) << "loaded before its provider opened";
    TADOConnection server(nullptr);
    server.SetConnectionString(c.Text);
    EXPECT_TRUE(qvtest::Raises<EADOError>([&] { server.Open(); }, {"[none on 127.0.0.1:1]"}));
    EXPECT_TRUE(loaded(c.Library));
  }
}

TEST_F(AdoDataSet, NoMalformedConnectionStringShowsItsPassword) {
  // Each fails to open (a missing file, a malformed string, an unknown provider), and no
  // message may show the password, whatever swallowed it.
  const char* const cases[] = {
      "Data Source=\"/x/missing.sqlite;Password=S3cr3tPw9",
      "Data Source='/x/missing.sqlite;Password=S3cr3tPw9",
      "Data Source=/x/missing.sqlite Password=S3cr3tPw9",
      "Data Source=/x/missing.sqlite;Password=\"S3cr3tPw9",
      "Data Source=\"/x/missing.sqlite\"Password=S3cr3tPw9",
      "Data Source=\"/x/missing.sqlite;PWD=S3cr3tPw9;\"",
      "Data Source=/x/missing.sqlite;Password='S3cr3tPw9'';Mode=Read",
      "Provider=\"Other;Password=S3cr3tPw9",
      "Provider=Other Password=S3cr3tPw9;Data Source=/x/missing.sqlite",
      "Password S3cr3tPw9=\"x;Data Source=/x/missing.sqlite",
      "password S3cr3tPw9=x;Data Source=/x/missing.sqlite",
      "Data Source=/x/S3cr3tPw9.sqlite;Password=S3cr3tPw9",
      "Data Source=/x/missing.sqlite;Pwd=S3cr3tPw9;Mmap Size=S3cr3tPw9",
      "User ID=u;Password=S3cr3tPw9",
      "Data Source=/x/missing.sqlite;;Token=S3cr3tPw9;Data Source=\"",
      // Spaces before the '=', and a doubled quote the secret's piece keeps and the value not.
      "Data Source='/x/missing Password = S3cr3tPw9''s'",
      "Data Source=\"/x/missingToken\t=S3cr3tPw9\"\"\"",
      "Data Source=/x/missing pwd = S3cr3tPw9",
      // A line break ends the value the reader trims, and the secret's piece too.
      "Data Source=/x/missing pwd S3cr3tPw9\r\n",
  };
  // The strings go wrong in different places, and in some the password ends up inside another
  // value, such as the path, the provider or the mapping size. It must be hidden there as well,
  // even where it is part of the file name the message would otherwise show.
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    TADOConnection connection(nullptr);
    connection.SetConnectionString(text);
    try {
      connection.Open();
      ADD_FAILURE() << "opened";
    } catch (const db::EDatabaseError& e) {
      // Each text the exception carries is collected: what(), the message and, for an engine
      // error, the engine's own message. A password hidden in one but left in another still fails
      // the test.
      std::string shown = std::string(e.what()) + "\n" + e.Message();
      if (const auto* engine = dynamic_cast<const EADOError*>(&e))
        shown += "\n" + engine->EngineMessage();
      // Lower case on both sides finds the password even if a message changed its case. The cast
      // to unsigned char is needed because tolower is undefined for negative char values, which
      // bytes of UTF-8 text can be.
      for (char& c : shown)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      EXPECT_EQ(shown.find("s3cr3tpw9"), std::string::npos) << shown;
    }
  }
}

TEST_F(AdoDataSet, TheFileIsMappedForReadingUnlessTheConnectionStringSaysOtherwise) {
  // Without the option the mapping is 256 << 20, which is 268435456 bytes or 256 MiB. Zero turns
  // mapping off, and a plain count of bytes is taken as it is. Words, negative numbers and numbers
  // with a unit are refused.
  struct TCase {
    const char* Option; // what the connection string adds
    int64_t Mapped;     // the engine's mapping size afterwards; -1: the string is refused
  } cases[] = {
      {"", int64_t(256) << 20}, {";Mmap Size=0", 0},   {";mmap size = 1048576", 1048576},
      {";Mmap Size=lots", -1},  {";Mmap Size=-5", -1}, {";Mmap Size=12 MB", -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Option);
    TADOConnection connection(nullptr);
    connection.SetConnectionString("Data Source=" + Path + c.Option);
    // The bad value is reported by Open, not by SetConnectionString, which runs outside the check
    // and would fail the test if it threw.
    if (c.Mapped < 0) {
      EXPECT_THROW(connection.Open(), db::EDatabaseError);
      continue;
    }
    TADOQuery query(nullptr);
    query.SetConnection(&connection);
    query.SetSQL("PRAGMA mmap_size");
    query.Open();
    EXPECT_EQ(query.Fields(0).Value().AsInt64(), c.Mapped);
  }
}

TEST_F(AdoDataSet, ATableOpensWithItsColumnsAsFieldsOnEitherCursor) {
  // Both cursor kinds must describe and deliver the table alike, so the same checks run on each.
  for (TCursorLocation location : {TCursorLocation::clUseClient, TCursorLocation::clUseServer}) {
    SCOPED_TRACE(location == TCursorLocation::clUseClient ? "client" : "server");
    auto table = OpenTable(location);
    ASSERT_EQ(table->FieldCount(), 5);
    EXPECT_EQ(table->Fields(1).FieldName(), "last name");
    EXPECT_EQ(table->Fields(1).DataType(), TFieldType::ftString);
    // The size comes from VARCHAR(30) and Required from NOT NULL, both in the declared column. The
    // date and decimal types below also follow the declaration, since SQLite itself has no such
    // storage classes.
    EXPECT_EQ(table->Fields(1).Size(), 30);
    EXPECT_TRUE(table->Fields(1).Required());
    EXPECT_EQ(table->Fields(3).DataType(), TFieldType::ftDate);
    EXPECT_EQ(table->Fields(4).DataType(), TFieldType::ftBCD);
    EXPECT_EQ(table->RecordCount(), 5);
    EXPECT_EQ(Column(*table, "id"), Ids({1, 2, 3, 4, 5}));
    table->Last();
    EXPECT_EQ(table->FieldByName("born").Value(),
              Variant::FromDateTime(rtl::EncodeDateTime(2001, 12, 31)));
    // The schema inserts a plain 3, but the column is DECIMAL(10,2), so the value has two decimal
    // places: 300 with scale 2 is 3.00.
    EXPECT_EQ(table->FieldByName("pay").Value(), Variant(rtl::TDecimal{300, 2}));
    // Record numbers count from 1, so the last of five records is number 5.
    EXPECT_EQ(table->RecNo(), 5);
  }
}

TEST_F(AdoDataSet, TheIndexOrdersTheRecordsAndAnUnknownOneChangesNothing) {
  for (TCursorLocation location : {TCursorLocation::clUseClient, TCursorLocation::clUseServer}) {
    SCOPED_TRACE(location == TCursorLocation::clUseClient ? "client" : "server");
    // The index is called "by name; --" in the schema, so this also shows that index names match
    // in any case.
    auto table = OpenTable(location, "BY NAME; --");
    // The names happen to sort in id order: Meyer, the two Müllers, O'Brien, Schmidt. The Müllers
    // are told apart by the second field, Jörg before karl.
    EXPECT_EQ(Column(*table, "id"), Ids({1, 2, 3, 4, 5}));
    table->SetIndexName("by born");
    // Descending dates give 2001 (5), 1990 (1), then the shared 1985-01-20 (2 and 3, in id order)
    // and the NULL of record 4.
    EXPECT_EQ(Column(*table, "id"), Ids({5, 1, 2, 3, 4})) << "DESC puts NULL last";
    table->SetIndexName("u first");
    // Ignoring case the order is anna, Bob, Eve, Jörg, karl. A binary comparison would put the
    // capitals first and give 5, 4, 2, 1, 3.
    EXPECT_EQ(Column(*table, "id"), Ids({1, 5, 4, 2, 3})) << "NOCASE";

    // The current record survives a change of order.
    table->First(); // anna
    table->Next();  // Bob
    // An empty name goes back to primary key order. Bob, second by first name, has id 5 and so
    // becomes the last record in the new order, yet the data set must stand on him and not at the
    // end.
    table->SetIndexName("");
    EXPECT_EQ(table->FieldByName("id").Value(), Variant(int64_t(5)));
    EXPECT_FALSE(table->Eof());

    // Kept to show that a refused index leaves the layout version alone, so whoever watches it
    // sees no change.
    const uint64_t layout = table->LayoutVersion();
    EXPECT_TRUE(
        qvtest::Raises<db::EDatabaseError>([&] { table->SetIndexName("partial"); }, {"[partial]"}))
        << "a partial index ordered the records";
    EXPECT_THROW(table->SetIndexName("nosuch"), db::EDatabaseError);
    EXPECT_EQ(table->IndexName(), "");
    EXPECT_EQ(table->LayoutVersion(), layout);
    // Reading all records again proves that the order is still that of the primary key after both
    // refusals, not just that the name is unchanged.
    EXPECT_EQ(Column(*table, "id"), Ids({1, 2, 3, 4, 5}));
  }
}

TEST_F(AdoDataSet, AnUnknownIndexSetWhileClosedFailsTheOpen) {
  TADOTable table(nullptr);
  table.SetConnection(&Connection);
  table.SetTableName(Table);
  // While the table is closed the name is stored without being checked. The error comes from Open,
  // which must then leave the table closed.
  table.SetIndexName("nosuch");
  EXPECT_TRUE(qvtest::Raises<db::EDatabaseError>([&] { table.Open(); }, {"[nosuch]"}))
      << "opened on an unknown index";
  EXPECT_FALSE(table.Active());
}

// A name holding NUL would reach another object (the engine reads up to the NUL): the table
// and index setters refuse it and keep the names they had.
TEST_F(AdoDataSet, NamesHoldingNulAreRefused) {
  using namespace std::string_literals;
  auto table = OpenTable(TCursorLocation::clUseServer, "by born");
  // The s suffix makes these std::string literals that keep their full length. As plain C strings
  // they would end at the NUL, and the second would be just "by born", the valid index already in
  // use.
  const std::pair<const char*, void (*)(TADOTable&)> cases[] = {
      {"table", [](TADOTable& t) { t.SetTableName(Table + "\0\"; DROP TABLE x; --"s); }},
      {"index", [](TADOTable& t) { t.SetIndexName("by born\0x"s); }},
  };
  for (const auto& [kind, set] : cases) {
    SCOPED_TRACE(kind);
    try {
      set(*table);
      ADD_FAILURE() << "taken";
    } catch (const db::EDatabaseError& e) {
      EXPECT_NE(e.Message().find(std::string(kind) + " name ["), std::string::npos) << e.Message();
      // The NUL is written as the visible text \x00, so a reader or log that stops at a NUL still
      // gets the whole message.
      EXPECT_NE(e.Message().find("\\x00"), std::string::npos) << e.Message();
    }
  }
  EXPECT_EQ(table->TableName(), Table);
  EXPECT_EQ(table->IndexName(), "by born");
  // The refused setters must also leave the open table readable in its old order.
  EXPECT_EQ(Column(*table, "id"), Ids({5, 1, 2, 3, 4}));
}

TEST_F(AdoDataSet, IndexDefsDescribeTheTablesIndexesInOneListObject) {
  auto table = OpenTable(TCursorLocation::clUseClient);
  // The reference is held through the index change and the Close below, so the test also shows
  // that the list object stays the same one throughout.
  db::TIndexDefs& defs = table->IndexDefs();
  EXPECT_EQ(&defs, table->CurrentIndexDefs());
  // The four are the primary key and the three full indexes. A partial index lacks the rows
  // outside its WHERE clause, so ordering by it would lose records.
  ASSERT_EQ(defs.Count(), 4) << "the partial index is no order of the table";
  using IO = db::TIndexOption;
  // An INTEGER PRIMARY KEY is the table's rowid and has no index of its own in SQLite, so this
  // entry carries a name that the schema does not contain.
  EXPECT_EQ(defs.Items(0).Name, "sqlite_primary_key");
  EXPECT_EQ(defs.Items(0).Fields, "id");
  EXPECT_EQ(defs.Items(0).Options, (db::TIndexOptions{IO::ixPrimary, IO::ixUnique}));
  const db::TIndexDef* byName = defs.FindIndex("by name; --");
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(byName->Fields, "last name;first");
  EXPECT_TRUE(byName->Options.Empty());
  // Only the second of the two fields is NOCASE, so it is listed here while the index as a whole
  // does not get ixCaseInsensitive. "u first", whose single field is NOCASE, does get it.
  EXPECT_EQ(byName->CaseInsFields, "first");
  EXPECT_EQ(defs.FindIndex("by born")->Options, db::TIndexOptions{IO::ixDescending});
  EXPECT_EQ(defs.FindIndex("u first")->Options,
            (db::TIndexOptions{IO::ixUnique, IO::ixCaseInsensitive}));

  table->SetIndexName("by name; --");
  EXPECT_EQ(table->CurrentIndexName(), "by name; --");
  EXPECT_EQ(table->CurrentIndexFieldNames(), "last name;first");
  table->Close();
  // Update has to work on a closed table and refill the same list object with the same four
  // entries.
  defs.Update();
  EXPECT_EQ(&table->IndexDefs(), &defs);
  EXPECT_EQ(defs.Count(), 4);
}

TEST_F(AdoDataSet, EachCursorClaimsExactlyTheOptionsItImplements) {
  const TCursorOptions seekIndex{CO::coSeek, CO::coIndex};
  const TCursorOptions client{CO::coMovePrevious, CO::coBookmark, CO::coApproxPosition};
  const TCursorOptions server{CO::coMovePrevious, CO::coBookmark, CO::coResync};
  const TCursorOptions edits{CO::coAddNew, CO::coDelete, CO::coUpdate, CO::coUpdateBatch};

  auto clientTable = OpenTable(TCursorLocation::clUseClient);
  EXPECT_TRUE(clientTable->Supports(client));
  // Options a cursor lacks are mostly asked for one by one, because a false answer for a set would
  // not tell which of its members is missing.
  EXPECT_FALSE(clientTable->Supports({CO::coSeek}));
  EXPECT_FALSE(clientTable->Supports({CO::coIndex}));
  auto serverTable = OpenTable(TCursorLocation::clUseServer);
  EXPECT_TRUE(serverTable->Supports(server + seekIndex));
  EXPECT_FALSE(serverTable->Supports({CO::coApproxPosition}));

  // The same table opened through the general data set: as cmdTable it has the server cursor's
  // options without seeking, and as cmdTableDirect it gains seek and index. The command type is
  // changed between Close and the next Open.
  TADODataSet byTable(nullptr);
  byTable.SetConnection(&Connection);
  byTable.SetCommandType(TCommandType::cmdTable);
  byTable.SetCommandText(Table);
  byTable.SetCursorLocation(TCursorLocation::clUseServer);
  byTable.Open();
  EXPECT_TRUE(byTable.Supports(server));
  EXPECT_FALSE(byTable.Supports({CO::coSeek}));
  byTable.Close();
  byTable.SetCommandType(TCommandType::cmdTableDirect);
  byTable.Open();
  EXPECT_TRUE(byTable.Supports(seekIndex));

  TADOQuery query(nullptr);
  query.SetConnection(&Connection);
  query.SetSQL("SELECT * FROM \"my \"\"people\"\"\"");
  // A server cursor is requested, but the checks below expect the options of a client cursor,
  // because the command's rows are held in memory.
  query.SetCursorLocation(TCursorLocation::clUseServer);
  query.Open();
  EXPECT_TRUE(query.Supports(client)) << "a command text is read into memory";
  EXPECT_FALSE(query.Supports({CO::coSeek}));

  // The casts to the common base give the list one element type, which the braces need to be
  // usable in a range loop.
  for (TCustomADODataSet* dataSet : {static_cast<TCustomADODataSet*>(clientTable.get()),
                                     static_cast<TCustomADODataSet*>(serverTable.get()),
                                     static_cast<TCustomADODataSet*>(&query)}) {
    for (CO option : {CO::coHoldRecords, CO::coAddNew, CO::coDelete, CO::coUpdate,
                      CO::coUpdateBatch, CO::coNotify, CO::coFind})
      EXPECT_FALSE(dataSet->Supports({option})) << int(option);
    EXPECT_FALSE(dataSet->Supports(edits));
  }
  query.Close();
  // Even an empty set of options throws, so the closed state is checked before the options are
  // looked at.
  EXPECT_THROW(query.Supports({}), db::EDatabaseError) << "Supports on a closed data set";
}

TEST_F(AdoDataSet, SeekPositionsByTheCurrentIndexAndStandsAtTheEndWhenNothingIsFound) {
  // In this index the records stand as Meyer/anna, Müller/Jörg, Müller/karl, O'Brien/Eve,
  // Schmidt/Bob, with ids 1 to 5. The seeks below can be followed on that list.
  auto table = OpenTable(TCursorLocation::clUseServer, "by name; --");
  // One value for a two-field index matches on the first field alone. The default option stops at
  // the first match, id 2, and soLastEQ at the last, id 3.
  EXPECT_TRUE(table->Seek(Variant("Müller")));
  EXPECT_EQ(table->FieldByName("id").Value(), Variant(int64_t(2)));
  EXPECT_TRUE(table->Seek(Variant("Müller"), TSeekOption::soLastEQ));
  EXPECT_EQ(table->FieldByName("id").Value(), Variant(int64_t(3)));
  // Two fields, the second by NOCASE.
  EXPECT_TRUE(table->Seek(rtl::VarArrayOf({Variant("Müller"), Variant("JÖRG")})) == false)
      << "NOCASE folds ASCII letters only";
  EXPECT_TRUE(table->Seek(rtl::VarArrayOf({Variant("Müller"), Variant("KARL")})));
  EXPECT_EQ(table->FieldByName("id").Value(), Variant(int64_t(3)));
  // A key that needs converting beside one that does not: both reach the engine.
  EXPECT_TRUE(
      table->Seek(rtl::VarArrayOf({Variant("Müller"), Variant(0)}), TSeekOption::soAfterEQ));
  EXPECT_EQ(table->FieldByName("id").Value(), Variant(int64_t(2))) << "'0' sorts before 'Jörg'";
  // A key holding SQL is a key.
  EXPECT_TRUE(table->Seek(Variant("O'Brien; DROP TABLE x")));
  EXPECT_EQ(table->FieldByName("id").Value(), Variant(int64_t(4)));
  // Nearest: the next name after one that is not there.
  EXPECT_TRUE(table->Seek(Variant("N"), TSeekOption::soAfterEQ));
  EXPECT_EQ(table->FieldByName("id").Value(), Variant(int64_t(4)));
  table->Next();
  EXPECT_EQ(table->FieldByName("id").Value(), Variant(int64_t(5))) << "moves follow the index";

  // A failed seek does not return to the record it started from. It leaves the data set at the end
  // with the last record as the current one, so Prior leads to the record before that, id 4.
  EXPECT_FALSE(table->Seek(Variant("Nobody")));
  EXPECT_TRUE(table->Eof());
  EXPECT_FALSE(table->Bof());
  EXPECT_EQ(table->FieldByName("id").Value(), Variant(int64_t(5))) << "at the end: the last record";
  table->Prior();
  EXPECT_EQ(table->FieldByName("id").Value(), Variant(int64_t(4)));

  // Three values for an index of two fields are refused with an exception, not answered with
  // false.
  EXPECT_THROW(table->Seek(rtl::VarArrayOf({Variant("a"), Variant("b"), Variant("c")})),
               db::EDatabaseError);
  table->SetIndexName("by born");
  EXPECT_TRUE(table->Seek(Variant("1985-01-20"))) << "text converted to the field's date";
  // Records 2 and 3 share this date, and the first of them in index order is 2.
  EXPECT_EQ(table->FieldByName("id").Value(), Variant(int64_t(2)));
  // Text that cannot become a date raises the conversion error itself, a different type from the
  // database errors around it.
  EXPECT_THROW(table->Seek(Variant("no date")), rtl::EConvertError);
  table->SetIndexName("");
  // The primary key orders the records here, but Seek needs an index that was set by name.
  EXPECT_THROW(table->Seek(Variant(1)), db::EDatabaseError) << "no current index";

  auto client = OpenTable(TCursorLocation::clUseClient, "by name; --");
  // An index is set and the key exists, so the refusal can only come from the client cursor. This
  // agrees with Supports, which denies it coSeek.
  EXPECT_THROW(client->Seek(Variant("Meyer")), db::EDatabaseError) << "no coSeek";
  client->Close();
  EXPECT_THROW(client->Seek(Variant("Meyer")), db::EDatabaseError) << "closed";
}

TEST_F(AdoDataSet, BookmarksLeadBackInAnyOrder) {
  for (TCursorLocation location : {TCursorLocation::clUseClient, TCursorLocation::clUseServer}) {
    SCOPED_TRACE(location == TCursorLocation::clUseClient ? "client" : "server");
    auto table = OpenTable(location, "by born");
    table->First();
    table->Next();
    // The mark is taken on the second record by date, id 1, and used after the index has changed
    // and the cursor stands on karl, id 3. It has to name the record and not a position in the
    // order.
    const db::TBookmark mark = table->GetBookmark();
    const Variant id = table->FieldByName("id").Value();
    table->SetIndexName("u first");
    table->Last();
    table->GotoBookmark(mark);
    EXPECT_EQ(table->FieldByName("id").Value(), id);
    // No record answers to this bookmark, and that must raise an error instead of moving somewhere
    // else.
    EXPECT_THROW(table->GotoBookmark(Variant(int64_t(99))), db::EDatabaseError);
  }
}

TEST_F(AdoDataSet, ResyncShowsAnotherWritersChange) {
  auto table = OpenTable(TCursorLocation::clUseServer);
  table->First();
  // A second connection to the same file stands in for another program, so the change does not
  // pass through the table's own connection.
  sqlite::TConnection writer(Path);
  writer.Execute("UPDATE \"my \"\"people\"\"\" SET \"first\" = 'Anne' WHERE \"id\" = 1");
  table->Resync();
  EXPECT_EQ(table->FieldByName("first").AsString(), "Anne");
  auto client = OpenTable(TCursorLocation::clUseClient);
  // Client cursors do not claim coResync, and calling the method anyway raises an error.
  EXPECT_THROW(client->Resync(), db::EDatabaseError);
}

// Runs Sql on the fixture's file from another process, and waits for it to commit and end.
void CommitFromAnotherProcess(const std::string& Path, const std::string& Sql) {
  // An ASSERT in this function returns from the function only. The caller goes on, and its own
  // checks then fail as well.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child opens its own connection, since SQLite connections must not be carried across a
  // fork. It leaves through _exit so that the parent's destructors, exit handlers and buffered
  // output do not run a second time in the copy.
  if (child == 0) {
    int code = 0;
    try {
      sqlite::TConnection writer(Path);
      writer.Execute(Sql);
    } catch (...) {
      // An exception must not leave the child's branch, or a second copy of the test run would
      // carry on. It becomes exit code 1, which the parent turns into a failed assertion.
      code = 1;
    }
    ::_exit(code);
  }
  int status = 0;
  // Waiting makes the order certain: the change is committed and the writer closed before the
  // caller reads again.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process failed";
}

TEST_F(AdoDataSet, InWalModeResyncAndOpenSeeWhatAnotherProcessJustCommitted) {
  Connection.Open();
  // In WAL mode a reader keeps the snapshot it started with while others commit. That is what
  // makes an outdated read possible here, and the mode is stored in the file, so the other process
  // uses it too.
  Connection.Execute("PRAGMA journal_mode=WAL");
  auto table = OpenTable(TCursorLocation::clUseServer);
  ASSERT_TRUE(table->Active());
  table->First(); // the connection now keeps a read view for its cursors
  // One statement changes the record the cursor stands on and the other adds a sixth. The first is
  // checked through Resync, the second through a new table on the same connection, whose first
  // cursor is still open.
  CommitFromAnotherProcess(Path, "UPDATE \"my \"\"people\"\"\" SET \"first\" = 'Anne' WHERE "
                                 "\"id\" = 1; INSERT INTO \"my \"\"people\"\"\" (\"id\", "
                                 "\"last name\") VALUES (6, 'Neu')");
  table->Resync();
  EXPECT_EQ(table->FieldByName("first").AsString(), "Anne") << "Resync read an old snapshot";
  auto other = OpenTable(TCursorLocation::clUseClient);
  EXPECT_EQ(other->RecordCount(), 6) << "an open read an old snapshot";
}

// An empty database on a connection, for tests that make a table per case (no waiting for the
// disk between cases).
class AdoScratch : public ::testing::Test {
protected:
  void SetUp() override {
    connection.SetConnectionString("Data Source=" + MakeDatabase(folder, "scratch.db", ""));
    connection.Open();
    connection.Execute("PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF");
  }

  TTempFolder folder;
  TADOConnection connection{nullptr};
};

TEST_F(AdoScratch, WrittenValuesAreFoundBySeekAndLocateAlikeForEveryFieldType) {
  // The length is given because the text holds a NUL at its second byte, and without it the string
  // would end there. The quote at the end would break a value pasted into SQL.
  const std::string blob("a\0b'", 4);
  // A TDecimal is a whole number and a scale, so {12345, 2} is 123.45 and {-15, 4} is -0.0015.
  struct TCase {
    const char* Declared; // the column's declared type
    Variant Value;        // written through a parameter, then sought and located
  } cases[] = {
      {"INTEGER", Variant(int64_t(7))},
      {"INT", Variant(int32_t(-5))},
      {"SMALLINT", Variant(int32_t(12))},
      {"BOOLEAN", Variant(true)},
      {"REAL", Variant(2.5)},
      {"DOUBLE", Variant(0.1)},
      {"DECIMAL(10,2)", Variant(rtl::TDecimal{12345, 2})},
      {"NUMERIC(18,4)", Variant(rtl::TDecimal{-15, 4})},
      {"MONEY", Variant(rtl::TDecimal{12345678, 4})},
      {"DATE", Variant::FromDateTime(rtl::EncodeDateTime(2024, 2, 29))},
      {"DATETIME", Variant::FromDateTime(rtl::EncodeDateTime(2024, 3, 1, 13, 45, 7, 250))},
      {"DATETIME", Variant::FromDateTime(rtl::EncodeDateTime(2024, 2, 29))},
      {"TIMESTAMP", Variant::FromDateTime(rtl::EncodeDateTime(1999, 12, 31, 23, 59, 59))},
      {"TIME", Variant::FromDateTime(rtl::EncodeDateTime(1899, 12, 30, 13, 45, 0))},
      {"VARCHAR(40)", Variant("O'Brien")},
      {"CHAR(5)", Variant("ab")},
      {"NVARCHAR(10)", Variant("Straße")},
      {"TEXT", Variant("text")},
      {"CLOB", Variant("memo")},
      {"BLOB", Variant(std::string_view(blob))},
      {"", Variant("untyped")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Declared) + " <- " + c.Value.ToDisplay());
    // Row 1 has no value in x, and NULL sorts first in the index, so the table opens on row 1. A
    // search that does not move then shows id 1 instead of the expected 2.
    connection.Execute("DROP TABLE IF EXISTS v; CREATE TABLE v (id INTEGER PRIMARY KEY, x " +
                       std::string(c.Declared) +
                       "); CREATE INDEX ix ON v (x); INSERT INTO v "
                       "(id) VALUES (1)");
    TADOQuery write(nullptr);
    write.SetConnection(&connection);
    write.SetSQL("INSERT INTO v (id, x) VALUES (2, :X)");
    write.Parameters().SetValue("X", c.Value);
    ASSERT_EQ(write.ExecSQL(), 1);

    TADOTable table(nullptr);
    table.SetConnection(&connection);
    table.SetTableName("v");
    table.SetCursorLocation(TCursorLocation::clUseServer);
    table.SetIndexName("ix");
    table.Open();
    EXPECT_TRUE(table.Locate("x", c.Value, {})) << "Locate";
    EXPECT_EQ(table.FieldByName("id").Value(), Variant(int64_t(2)));
    // Locate left the cursor on row 2. Going back to row 1 makes Seek find the row by itself.
    table.First();
    EXPECT_TRUE(table.Seek(c.Value)) << "Seek";
    EXPECT_EQ(table.FieldByName("id").Value(), Variant(int64_t(2)));
  }
}

TEST_F(AdoScratch, WrittenDecimalsReadBackExactlyOrAreRefusedNamingValueAndColumn) {
  // Text and untyped columns keep the digits as written. Numeric ones turn a fraction into an
  // 8-byte float, which is sure to hold only 15 significant digits. So 123.45 survives in
  // DECIMAL(10,2), while the refused values have 16 to 18 digits, such as the 18 of
  // 12345678901234.5678.
  struct TCase {
    const char* Declared; // the column's declared type
    const char* Value;    // the decimal written through a parameter
    bool Kept;            // true: it reads back exactly; false: the write is refused
  } cases[] = {
      {"TEXT", "12345678901234.5678", true},
      {"", "12345678901234.5678", true},
      {"VARCHAR(30)", "-99999999999999.9999", true},
      {"TEXT", "0.123456789012345678", true},
      {"DECIMAL(10,2)", "123.45", true},
      {"DECIMAL(18,4)", "-0.0015", true},
      {"MONEY", "922337203685.4775", false},
      {"DECIMAL(18,4)", "12345678901234.5678", false},
      {"NUMERIC(18,4)", "-99999999999999.9999", false},
      {"REAL", "12345678901234.5678", false},
      {"INTEGER", "-99999999999999.9999", false},
      {"DECIMAL(20,18)", "0.123456789012345678", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Declared) + " <- " + c.Value);
    const rtl::TDecimal value = rtl::TDecimal::Parse(c.Value);
    connection.Execute("DROP TABLE IF EXISTS v; CREATE TABLE v (amount " + std::string(c.Declared) +
                       ")");
    TADOQuery write(nullptr);
    write.SetConnection(&connection);
    write.SetSQL("INSERT INTO v (amount) VALUES (:A)");
    write.Parameters().SetValue("A", Variant(value));
    TADOQuery read(nullptr);
    read.SetConnection(&connection);
    read.SetSQL("SELECT amount FROM v");
    if (c.Kept) {
      ASSERT_EQ(write.ExecSQL(), 1);
      read.Open();
      ASSERT_EQ(read.RecordCount(), 1);
      // The column may hand the value back as text or as a number, so both sides are compared as
      // decimals and not as strings.
      const rtl::TDecimal back = rtl::TDecimal::Parse(read.Fields(0).Value().AsString());
      EXPECT_EQ(rtl::Compare(back, value), 0) << read.Fields(0).Value().AsString();
      continue;
    }
    try {
      write.ExecSQL();
      ADD_FAILURE() << "a changed decimal was stored";
    } catch (const db::EDatabaseError& e) {
      // The message must name the value as it was written and the column, so a user can tell which
      // parameter was refused.
      EXPECT_NE(e.Message().find(c.Value), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find("[amount]"), std::string::npos) << e.Message();
    }
    // An error alone is not enough: the insert must have left nothing behind, so the table is
    // still empty.
    read.Open();
    EXPECT_EQ(read.RecordCount(), 0) << "the refused write left a row";
  }
}

TEST_F(AdoDataSet, AQueryBindsItsParametersByNameAndRunsOneStatement) {
  TADOQuery query(nullptr);
  query.SetConnection(&Connection);
  // Parameters may start with a colon or an at sign, and below they are set as "name" and "ID", so
  // case does not matter. Two result columns are both called n, and the second is renamed n_1 to
  // keep field names unique.
  query.SetSQL("SELECT \"id\", \"last name\" AS n, \"pay\" * 2 AS twice, \"id\" AS n "
               "FROM \"my \"\"people\"\"\" WHERE \"last name\" = :Name OR \"id\" = @Id "
               "ORDER BY \"id\"");
  query.Parameters().SetValue("name", Variant("O'Brien; DROP TABLE x"));
  query.Parameters().SetValue("ID", Variant(5));
  query.Open();
  EXPECT_EQ(Column(query, "id"), Ids({4, 5}));
  ASSERT_EQ(query.FieldCount(), 4);
  EXPECT_EQ(query.Fields(1).FieldName(), "n");
  EXPECT_EQ(query.Fields(3).FieldName(), "n_1");
  // An expression has no declared type. The two rows give 7.25 * 2 = 14.5 and 3 * 2 = 6, so the
  // type has to hold a fraction.
  EXPECT_EQ(query.Fields(2).DataType(), TFieldType::ftFloat) << "typed by its values";
  // A query's result has no index definitions, so even the name of a real index on the table is
  // refused.
  EXPECT_EQ(query.IndexDefs().Count(), 0);
  EXPECT_THROW(query.SetIndexName("by born"), db::EDatabaseError);
  query.Close();

  TADOQuery missing(nullptr);
  missing.SetConnection(&Connection);
  // The parameter is left without a value on purpose. Open must fail and name it, not run the
  // query as if it were NULL.
  missing.SetSQL("SELECT * FROM \"my \"\"people\"\"\" WHERE \"id\" = :Wanted");
  EXPECT_TRUE(qvtest::Raises<db::EDatabaseError>([&] { missing.Open(); }, {"[Wanted]"}))
      << "opened with a parameter without value";

  TADOQuery two(nullptr);
  two.SetConnection(&Connection);
  // A text with two statements is refused by Open here and by ExecSQL further down. The count at
  // the end of the test shows that the DROP TABLE ran neither time.
  two.SetSQL("SELECT 1; DROP TABLE \"my \"\"people\"\"\"");
  EXPECT_THROW(two.Open(), db::EDatabaseError);

  TADOQuery change(nullptr);
  change.SetConnection(&Connection);
  change.SetSQL("UPDATE \"my \"\"people\"\"\" SET \"pay\" = :Pay WHERE \"last name\" = :Name");
  change.Parameters().SetValue("Pay", Variant(rtl::TDecimal{100, 0}));
  change.Parameters().SetValue("Name", Variant("Müller"));
  // ExecSQL returns the number of rows changed, here the two Müllers.
  EXPECT_EQ(change.ExecSQL(), 2);
  EXPECT_THROW(two.ExecSQL(), db::EDatabaseError);
  auto table = OpenTable(TCursorLocation::clUseClient);
  EXPECT_EQ(table->RecordCount(), 5) << "the second statement ran";
}

TEST_F(AdoDataSet, ClosingOrDestroyingTheConnectionClosesItsDataSets) {
  auto table = OpenTable(TCursorLocation::clUseServer);
  auto query = std::make_unique<TADOQuery>(nullptr);
  query->SetConnection(&Connection);
  query->SetSQL("SELECT 1 AS one");
  query->Open();
  // One Close on the connection must reach each data set that uses it, a table and a query alike.
  Connection.Close();
  EXPECT_FALSE(table->Active());
  EXPECT_FALSE(query->Active());
  // Opening a data set opens its closed connection, so no separate call is needed.
  table->Open(); // connects again
  EXPECT_TRUE(Connection.Connected());
  {
    // This connection dies at the end of the block while the query lives on. The query must be
    // closed and its pointer cleared, or the next use would reach a destroyed object.
    auto connection = std::make_unique<TADOConnection>(nullptr);
    connection->SetConnectionString("Data Source=" + Path);
    query->SetConnection(connection.get());
    query->Open();
  }
  EXPECT_FALSE(query->Active());
  EXPECT_EQ(query->Connection(), nullptr);
  // Without a connection Open raises a database error, and the query object itself stays valid.
  EXPECT_THROW(query->Open(), db::EDatabaseError);
}

} // namespace
} // namespace ado::test
