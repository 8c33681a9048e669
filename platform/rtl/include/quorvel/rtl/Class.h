// Objects and their class metadata. Every framework class has exactly one metaclass (TClass):
// its name, its parent, a factory for classes that can be created by class reference, and its
// dynamic operations (looked up by identifier along the parent chain). A class reference is a
// pointer to the metaclass; since each metaclass lives in the one library that defines the
// class, the membership test is a pointer walk that works across shared libraries.
#pragma once

#include <quorvel/rtl/Export.h>

#include <cassert>
#include <cstddef>
#include <span>
#include <string_view>

namespace rtl {

class TObject;

// One dynamic operation: an identifier and a function whose signature the identifier fixes.
struct TDynamicEntry {
  int Id;           // the operation's identifier, unique within the framework
  void (*Method)(); // the implementation, cast back to its signature by the dispatcher
};

// A class as the run-time type information knows it: its name, its parent, how to create an
// instance, its dynamic operations.
struct QV_RTL_EXPORT TClass {
  std::string_view Name;                   // the class name as written in code
  const TClass* Parent;                    // the parent class; null only for TObject
  TObject* (*Create)(TObject* Owner);      // constructs an instance; null if not creatable
  std::span<const TDynamicEntry> Dynamics; // dynamic operations this class itself defines

  // True when this class is Other or derives from it; false for a null Other. Inline: every
  // class test walks it, usually for a step or two.
  bool InheritsFrom(const TClass* Other) const noexcept {
    if (Other == nullptr)
      return false;
    for (const TClass* c = this; c != nullptr; c = c->Parent)
      if (c == Other)
        return true;
    return false;
  }
  // The nearest implementation of dynamic operation Id along the parent chain, or null.
  void (*FindDynamic(int Id) const noexcept)();
};

using TClassRef = const TClass*;

// The root of the tree's classes: every instance knows its class (ClassType) and whether it
// inherits from another.
class QV_RTL_EXPORT TObject {
public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject();

  static TClassRef ClassInfo();
  virtual TClassRef ClassType() const;

  std::string_view ClassName() const { return ClassType()->Name; }
  bool InheritsFrom(TClassRef Other) const noexcept { return ClassType()->InheritsFrom(Other); }
};

// Class-membership test: true when Object is a T or derives from it; false for no object.
template <class T> bool IsA(const TObject* Object) noexcept {
  return Object != nullptr && Object->ClassType()->InheritsFrom(T::ClassInfo());
}

// The object as a T when it is one, else null.
template <class T> T* DynCast(TObject* Object) noexcept {
  return IsA<T>(Object) ? static_cast<T*>(Object) : nullptr;
}
template <class T> const T* DynCast(const TObject* Object) noexcept {
  return IsA<T>(Object) ? static_cast<const T*>(Object) : nullptr;
}

// The object as a T, for code that has already tested the class (or whose contract fixes
// it): states that intent where a bare static_cast would hide it. Object must be a T; debug
// builds assert it, release builds cast without a test.
template <class T> T* Cast(TObject* Object) noexcept {
  assert(IsA<T>(Object) && "rtl::Cast to a class the object is not");
  return static_cast<T*>(Object);
}
template <class T> const T* Cast(const TObject* Object) noexcept {
  assert(IsA<T>(Object) && "rtl::Cast to a class the object is not");
  return static_cast<const T*>(Object);
}

} // namespace rtl

// Declares the metaclass accessors of a class; put it first in the class body.
#define QV_CLASS(Self)                                                                             \
public:                                                                                            \
  static ::rtl::TClassRef ClassInfo();                                                             \
  ::rtl::TClassRef ClassType() const override;                                                     \
                                                                                                   \
private:

// Defines the metaclass of Self with parent Parent, a factory (or nullptr) and a span of
// dynamic operations. The metaclass is built on first use, never by a static constructor.
#define QV_DEFINE_CLASS_EX(Self, Parent, Factory, DynamicTable)                                    \
  ::rtl::TClassRef Self::ClassInfo() {                                                             \
    static const ::rtl::TClass Info{#Self, Parent::ClassInfo(), Factory, DynamicTable};            \
    return &Info;                                                                                  \
  }                                                                                                \
  ::rtl::TClassRef Self::ClassType() const {                                                       \
    return ClassInfo();                                                                            \
  }

#define QV_DEFINE_CLASS(Self, Parent) QV_DEFINE_CLASS_EX(Self, Parent, nullptr, {})
