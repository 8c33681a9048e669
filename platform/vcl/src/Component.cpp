// Component ownership and notification: inserting into and removing from an owner, free
// notifications in both directions, and destruction of what a component owns.
#include <quorvel/vcl/Component.h>

#include <quorvel/rtl/Exception.h>
#include <quorvel/rtl/Message.h>
#include <quorvel/rtl/Strings.h>

#include <algorithm>

namespace vcl {
namespace {

// Maintains two links between components: ownership, where the owner destroys what it holds, and
// mutual watching, where each side is told when the other goes. The constructor and destructor
// enter and leave the owner's list through Insert and Remove, which change the links first and
// then call the owner's Notification. Renaming runs its checks on the component and then on its
// owner before SetName stores the name.
bool IsIdentifier(const std::string& Name) {
  if (Name.empty())
    return true; // an unnamed component is allowed
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!letter(Name.front()))
    return false;
  // "Button1" passes here, while "1Button" was already turned down by its first character.
  return std::all_of(Name.begin(), Name.end(),
                     [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

void Erase(std::vector<TComponent*>& List, TComponent* Item) {
  List.erase(std::remove(List.begin(), List.end(), Item), List.end());
}

} // namespace

QV_DEFINE_COMPONENT(TComponent, TPersistent)

EComponentError::~EComponentError() = default;

TComponent::TComponent(TComponent* Owner) : Owner_(nullptr) {
  if (Owner != nullptr)
    Owner->Insert(this);
}

TComponent::~TComponent() {
  while (!Components_.empty())
    delete Components_.back(); // its destructor takes it out of Components_
  // One at a time from the live list: a component told of our removal may destroy another
  // watcher, whose own destructor then takes it off this list.
  while (!FreeNotifies_.empty()) {
    TComponent* other = FreeNotifies_.back();
    // Both lists drop the pair before the call, so code run by Notification finds no link back to
    // the component being destroyed.
    FreeNotifies_.pop_back();
    Erase(other->FreeNotifies_, this);
    other->Notification(this, TOperation::opRemove);
  }
  if (Owner_ != nullptr)
    Owner_->Remove(this);
}

void TComponent::Insert(TComponent* Child) {
  Components_.push_back(Child);
  Child->Owner_ = this;
  Notification(Child, TOperation::opInsert);
}

void TComponent::Remove(TComponent* Child) {
  Erase(Components_, Child);
  Child->Owner_ = nullptr;
  Notification(Child, TOperation::opRemove);
}

void TComponent::Rename(const std::string& NewName) {
  if (NewName == Name_)
    return;
  ValidateRename(this, Name_, NewName);
  SetName(NewName);
}

TComponent* TComponent::Components(int Index) const {
  rtl::CheckListIndex(Index, ComponentCount(), "Components");
  return Components_[static_cast<size_t>(Index)];
}

TComponent* TComponent::FindComponent(const std::string& Name) const {
  if (Name.empty())
    return nullptr;
  for (TComponent* c : Components_)
    if (rtl::SameAsciiText(c->Name_, Name))
      return c;
  return nullptr;
}

void TComponent::FreeNotification(TComponent* Other) {
  if (Other == nullptr || Other == this)
    return;
  // Looking in one list is enough to rule out a duplicate, because links are added and removed on
  // both sides together.
  if (std::find(FreeNotifies_.begin(), FreeNotifies_.end(), Other) == FreeNotifies_.end()) {
    FreeNotifies_.push_back(Other);
    Other->FreeNotifies_.push_back(this);
  }
}

void TComponent::RemoveFreeNotification(TComponent* Other) {
  if (Other == nullptr)
    return;
  Erase(FreeNotifies_, Other);
  Erase(Other->FreeNotifies_, this);
}

void TComponent::Loaded() {}

void TComponent::Notification(TComponent*, TOperation) {}

void TComponent::ReadState(TReader&) {}

void TComponent::SetName(const std::string& NewName) {
  Name_ = NewName;
}

void TComponent::UpdateRegistry(bool, const std::string&, const std::string&) {}

// Runs in two roles. Called on the component itself, it checks the spelling and passes the
// question to the owner; called on the owner, it looks for another holder of the name among the
// owned components.
void TComponent::ValidateRename(TComponent* AComponent, const std::string& CurName,
                                const std::string& NewName) {
  if (AComponent == this) {
    if (!IsIdentifier(NewName))
      throw EComponentError(rtl::Quoted(NewName) + " is not a valid component name");
    if (Owner_ != nullptr)
      Owner_->ValidateRename(this, CurName, NewName);
    return;
  }
  TComponent* holder = FindComponent(NewName);
  // Finding the component itself is no clash, so "ok1" may become "OK1". An empty name finds
  // nobody, so several components may stay unnamed.
  if (holder != nullptr && holder != AComponent)
    throw EComponentError("a component named " + rtl::Quoted(NewName) + " already exists");
}

void TComponent::WriteState(TWriter&) {}

bool TComponent::QueryInterface(const std::string&) {
  return false;
}

TComponent* CreateComponent(rtl::TClassRef Class, TComponent* Owner) {
  // The null test must come first, as the others read through Class; the InheritsFrom test is what
  // makes the cast below valid.
  if (Class == nullptr || Class->Create == nullptr || !Class->InheritsFrom(TComponent::ClassInfo()))
    throw EComponentError("class " + rtl::Quoted(Class ? Class->Name : "nil") +
                          " cannot be created as a component");
  return static_cast<TComponent*>(Class->Create(Owner));
}

} // namespace vcl
