// The ODBC provider: the engine layer of this folder behind the family's provider seam
// (provider/Provider.h), through the ODBC driver manager (unixODBC), which loads the driver the
// connection string names. A connection is one ODBC connection; its cursors are server cursors
// (ServerCursor.h) that seek with keyset statements in plain SQL; its statements bind the
// family's Variants as Values.h says. The only code of the family that speaks ODBC is here.
//
// Connection-string keys (ASCII case ignored):
//   Provider=ODBC        chooses this provider.
//   DSN=NAME             a data source the driver manager knows (odbc.ini), or
//   Driver=NAME          a driver it knows (odbcinst.ini; "{...}" around a name with spaces) or
//                        the path of one; one of the two is required.
//   every other key      handed to the driver manager and the driver as written (Database,
//                        Server, Port, UID, PWD, ...). The values of password-like keys (PWD,
//                        Password, ...) never show in a message.
//
// SQL of commands: named parameters are written ":Name" or "@Name" (a name used twice is one
// parameter, bound at each place); nothing inside quotes or comments is a parameter. Several
// statements given to Execute run one after the other; those before a failing one stay done.
#pragma once

#include "provider/Provider.h"

#include <memory>
#include <string>
#include <string_view>

namespace ado::odbc {

// The provider's name, as "Provider=" names it and its errors say.
inline constexpr std::string_view ProviderName = "ODBC";

// Connects with the keys above. Raises db::EDatabaseError naming Who when the string names no
// DSN or Driver; EADOError naming the data source (never a secret) when the driver manager,
// the driver or the database refuses.
std::unique_ptr<provider::TConnection> OpenProvider(const provider::TConnectionParams& Params,
                                                    std::string_view Who);

// The connection string handed to the driver manager: every key but Provider as written, once
// (the last of a key written twice, ASCII case ignored, as the family reads it; a driver would
// take the first); a value already in braces ("{PostgreSQL Unicode}", each '}' inside doubled)
// as written, any other value that holds ';', '{' or '}' (or starts or ends with a space) put
// in braces, each '}' inside doubled, so that no value ever reads as more than one.
std::string DriverConnectString(const provider::TConnectionParams& Params);

} // namespace ado::odbc
