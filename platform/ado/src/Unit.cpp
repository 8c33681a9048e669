// The ado library's unit: constant data, so that loading the library runs nothing.
#include <quorvel/ado/Unit.h>

namespace ado {

constinit const rtl::TUnit AdoUnit{"ado", nullptr, nullptr};

} // namespace ado
