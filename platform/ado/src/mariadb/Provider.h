// The MariaDB provider: the engine layer of this folder behind the family's provider seam
// (provider/Provider.h), through the MariaDB client library (loaded at the first connection,
// LibMariaDb.h). A connection is one session on a server; its cursors are server cursors
// (ServerCursor.h) that seek on the table's ordered indexes with keyset statements; its
// statements bind the family's Variants as Values.h says. The only code of the family that
// speaks the client library is here.
//
// Connection-string keys (ASCII case ignored):
//   Provider=MariaDB     chooses this provider.
//   Host=NAME            the server's host name or address; default localhost.
//   Port=NUMBER          the server's port; default 3306.
//   Socket=PATH          the server's Unix socket, used instead of Host and Port.
//   Database=NAME        the database (required).
//   User ID=NAME         the account to log in as; default: the library's (the account's name).
//   Password=TEXT        the account's password; default: the MYSQL_PWD variable, else none.
//                        Never shown in a message.
//   Connect Timeout=SECONDS  how long connecting may take; default 10.
// No option file is read: only the string says where and how to connect.
//
// SQL of commands: named parameters are written ":Name" (a name used twice is one parameter);
// "@name" stays the server's user variable, and nothing inside quotes, backticks or comments is
// a parameter. Several statements given to Execute run one after the other; those before a
// failing one stay done.
#pragma once

#include "mariadb/Error.h"

#include "provider/Provider.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ado::mariadb {

// Opens a session with the keys above. Raises db::EDatabaseError naming Who when the string
// names no Database or gives a Port or Connect Timeout that is no number (naming the key);
// EADOError naming the database, host and port, never the password, when the server cannot be
// reached or refuses the login.
std::unique_ptr<provider::TConnection> OpenProvider(const provider::TConnectionParams& Params,
                                                    std::string_view Who);

// SQL with ":Name" parameters as the server takes it ("?" for each place), the distinct names
// in order of first use, which name each place binds (an index into Names), and the number of
// statements the text holds (0, 1, or 2 for "two or more").
struct TTranslatedSql {
  std::string Sql;
  std::vector<std::string> Names;
  std::vector<size_t> Places;
  int Statements = 0;
};
TTranslatedSql TranslateSql(std::string_view Sql);

} // namespace ado::mariadb
