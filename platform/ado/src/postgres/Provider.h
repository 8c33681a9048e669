// The PostgreSQL provider: the engine layer of this folder behind the family's provider seam
// (provider/Provider.h), through libpq. A connection is one session on a server; its cursors
// are server cursors (ServerCursor.h) that seek on the table's btree indexes with keyset
// statements; its statements bind the family's Variants as Values.h says. The only code of the
// family that speaks libpq is here.
//
// Connection-string keys (ASCII case ignored):
//   Provider=PostgreSQL  chooses this provider.
//   Host=NAME            the server's host name or address, or the folder of its Unix socket
//                        (a value starting with '/'); default localhost.
//   Port=NUMBER          the server's port (on a socket folder: the socket's number); default
//                        5432.
//   Database=NAME        the database (required).
//   User ID=NAME         the role to log in as; default: libpq's (the PGUSER variable, else the
//                        account's name).
//   Password=TEXT        the role's password; default: libpq's (PGPASSWORD, ~/.pgpass). Never
//                        shown in a message.
//   Connect Timeout=SECONDS  how long connecting may take; default 10.
//
// SQL of commands: named parameters are written ":Name" or "@Name" (a name used twice is one
// parameter); "::" stays a cast, so does the prefix operator "@" before anything but a name,
// and nothing inside quotes, dollar quotes or comments is a parameter.
// Several statements given to Execute run in one implicit transaction of the server: a failure
// undoes the statements before it too.
#pragma once

#include "provider/Provider.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ado::postgres {

// The provider's name, as "Provider=" names it and its errors say.
inline constexpr std::string_view ProviderName = "PostgreSQL";

// Opens a session with the keys above. Raises db::EDatabaseError naming Who when the string
// names no Database or gives a Port or Connect Timeout that is no number (naming the key);
// EADOError (SQLSTATE 08001) naming the database, host and port, never the password, when the
// server cannot be reached or refuses the login.
std::unique_ptr<provider::TConnection> OpenProvider(const provider::TConnectionParams& Params,
                                                    std::string_view Who);

// SQL with ":Name" and "@Name" parameters as the server takes it ($1, $2, ...), the names in order
// of their numbers, and the number of statements the text holds (0, 1, or 2 for "two or more").
// Positional: each parameter is written "?" instead (as ODBC takes it), and Uses holds, for each
// "?" in order, its name's position in Names. Spans holds where each statement of Sql (the text
// given) starts and ends, leaving out those that hold only spaces and comments.
struct TTranslatedSql {
  std::string Sql;
  std::vector<std::string> Names;
  int Statements = 0;
  std::vector<size_t> Uses;
  std::vector<std::pair<size_t, size_t>> Spans;
};
TTranslatedSql TranslateSql(std::string_view Sql, bool Positional = false);

} // namespace ado::postgres
