// Lets GoogleTest show variants in failure messages as a user reads them, with their type.
#pragma once

#include <quorvel/rtl/Variant.h>

#include <ostream>

namespace rtl {

// Writes "'text' (String)", "42 (Integer)", "Null (Null)" to Out; found by argument lookup.
inline void PrintTo(const Variant& V, std::ostream* Out) {
  *Out << V.ToDisplay() << " (" << VarTypeName(V.VarType()) << ")";
}

} // namespace rtl
