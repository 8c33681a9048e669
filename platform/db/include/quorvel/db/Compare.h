// How field values compare: the one definition of equality and order shared by Locate, the
// generic find search and the in-memory indexes. Null sorts before every value and equals only
// Null; numbers compare numerically whatever their Variant type; text compares by bytes (that is
// by code point, for UTF-8) or, without case, by Unicode case folding; dates as date-times.
#pragma once

#include <quorvel/db/Export.h>

#include <quorvel/rtl/Variant.h>

namespace db {

// Negative, zero or positive as A sorts before, with or after B. Values of kinds that do not
// compare (a string with a number) order by kind, so the order is total.
QV_DB_EXPORT int CompareValues(const rtl::Variant& A, const rtl::Variant& B,
                               bool CaseInsensitive = false);

} // namespace db
