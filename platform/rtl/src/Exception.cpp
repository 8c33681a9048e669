// The exception hierarchy's anchors: one out-of-line destructor per class keeps each vtable
// and type information in this library, so that catching works across libraries.
#include <quorvel/rtl/Exception.h>

#include <utility>

namespace rtl {

Exception::Exception(std::string message) : Message_(std::move(message)) {}
Exception::~Exception() = default;
EVariantError::~EVariantError() = default;
EConvertError::~EConvertError() = default;
EListError::~EListError() = default;

void CheckListIndex(long long Index, long long Count, const char* ListName) {
  if (Index >= 0 && Index < Count)
    return;
  throw EListError(std::string(ListName) + " index [" + std::to_string(Index) +
                   "] out of bounds (count " + std::to_string(Count) + ")");
}

} // namespace rtl
