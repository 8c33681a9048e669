// The one check every family makes on a name it is given for a table, an index or a field.
// Engines and the C strings under them read a name up to its first NUL byte, so a name holding
// one would reach another object than the one named: "T\0; DROP ..." opens table T. Such a
// name is refused where it is set, before it reaches an engine, with a message that shows the
// NUL (rtl::Quoted escapes it).
#pragma once

#include <quorvel/db/Export.h>

#include <string_view>

namespace db {

// Raises EDatabaseError naming the component, the kind of name ("table", "index", "field")
// and the name, when Name holds a NUL byte; otherwise does nothing. A list of names ("A;B")
// is checked whole. Cost: one scan of Name.
QV_DB_EXPORT void CheckObjectName(std::string_view ComponentName, std::string_view Kind,
                                  std::string_view Name);

} // namespace db
