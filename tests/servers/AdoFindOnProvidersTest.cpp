// The ADO find unit on every provider: the same people in the same tables on an SQLite file, on
// a PostgreSQL cluster and on a MariaDB server, the first two also through the ODBC provider and
// its driver, and one body of searches through the QuorvelAdo7 find panel and find dialog that
// must find the same records on each (the same keys, the same case-insensitive field, the same
// nearest records, the same misses).
#include "support/MariaDbServer.h"
#include "support/OdbcDrivers.h"
#include "support/PostgresCluster.h"
#include "support/TempFolder.h"

#include "VariantPrinter.h"
#include <quorvel/QuorvelAdo7/QvlAdoSet.h>
#include <quorvel/ado/ADODB.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

namespace {

using rtl::Variant;

enum class TProvider { SQLite, PostgreSQL, MariaDB, OdbcSQLite, OdbcPostgreSQL };

std::string ProviderName(const ::testing::TestParamInfo<TProvider>& Info) {
  const char* const names[] = {"SQLite", "PostgreSQL", "MariaDB", "ODBC_SQLite", "ODBC_PostgreSQL"};
  return names[static_cast<int>(Info.param)];
}

bool OnPostgreSQL(TProvider Provider) {
  return Provider == TProvider::PostgreSQL || Provider == TProvider::OdbcPostgreSQL;
}

// The one table of every provider; only how a column compares (by bytes, without case) and how
// a name is quoted is said per engine.
std::string Schema(TProvider Provider) {
  const bool pg = OnPostgreSQL(Provider);
  const bool maria = Provider == TProvider::MariaDB;
  std::string sql =
      std::string(pg      ? "DROP SCHEMA public CASCADE; CREATE SCHEMA public; CREATE COLLATION "
                            "nocase (provider = icu, locale = 'und-u-ks-level2', deterministic = "
                            "false);"
                  : maria ? "DROP TABLE IF EXISTS \"the \"\"people\"\"\";"
                          : "") +
      R"(CREATE TABLE "the ""people""" ("id" INTEGER PRIMARY KEY, "last name" VARCHAR(40))" +
      (maria ? " COLLATE utf8mb4_bin" : "") + R"(,
              "first" VARCHAR(40) COLLATE )" +
      (pg      ? "nocase"
       : maria ? "utf8mb4_general_ci"
               : "NOCASE") +
      R"(, "age" INTEGER);
         CREATE INDEX "by last; --" ON "the ""people""" ("last name");
         CREATE INDEX "by ""last"" first" ON "the ""people""" ("last name", "first");
         CREATE UNIQUE INDEX "u first" ON "the ""people""" ("first");
         INSERT INTO "the ""people""" VALUES
           (1, 'Meyer', 'Anna', 31), (2, 'Müller', 'Jörg', 45), (3, 'Müller', 'Karl', 45),
           (4, 'x'' OR ''1''=''1', 'Eve', 28), (5, 'Schmidt', 'Bob', 60),
           (6, 'Øst', 'Ida', 19), (7, 'Müller', 'anton', 52);)";
  if (!maria)
    return sql;
  // MariaDB quotes names with backticks; a double quote inside one is itself.
  std::string quoted;
  for (size_t i = 0; i < sql.size(); ++i) {
    if (sql.compare(i, 2, "\"\"") == 0) {
      quoted.push_back('"');
      ++i;
    } else {
      quoted.push_back(sql[i] == '"' ? '`' : sql[i]);
    }
  }
  return quoted;
}

