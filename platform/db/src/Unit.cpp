// The db library's unit: constant data, so that loading the library runs nothing.
#include <quorvel/db/Unit.h>

namespace db {

constinit const rtl::TUnit DbUnit{"db", nullptr, nullptr};

} // namespace db
