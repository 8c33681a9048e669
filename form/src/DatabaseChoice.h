// Which module opens a database the user names (File > Open), the databases opened before
// (File > Recent, kept with QSettings), and what Help > About says of the modules.
#pragma once

#include <string>
#include <vector>

namespace qvform {

// The module whose family opens Database: by the file's type (.fdb, .gdb: QuorvelIB7; .sqlite,
// .sqlite3, .db, .db3: QuorvelAdo7; .cds: QuorvelClient7, the case of the letters ignored) or,
// for a connection string ("Provider=...;..."), QuorvelAdo7. Raises host::EUsageError naming
// Database and the kinds known when none fits.
std::string ModuleForDatabase(const std::string& Database);

// The databases opened last, the latest first, at most RecentCount.
inline constexpr int RecentCount = 8;
std::vector<std::string> RecentDatabases();
// Puts Database first in the list (once). A connection string that holds a secret (a key
// naming a password, a secret or a token) is not kept at all.
void RememberDatabase(const std::string& Database);

// Each add-on module's name, version and description, one per line (or why it cannot be read),
// after the form's own version.
std::string AboutText();

} // namespace qvform
