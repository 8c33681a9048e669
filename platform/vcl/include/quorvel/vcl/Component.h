// Components: named persistent objects arranged in an ownership tree. An owner destroys the
// components it owns with itself; components told of another's removal (Notification) drop
// their references to it. Classes that can be created by class reference carry a factory in
// their metaclass (QV_DEFINE_COMPONENT), which plays the part of a virtual constructor.
#pragma once

#include <quorvel/vcl/Export.h>

#include <quorvel/rtl/Exception.h>
#include <quorvel/vcl/Persistent.h>

#include <string>
#include <vector>

namespace vcl {

enum class TOperation { opInsert, opRemove };

// A component: a named object that may own other components, which it destroys with itself,
// and tells of the ones it owns coming and going (Notification).
class QV_VCL_EXPORT TComponent : public TPersistent {
  QV_CLASS(TComponent)
public:
  // Joins Owner's components when Owner is given; Owner then destroys it with itself.
  explicit TComponent(TComponent* Owner);
  // Destroys the owned components (last first), tells every component that asked for free
  // notification, and leaves the owner's list.
  ~TComponent() override;

  TComponent* Owner() const noexcept { return Owner_; }
  const std::string& Name() const noexcept { return Name_; }
  // Renames through ValidateRename and SetName; raises EComponentError for a name that is not
  // an identifier or that the owner already holds.
  void Rename(const std::string& NewName);

  int ComponentCount() const noexcept { return static_cast<int>(Components_.size()); }
  // The owned component at Index; raises rtl::EListError outside [0, ComponentCount).
  TComponent* Components(int Index) const;
  // The owned component called Name (ASCII case ignored), or null.
  TComponent* FindComponent(const std::string& Name) const;

  // Asks to be told through Notification(Other, opRemove) when Other is destroyed.
  void FreeNotification(TComponent* Other);
  void RemoveFreeNotification(TComponent* Other);

  // Virtual operations in slot order, after TPersistent's.
  virtual void Loaded();
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  virtual void ReadState(TReader& Reader);
  virtual void SetName(const std::string& NewName);
  virtual void UpdateRegistry(bool Register, const std::string& ClassID, const std::string& ProgID);
  virtual void ValidateRename(TComponent* AComponent, const std::string& CurName,
                              const std::string& NewName);
  virtual void WriteState(TWriter& Writer);
  // Answers whether the component offers the interface named InterfaceName.
  virtual bool QueryInterface(const std::string& InterfaceName);

private:
  void Insert(TComponent* Child);
  void Remove(TComponent* Child);

  TComponent* Owner_;                     // destroys this component; null for none
  std::string Name_;                      // unique among the owner's components, or empty
  std::vector<TComponent*> Components_;   // owned, destroyed with this component
  std::vector<TComponent*> FreeNotifies_; // told when this component goes, and vice versa
};

// Raised for a misuse of components: a duplicate or invalid name, a class without a factory.
class QV_VCL_EXPORT EComponentError : public rtl::Exception {
public:
  using rtl::Exception::Exception;
  ~EComponentError() override;
};

// Creates an instance of a component class by its class reference (the virtual constructor),
// owned by Owner. Raises EComponentError for a class that is no creatable component.
QV_VCL_EXPORT TComponent* CreateComponent(rtl::TClassRef Class, TComponent* Owner);

template <class T> rtl::TObject* ComponentFactory(rtl::TObject* Owner) {
  return new T(static_cast<TComponent*>(Owner));
}

} // namespace vcl

// Defines the metaclass of a component class with its factory.
#define QV_DEFINE_COMPONENT(Self, Parent)                                                          \
  QV_DEFINE_CLASS_EX(Self, Parent, &::vcl::ComponentFactory<Self>, {})
