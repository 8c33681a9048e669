// The wording shared by the providers' readers of a table's structure (see Schema.h).
#include "provider/Schema.h"

#include <quorvel/db/DatabaseError.h>
#include <quorvel/rtl/Message.h>

namespace ado::provider {

std::string StructureContext(std::string_view Name, std::string_view Database) {
  return "Reading the structure of table " + rtl::Quoted(Name) + " in database " +
         std::string(Database);
}

void RaiseTableNotFound(std::string_view Name, std::string_view Database) {
  db::DatabaseError("", "Table " + rtl::Quoted(Name) + " not found in database " +
                            std::string(Database));
}

} // namespace ado::provider
