// Failures of the data-access layer: a closed data set, an unknown field or index, a value a
// field refuses, an operation the data set's state does not allow. Engine families derive
// their own errors from it, so that a caller can catch every database failure at once.
#pragma once

#include <quorvel/db/Export.h>

#include <quorvel/rtl/Exception.h>

namespace db {

// A failure of a data set or of its use (a field, value, index or state that does not fit);
// each family's engine errors derive from it.
class QV_DB_EXPORT EDatabaseError : public rtl::Exception {
public:
  using rtl::Exception::Exception;
  ~EDatabaseError() override;
};

// Raises EDatabaseError with Message, prefixed by the component's name when it has one
// ("Customers: Field 'Nmae' not found").
[[noreturn]] QV_DB_EXPORT void DatabaseError(std::string_view ComponentName,
                                             std::string_view Message);

} // namespace db
