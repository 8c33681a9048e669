// Metaclass walks: membership and dynamic-operation lookup along the parent chain.
#include "rtl/Class.h"

namespace rtl {

bool TClass::InheritsFrom(const TClass* Other) const noexcept {
  if (Other == nullptr)
    return false;
  for (const TClass* c = this; c != nullptr; c = c->Parent)
    if (c == Other)
      return true;
  return false;
}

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
