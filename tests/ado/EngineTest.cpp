// The engine layer's handles and values: opening files (and failing, naming them), the one
// error converter, statements that fail and run again, Variants bound as parameters and read
// back as columns of each declared type, and what declared types mean as field types.
#include "AdoTestSupport.h"
#include "VariantPrinter.h"

#include "sqlite/Error.h"
#include "sqlite/Values.h"
#include <quorvel/ado/ADOError.h>

#include <quorvel/rtl/Exception.h>

#include <sqlite3.h>

#include <fstream>
#include <unistd.h>

namespace ado::test {
namespace {

using db::TFieldType;
using rtl::Variant;
using sqlite::TConnection;
using sqlite::TOpenOptions;
using sqlite::TStatement;

// Runs Action, which must raise EADOError, and answers the error.
template <class F> EADOError CatchEngineError(F Action) {
  // Only EADOError is caught here. An exception of another type passes through and fails the
  // calling test as an uncaught exception.
  try {
    Action();
  } catch (const EADOError& e) {
    return e;
  }
  // FAIL cannot be used here because it returns without a value. The empty error returned below
  // lets the caller's own checks go on and fail too.
  ADD_FAILURE() << "no EADOError was raised";
  return EADOError("", {});
}

TEST(AdoConnection, AFileThatCannotBeOpenedFailsNamingItself) {
  TTempFolder folder;
  const std::string garbage = folder.File("not a database.db");
  // The unnamed stream is destroyed at the end of this statement, so all 8192 bytes are on disk
  // and the file is closed before the engine opens it.
  std::ofstream(garbage) << std::string(8192, 'x');
  struct TCase {
    const char* What; // the case, for failure messages
    std::string Path; // what is opened
    int NativeCode;   // the engine's code expected
  } cases[] = {
      {"missing file", folder.File("missing.db"), SQLITE_CANTOPEN},
      {"a folder", folder.Path().string(), SQLITE_CANTOPEN},
      {"no database", garbage, SQLITE_NOTADB},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // The constructor alone has to raise. SQLite reads a file's header only when it first needs
    // it, so the garbage case passes only if connecting already touches the file's content.
    const EADOError e = CatchEngineError([&] { TConnection connection(c.Path); });
    EXPECT_EQ(e.NativeCode(), c.NativeCode);
    // The message must hold the path in brackets, the name of the result code and the engine's own
    // text, so a reader of the message needs no other source.
    EXPECT_NE(e.Message().find("[" + c.Path + "]"), std::string::npos) << e.Message();
    EXPECT_NE(e.Message().find(sqlite::ResultCodeName(c.NativeCode)), std::string::npos);
    EXPECT_NE(e.Message().find(e.EngineMessage()), std::string::npos);
  }
  // Default options leave Create unset, so the failed open in the first case must not leave an
  // empty database behind.
  EXPECT_FALSE(std::filesystem::exists(folder.File("missing.db"))) << "opening made the file";
}

TEST(AdoConnection, EngineErrorsAreDatabaseErrors) {
  TTempFolder folder;
  try {
    TConnection connection(folder.File("missing.db"));
    FAIL() << "a missing file opened";
  } catch (const db::EDatabaseError& e) {
    // Catching by reference keeps the error's real type, so the cast can show that code handling
    // only EDatabaseError still receives the full EADOError.
    EXPECT_NE(dynamic_cast<const EADOError*>(&e), nullptr);
  }
}

TEST(AdoConnection, ANameStartingWithFileIsAPathNotAUri) {
  TTempFolder folder;
  const std::filesystem::path previous = std::filesystem::current_path();
  // The name must begin with "file:" to put the question at all, and an absolute path would not,
  // so the test moves into the folder and opens a relative name.
  std::filesystem::current_path(folder.Path());
  // The destructor restores the working folder even if the open throws. Locals are destroyed in
  // reverse order, so the process has left the temporary folder before that folder's own
  // destructor runs.
  struct TRestore {
    std::filesystem::path Path; // the working folder to go back to
    ~TRestore() { std::filesystem::current_path(Path); }
  } restore{previous};
  TOpenOptions options;
  options.Create = true;
  { TConnection connection("file:odd.db?mode=memory", options); }
  // Read as a URI, mode=memory would give a database in memory and no file, so a file with the
  // whole text as its name proves the name was taken as a path.
  EXPECT_TRUE(std::filesystem::exists(folder.Path() / "file:odd.db?mode=memory"));
}

TEST(AdoStatement, FailuresCarryContextAndCodesAndTheStatementRunsAgain) {
  TTempFolder folder;
  const std::string path = MakeDatabase(folder, "t.db", "CREATE TABLE t(k TEXT UNIQUE)");
  TConnection connection(path);

  EADOError bad = CatchEngineError([&] { connection.Execute("SELECT * FROM nosuch"); });
  EXPECT_EQ(bad.NativeCode(), SQLITE_ERROR);
  EXPECT_EQ(bad.Provider(), "SQLite");
  EXPECT_EQ(bad.SqlState(), "") << "the engine reports no SQLSTATE";
  EXPECT_NE(bad.Message().find("no such table: nosuch"), std::string::npos) << bad.Message();
  EXPECT_NE(bad.Message().find("[" + path + "]"), std::string::npos) << bad.Message();

  EADOError prepare =
      CatchEngineError([&] { TStatement(connection, "SELEC 1", false, "Probing"); });
  // Searching backwards from position 0 can match only at position 0, so this tests that the
  // message starts with the statement's context.
  EXPECT_EQ(prepare.Message().rfind("Probing: ", 0), 0u) << prepare.Message();

  TStatement insert(connection, "INSERT INTO t VALUES (?1)", false, "Adding a key");
  sqlite::BindVariant(insert, 1, Variant("a"));
  // Step answers true for a row and false when the statement is done, and an INSERT gives no rows.
  EXPECT_FALSE(insert.Step());
  // Reset keeps the bound value, so the next Step inserts "a" again and breaks the UNIQUE rule.
  // With the binding cleared it would insert NULL, which UNIQUE lets repeat.
  insert.Reset();
  EADOError duplicate = CatchEngineError([&] { insert.Step(); });
  EXPECT_EQ(duplicate.NativeCode(), SQLITE_CONSTRAINT);
  // The extended code holds the primary one in its low byte: 2067 = 8 * 256 + 19, where 19 is
  // SQLITE_CONSTRAINT.
  EXPECT_EQ(duplicate.ExtendedCode(), SQLITE_CONSTRAINT_UNIQUE);
  EXPECT_NE(duplicate.Message().find("Adding a key: UNIQUE constraint failed"), std::string::npos)
      << duplicate.Message();
  // There is no Reset before this bind on purpose. SQLite refuses to bind to a statement that is
  // still under way, so the failed Step must have left it ready for use.
  sqlite::BindVariant(insert, 1, Variant("b"));
  EXPECT_FALSE(insert.Step()) << "the failed statement did not run again";
}

// Two values are the same when their types agree and their values do (date-times to well
// below a millisecond).
void ExpectSameValue(const Variant& Actual, const Variant& Expected) {
  // A type mismatch ends only this helper, not the calling test, so the remaining cases still run.
  ASSERT_EQ(Actual.VarType(), Expected.VarType()) << Actual.ToDisplay();
  // Date-times count in days, so 1e-9 is about 0.09 milliseconds.
  if (Expected.VarType() == rtl::TVarType::DateTime)
    EXPECT_NEAR(Actual.AsDateTime(), Expected.AsDateTime(), 1e-9);
  else
    EXPECT_EQ(Actual, Expected);
}

TEST(AdoValues, VariantsBoundIntoADeclaredTypeReadBackAsThatType) {
  const rtl::TDateTime day = rtl::EncodeDateTime(2024, 3, 1);
  const rtl::TDateTime moment = rtl::EncodeDateTime(2024, 3, 1, 13, 45, 7, 250);
  const rtl::TDateTime time = rtl::EncodeDateTime(1899, 12, 30, 13, 45, 0);
  // The length is given because the text holds a zero byte; without it the string would end after
  // "a".
  const std::string blob("a\0b'\"", 5);
  // In and Out differ where the column decides the type: 7 bound as 32 bits into INTEGER comes
  // back as 64 bits, and an empty Variant comes back as Null. INT gives 32 bits for -5 but widens
  // for 2^40 instead of cutting it off.
  struct TCase {
    const char* Declared; // the column's declared type
    Variant In;           // what is bound
    Variant Out;          // what is read back
  } cases[] = {
      {"INTEGER", Variant(int32_t(7)), Variant(int64_t(7))},
      {"INT", Variant(int32_t(-5)), Variant(int32_t(-5))},
      {"INT", Variant(int64_t(1) << 40), Variant(int64_t(1) << 40)},
      {"SMALLINT", Variant(int32_t(12)), Variant(int32_t(12))},
      {"BOOLEAN", Variant(true), Variant(true)},
      {"REAL", Variant(2.5), Variant(2.5)},
      {"DECIMAL(10,2)", Variant(rtl::TDecimal{12345, 2}), Variant(rtl::TDecimal{12345, 2})},
      {"MONEY", Variant(rtl::TDecimal{12345678, 4}), Variant(rtl::TDecimal{12345678, 4})},
      {"DATE", Variant::FromDateTime(day), Variant::FromDateTime(day)},
      {"DATETIME", Variant::FromDateTime(moment), Variant::FromDateTime(moment)},
      {"TIME", Variant::FromDateTime(time), Variant::FromDateTime(time)},
      {"VARCHAR(40)", Variant("it's \"x\"; DROP TABLE v; --"),
       Variant("it's \"x\"; DROP TABLE v; --")},
      {"TEXT", Variant("Straße"), Variant("Straße")},
      {"BLOB", Variant(std::string_view(blob)), Variant(std::string_view(blob))},
      {"TEXT", rtl::Null(), rtl::Null()},
      {"INTEGER", Variant(), rtl::Null()},
      {"", Variant(int64_t(9)), Variant(int64_t(9))},
  };
  TTempFolder folder;
  TOpenOptions options;
  options.Create = true;
  TConnection connection(folder.File("values.db"), options);
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Declared) + " <- " + c.In.ToDisplay());
    // Each case gets a new table of the same name; IF EXISTS lets the first pass through.
    connection.Execute("DROP TABLE IF EXISTS v; CREATE TABLE v(x " + std::string(c.Declared) + ")");
    const sqlite::TColumnType type = sqlite::MapDeclaredType(c.Declared);
    TStatement insert(connection, "INSERT INTO v VALUES (?1)", false, "Adding");
    sqlite::BindVariant(insert, 1, c.In);
    insert.Step();
    // The SELECT is left unfinished after one row, but it ends with this pass. If it lived on,
    // SQLite would report the table as locked when the next pass drops it.
    TStatement select(connection, "SELECT x FROM v", false, "Reading");
    ASSERT_TRUE(select.Step());
    ExpectSameValue(sqlite::ColumnVariant(select.Handle(), 0, type.FieldType, type.Size), c.Out);
  }
}

