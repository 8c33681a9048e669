// The widget set in use: one pointer the program sets, constant-initialized to none.
#include <quorvel/vcl/WidgetSet.h>

namespace vcl {

namespace {
TWidgetSet* Current = nullptr; // not owned
} // namespace

TWidgetSet::~TWidgetSet() = default;

TWidgetSet* WidgetSet() noexcept {
  return Current;
}

void SetWidgetSet(TWidgetSet* Value) noexcept {
  Current = Value;
}

} // namespace vcl
