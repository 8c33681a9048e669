// What every family's SQL shares: how a name (a table, a field, an index) is written into a
// statement, so that no name can change what the statement does.
#pragma once

#include <quorvel/db/Export.h>

#include <string>
#include <string_view>

namespace db {

// Name as a quoted SQL identifier: in double quotes, each double quote inside doubled
// (QuoteIdentifier("a\"b") is "\"a\"\"b\"").
QV_DB_EXPORT std::string QuoteIdentifier(std::string_view Name);

} // namespace db
