// qvhost's describe command: what a user's database holds that can be searched through a
// module: its tables, then for one table each column with its type, then each index with its
// fields and options (primary key, unique, descending, case-insensitive).
#pragma once

#include "UserDatabase.h"

#include <ostream>
#include <string>

namespace host {

struct TDescribeOptions {
  std::string Module;        // module name or path: says the family
  TDatabaseOptions Database; // no database: the family's sample file
  bool Colour = false;       // headings in bold
};

// Writes the description of Options.Database to Out: "tables: [A], [B]", then for the table
// Options.Database.Table names (or the only one) "table [T]", its columns ("  NAME  Type(size)
// not null") and its indexes ("  [NAME] A;B (unique, descending)"). The module is loaded only
// to learn its family. Raises as RunSearch does for the module, the database and the table.
void RunDescribe(const TDescribeOptions& Options, std::ostream& Out);

} // namespace host
