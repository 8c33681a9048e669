// Opening the user's own database for a family, from the options a command line gives: the
// database (a file; for the InterBase family also "host[/port]:path" on a Firebird server; for
// the ADO family also a connection string), the table, and the index that orders it. Nothing is
// ever created: a local file that is not there is an error naming it, and a server's name is
// never tested as a local file. qvhost and qvform share this.
#pragma once

#include "SampleCustomers.h"

#include <quorvel/Quorvel7/Qvldata.h>
#include <quorvel/db/DataSet.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host {

// The data-access families, as the sample customers know them.
using TFamily = samples::TSampleFamily;

struct TDatabaseOptions {
  std::string Database;    // file, "host[/port]:path" (InterBase), connection string (ADO)
  std::string User;        // a Firebird server's user; empty: ISC_USER, else SYSDBA
  std::string Table;       // empty: the database's only table
  std::string Index;       // empty: IndexFields, else the primary key, else the only index
  std::string IndexFields; // "A;B": order by these fields (the ADO family: an index on them)
  int ConnectTimeout = 10; // seconds a Firebird server may take to answer the attach; 0: no limit
  // Told the rows read so far while the table opens and the search fetches (the InterBase
  // family, which fetches in batches); may raise to stop the work. Empty: nobody is told.
  std::function<void(int64_t Rows)> FetchProgress;
};

using Qvldata::IsConnectionString;
using Qvldata::IsServerName;

// Database as messages and output show it: a connection string with its secrets shown as "***"
// (through the loaded ADO module; "connection string" when none is loaded); a path as it is.
std::string DatabaseDisplayName(const std::string& Database);

// One user database, connected, with one table of it bound to a data set of the family; the
// family's module opened it.
using Qvldata::TUserDatabase;

// The opening of Family's databases, as its loaded module registered it. Raises EModuleError
// naming the family when no loaded module offers it.
const Qvldata::TDatabaseFamily& LoadedFamily(TFamily Family);

// Connects to Options.Database for Family through the family's loaded module (see
// Qvldata::FindDatabaseFamily), creating nothing. For a Firebird server the
// password comes from ISC_PASSWORD or, when standard input is a terminal, from a prompt there
// (never echoed, never kept beyond the open); so does a PostgreSQL password when the connection
// string names a User ID but no Password and neither PGPASSWORD nor a password file gives one.
// Raises EHostError naming the path when a local file is not there, EUsageError for an empty
// Database, the platform's error (naming the database) when the engine cannot open it, and
// EModuleError naming the family when no loaded module offers it.
std::unique_ptr<TUserDatabase> ConnectDatabase(TFamily Family, const TDatabaseOptions& Options);

// The table Options.Table names among Tables (exactly, else the one match ignoring ASCII
// case), or the only table when it names none. Raises EUsageError listing Tables (with
// suggestions) when there is no such table, the match is not unique, or there are several
// tables and none is named; naming Database when it has no table at all.
std::string ChooseTable(const std::vector<std::string>& Tables, const TDatabaseOptions& Options,
                        const std::string& Database);

// The index to order by: Options.Index (which Defs must hold, ASCII case ignored), else for
// Options.IndexFields an index on exactly those fields when there is one (else none: the
// fields order by themselves, where the family allows), else the primary key, else the only
// index. Answers the index's name, or empty to order by Options.IndexFields. Raises
// EUsageError listing the indexes with their fields and options when Options.Index is unknown,
// or none is named and the table has no primary key and several indexes or none.
std::string ChooseIndex(const db::TIndexDefs& Defs, const TDatabaseOptions& Options,
                        const std::string& Table);

// The index's fields and options as a user reads them: "LAST_NAME;FIRST_NAME (unique,
// case-insensitive)".
std::string IndexText(const db::TIndexDef& Index);

// Raises EUsageError naming the first of the fields "A;B" that Fields (the table's) lacks, ASCII
// case ignored, with suggestions; so every family refuses an unknown field in the same words.
void CheckFieldNames(const std::string& FieldNames, const std::vector<std::string>& Fields,
                     const std::string& Table);

// Connects (ConnectDatabase), chooses the table (ChooseTable) and the index (ChooseIndex), checks
// Options.IndexFields against the table's fields (CheckFieldNames), and opens the table ordered
// by the index or the fields; answers the open database. Raises as those do.
std::unique_ptr<TUserDatabase> OpenUserTable(TFamily Family, const TDatabaseOptions& Options);

} // namespace host
