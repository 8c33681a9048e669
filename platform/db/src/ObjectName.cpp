// The NUL check on object names.
#include <quorvel/db/ObjectName.h>

#include <quorvel/db/DatabaseError.h>
#include <quorvel/rtl/Message.h>

#include <string>

namespace db {

// Returns quietly for a name without a NUL byte, an empty one included; otherwise it passes
// DatabaseError a message built from Kind and the quoted name.
void CheckObjectName(std::string_view ComponentName, std::string_view Kind, std::string_view Name) {
  if (Name.find('\0') == std::string_view::npos)
    return;
  DatabaseError(ComponentName, std::string(Kind) + " name " + rtl::Quoted(Name) +
                                   " holds a NUL byte: no object is called that");
}

} // namespace db
