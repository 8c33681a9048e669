// Quoting of SQL identifiers.
#include <quorvel/db/Sql.h>

namespace db {

// Wraps Name in double quotes and doubles each quote inside it, so A"B becomes "A""B" and stays
// one identifier.
std::string QuoteIdentifier(std::string_view Name) {
  std::string quoted;
  quoted.reserve(Name.size() + 2);
  quoted.push_back('"');
  for (char c : Name) {
    if (c == '"')
      quoted.push_back('"');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

} // namespace db
