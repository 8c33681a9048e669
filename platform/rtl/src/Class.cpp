// Metaclass walks: dynamic-operation lookup along the parent chain (membership is inline).
#include <quorvel/rtl/Class.h>

namespace rtl {

void (*TClass::FindDynamic(int Id) const noexcept)() {
  for (const TClass* c = this; c != nullptr; c = c->Parent)
    for (const TDynamicEntry& entry : c->Dynamics)
      if (entry.Id == Id)
        return entry.Method;
  return nullptr;
}

TObject::~TObject() = default;

TClassRef TObject::ClassInfo() {
  static const TClass Info{"TObject", nullptr, nullptr, {}};
  return &Info;
}

TClassRef TObject::ClassType() const {
  return ClassInfo();
}

} // namespace rtl