// SQLite's column types are preferences, so a column may hold a value of another kind. Text that
// does not convert comes back as text, while numbers in date columns are read as dates. Both
// numbers below mean the same midnight: 2460370.5 - 2440587.5 and 1709251200 / 86400 are each
// 19783 days after 1970-01-01.
TEST(AdoValues, StoredValuesTheDeclarationDoesNotFitAreKeptAsStored) {
  struct TCase {
    const char* Declared; // the column's declared type
    const char* Stored;   // an SQL literal another writer stored
    Variant Out;          // what is read
  } cases[] = {
      {"INTEGER", "'abc'", Variant("abc")},
      {"DATE", "'not a date'", Variant("not a date")},
      {"DATE", "2460370.5", Variant::FromDateTime(rtl::EncodeDateTime(2024, 3, 1))}, // Julian day
      {"DATETIME", "1709251200", Variant::FromDateTime(rtl::EncodeDateTime(2024, 3, 1))}, // Unix
      {"DECIMAL(4,2)", "'many'", Variant("many")},
  };
  TTempFolder folder;
  TOpenOptions options;
  options.Create = true;
  TConnection connection(folder.File("stored.db"), options);
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Declared) + " holding " + c.Stored);
    // The literal goes straight into the SQL, so the engine stores it without BindVariant shaping
    // it to the declared type first.
    connection.Execute("DROP TABLE IF EXISTS v; CREATE TABLE v(x " + std::string(c.Declared) +
                       "); INSERT INTO v VALUES (" + c.Stored + ")");
    const sqlite::TColumnType type = sqlite::MapDeclaredType(c.Declared);
    TStatement select(connection, "SELECT x FROM v", false, "Reading");
    ASSERT_TRUE(select.Step());
    ExpectSameValue(sqlite::ColumnVariant(select.Handle(), 0, type.FieldType, type.Size), c.Out);
  }
}

