// Making a module's component by class reference as the class it must be.
#pragma once

#include <quorvel/rtl/Exception.h>
#include <quorvel/vcl/Component.h>

#include <memory>
#include <string>

namespace qtfind {

// A new component of Class (without an owner), which must derive from T; raises
// rtl::Exception naming the class and T when it does not, or what the constructor raises.
template <class T> std::unique_ptr<T> CreateAs(rtl::TClassRef Class) {
  std::unique_ptr<vcl::TComponent> made(vcl::CreateComponent(Class, nullptr));
  if (!rtl::IsA<T>(made.get()))
    throw rtl::Exception("the class [" + std::string(Class->Name) + "] is no [" +
                         std::string(T::ClassInfo()->Name) + "]");
  return std::unique_ptr<T>(rtl::Cast<T>(made.release()));
}

} // namespace qtfind