class AdoFindOnProviders : public ::testing::TestWithParam<TProvider> {
protected:
  void SetUp() override {
    std::string text;
    if (GetParam() == TProvider::PostgreSQL) {
      text = qvtest::SharedPostgresCluster().ConnectionString();
    } else if (GetParam() == TProvider::MariaDB) {
      text = qvtest::SharedMariaDbServer().ConnectionString();
    } else if (GetParam() == TProvider::OdbcPostgreSQL) {
      text = qvtest::OdbcPostgresConnectionString(qvtest::SharedPostgresCluster());
    } else {
      const std::string path = Folder.File("find db.sqlite");
      std::fclose(std::fopen(path.c_str(), "w"));
      text = GetParam() == TProvider::SQLite ? "Data Source=" + path
                                             : qvtest::OdbcSqliteConnectionString(path);
    }
    Connection.SetConnectionString(text);
    Connection.Open();
    Connection.Execute(Schema(GetParam()));
    Table.SetConnection(&Connection);
    Table.SetTableName("the \"people\"");
    Table.SetCursorLocation(ado::TCursorLocation::clUseServer);
  }

  std::optional<int64_t> Id() {
    if (Table.Eof())
      return std::nullopt;
    return Table.FieldByName("id").Value().AsInt64();
  }

  qvtest::TTempFolder Folder;
  ado::TADOConnection Connection{nullptr};
  ado::TADOTable Table{nullptr};
};

TEST_P(AdoFindOnProviders, ThePanelAndTheDialogFindTheSameRecords) {
  struct TCase {
    const char* Index;
    const char* Last;          // typed into the first key field
    const char* First;         // typed into the second, when the index has one
    bool Exact;                // FindKey, else FindNearest
    std::optional<int64_t> Id; // the record found; none: not found (FindKey) or at the end
  };
  const TCase cases[] = {
      {"by \"last\" first", "Müller", "Karl", true, 3},
      {"by \"last\" first", "Müller", "KARL", true, 3}, // the second field ignores case
      {"by \"last\" first", "Müller", "", true, 7},     // the leading field: anton first
      {"by \"last\" first", "Müller", "b", true, {}},
      {"by \"last\" first", "Müller", "b", false, 2}, // nearest: Jörg follows b
      {"by \"last\" first", "N", "", false, 5},
      {"by \"last\" first", "zzz", "", false, 6}, // Ø sorts after z
      {"by \"last\" first", "Øst", "ida", true, 6},
      {"by last; --", "x' OR '1'='1", nullptr, true, 4}, // a key holding SQL is a key
      {"by last; --", "Mo", nullptr, false, 2},
      {"by last; --", "Mz", nullptr, true, {}},
      {"by last; --", "\xc3\xb8", nullptr, false, {}}, // past the last record
      {"u first", "ANNA", nullptr, true, 1},
      {"u first", "c", nullptr, false, 4},
  };
  for (bool dialog : {false, true}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(dialog ? "dialog " : "panel ") + c.Index + " " + c.Last + "/" +
                   (c.First ? c.First : "-"));
      Table.Close();
      Table.SetIndexName(c.Index);
      Table.Open();
      QvlAdoSet::TQVAdoFindPanel panel(nullptr);
      QvlAdoSet::TQVAdoFindDialog finder(nullptr);
      Qvlset::TDBCustomFindPanel& keys = dialog ? finder.Panel() : panel;
      if (dialog)
        finder.SetDataSet(&Table);
      else
        panel.SetDataSet(&Table);
      keys.SetKeyText(0, c.Last);
      if (c.First != nullptr)
        keys.SetKeyText(1, c.First);
      if (c.Exact) {
        EXPECT_EQ(dialog ? finder.FindKey() : panel.FindKey(), c.Id.has_value());
        if (c.Id) {
          EXPECT_EQ(Id(), c.Id);
        }
      } else {
        dialog ? finder.FindNearest() : panel.FindNearest();
        EXPECT_EQ(Id(), c.Id);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(On, AdoFindOnProviders,
                         ::testing::Values(TProvider::SQLite, TProvider::PostgreSQL,
                                           TProvider::MariaDB, TProvider::OdbcSQLite,
                                           TProvider::OdbcPostgreSQL),
                         ProviderName);

} // namespace