TEST(AdoValues, AnArrayIsNoParameterValue) {
  TTempFolder folder;
  TOpenOptions options;
  options.Create = true;
  TConnection connection(folder.File("a.db"), options);
  TStatement select(connection, "SELECT ?1", false, "Selecting");
  try {
    sqlite::BindVariant(select, 1, rtl::VarArrayOf({Variant(1), Variant(2)}));
    FAIL() << "an array was bound";
  } catch (const rtl::EConvertError& e) {
    // The message has to give the parameter's index, since a statement may have many.
    EXPECT_NE(e.Message().find("parameter 1"), std::string::npos) << e.Message();
  }
}

// Field type and affinity are separate answers: BOOLEAN, DATE and DECIMAL share the Numeric
// affinity but map to different field types. Size is the length for character types and the scale
// for decimals, so DECIMAL(10, 2) gives 2, not 10. NUMERIC without a scale becomes a float field,
// and letter case does not matter.
TEST(AdoValues, DeclaredTypesFollowTheEngineAffinityRules) {
  using sqlite::TAffinity;
  struct TCase {
    const char* Declared; // as written in CREATE TABLE
    TFieldType Type;      // the field type
    int Size;             // characters, or the scale
    TAffinity Affinity;   // the engine's affinity
  } cases[] = {
      {"VARCHAR(40)", TFieldType::ftString, 40, TAffinity::Text},
      {"character(10)", TFieldType::ftFixedChar, 10, TAffinity::Text},
      {"NVARCHAR(5)", TFieldType::ftWideString, 5, TAffinity::Text},
      {"TEXT", TFieldType::ftString, 0, TAffinity::Text},
      {"CLOB", TFieldType::ftMemo, 0, TAffinity::Text},
      {"INTEGER", TFieldType::ftLargeint, 0, TAffinity::Integer},
      {"int", TFieldType::ftInteger, 0, TAffinity::Integer},
      {"TINYINT", TFieldType::ftSmallint, 0, TAffinity::Integer},
      {"POINT", TFieldType::ftInteger, 0, TAffinity::Integer}, // holds "INT"
      {"BOOLEAN", TFieldType::ftBoolean, 0, TAffinity::Numeric},
      {"DATE", TFieldType::ftDate, 0, TAffinity::Numeric},
      {"DATETIME", TFieldType::ftDateTime, 0, TAffinity::Numeric},
      {"TIMESTAMP", TFieldType::ftDateTime, 0, TAffinity::Numeric},
      {"TIME", TFieldType::ftTime, 0, TAffinity::Numeric},
      {"DECIMAL(10, 2)", TFieldType::ftBCD, 2, TAffinity::Numeric},
      {"NUMERIC(12,4)", TFieldType::ftBCD, 4, TAffinity::Numeric},
      {"MONEY", TFieldType::ftCurrency, 4, TAffinity::Numeric},
      {"NUMERIC", TFieldType::ftFloat, 0, TAffinity::Numeric},
      {"DOUBLE PRECISION", TFieldType::ftFloat, 0, TAffinity::Real},
      {"BLOB", TFieldType::ftBlob, 0, TAffinity::Blob},
      {"", TFieldType::ftUnknown, 0, TAffinity::Blob},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Declared);
    const sqlite::TColumnType type = sqlite::MapDeclaredType(c.Declared);
    EXPECT_EQ(type.FieldType, c.Type) << db::FieldTypeName(type.FieldType);
    EXPECT_EQ(type.Size, c.Size);
    EXPECT_EQ(type.Affinity, c.Affinity);
  }
}

} // namespace
} // namespace ado::test
