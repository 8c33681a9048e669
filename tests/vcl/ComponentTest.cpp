// Components: an owner destroys what it owns, an owned component that goes leaves its owner,
// free notification reaches the other side whichever dies first and leaves nothing dangling,
// names are identifiers unique within their owner, and classes with a factory are created by
// class reference.
#include <quorvel/vcl/Component.h>

#include <quorvel/vcl/Panel.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using vcl::TComponent;
using vcl::TOperation;

struct TEvent {
  TComponent* Subject;  // the component inserted or removed
  TOperation Operation; // which of the two
};

// A component that records what it is told and, when asked, who died in which order.
class TProbe : public TComponent {
  QV_CLASS(TProbe)
public:
  // Named Name under Owner; appends Name to *Deaths when destroyed, if Deaths is given.
  TProbe(TComponent* Owner, const std::string& Name, std::vector<std::string>* Deaths = nullptr)
      : TComponent(Owner), Deaths_(Deaths) {
    Rename(Name);
  }
  ~TProbe() override {
    if (Deaths_ != nullptr)
      Deaths_->push_back(Name());
  }

  std::vector<TEvent> Events;                // every notification received, in order
  TComponent* Peer = nullptr;                // a reference dropped when the peer goes
  std::function<void(TComponent*)> OnRemove; // run when told that a component goes

  // How many times this probe was told of Operation on Subject.
  int Told(const TComponent* Subject, TOperation Operation) const {
    int n = 0;
    for (const TEvent& e : Events)
      n += e.Subject == Subject && e.Operation == Operation;
    return n;
  }

  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    Events.push_back({AComponent, Operation});
    if (Operation != TOperation::opRemove)
      return;
    if (AComponent == Peer)
      Peer = nullptr;
    if (OnRemove)
      OnRemove(AComponent);
  }

private:
  std::vector<std::string>* Deaths_; // where the probe records its own destruction; not owned
};

QV_DEFINE_CLASS(TProbe, TComponent)

// ---- ownership -------------------------------------------------------------------------------

TEST(ComponentOwnership, AnOwnerDestroysWhatItOwnsLastFirstAndTheirOwnedInTurn) {
  std::vector<std::string> deaths;
  auto* owner = new TProbe(nullptr, "Owner", &deaths);
  auto* a = new TProbe(owner, "A", &deaths);
  auto* b = new TProbe(owner, "B", &deaths);
  new TProbe(b, "B1", &deaths);
  EXPECT_EQ(a->Owner(), owner);
  EXPECT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(b->ComponentCount(), 1);
  EXPECT_EQ(owner->Told(a, TOperation::opInsert), 1);
  EXPECT_EQ(owner->Told(b, TOperation::opInsert), 1);

  delete owner;
  EXPECT_EQ(deaths, (std::vector<std::string>{"Owner", "B", "B1", "A"}));
}

TEST(ComponentOwnership, DeletingAnOwnedComponentTakesItOutOfItsOwner) {
  std::vector<std::string> deaths;
  TProbe owner(nullptr, "Owner");
  auto* a = new TProbe(&owner, "A", &deaths);
  auto* b = new TProbe(&owner, "B", &deaths);
  auto* c = new TProbe(&owner, "C", &deaths);

  delete b;
  EXPECT_EQ(owner.ComponentCount(), 2);
  EXPECT_EQ(owner.Components(0), a);
  EXPECT_EQ(owner.Components(1), c);
  EXPECT_EQ(owner.FindComponent("B"), nullptr);
  EXPECT_EQ(owner.Told(b, TOperation::opRemove), 1);
  EXPECT_THROW(owner.Components(2), rtl::EListError);
  EXPECT_THROW(owner.Components(-1), rtl::EListError);

  delete a;
  EXPECT_EQ(owner.ComponentCount(), 1);
  EXPECT_EQ(owner.Components(0), c);
  EXPECT_EQ(deaths, (std::vector<std::string>{"B", "A"}));
  // c goes with the owner at the end of the test, once.
}

TEST(ComponentOwnership, ComponentsOfOneOwnerWatchingEachOtherDieInEitherOrder) {
  for (bool watcherFirst : {true, false}) {
    SCOPED_TRACE(watcherFirst ? "watcher created first" : "watched created first");
    std::vector<std::string> deaths;
    std::vector<std::string> told; // "Receiver: Subject", each opRemove a probe heard
    auto* owner = new TProbe(nullptr, "Owner", &deaths);
    TProbe* watcher = nullptr;
    TProbe* watched = nullptr;
    if (watcherFirst) {
      watcher = new TProbe(owner, "Watcher", &deaths);
      watched = new TProbe(owner, "Watched", &deaths);
    } else {
      watched = new TProbe(owner, "Watched", &deaths);
      watcher = new TProbe(owner, "Watcher", &deaths);
    }
    for (TProbe* probe : {watcher, watched})
      probe->OnRemove = [&told, name = probe->Name()](TComponent* gone) {
        told.push_back(name + ": " + gone->Name());
      };
    watcher->Peer = watched;
    watcher->FreeNotification(watched);
    watched->FreeNotification(watcher);
    delete owner; // neither may touch the other once it is gone

    // Each died once; the owner goes first (its own part), then the owned, last made first.
    const std::string first = watcherFirst ? "Watched" : "Watcher";
    const std::string second = watcherFirst ? "Watcher" : "Watched";
    EXPECT_EQ(deaths, (std::vector<std::string>{"Owner", first, second}));
    // Only the survivor of the first death heard of it; nobody heard of the second.
    EXPECT_EQ(told, (std::vector<std::string>{second + ": " + first}));
  }
}

// ---- free notification -------------------------------------------------------------------------

TEST(ComponentFreeNotification, TheWatcherIsToldWhenTheWatchedGoesAndDropsItsReference) {
  TProbe watcher(nullptr, "Watcher");
  auto* watched = new TProbe(nullptr, "Watched");
  watcher.Peer = watched;
  watcher.FreeNotification(watched);
  watcher.FreeNotification(watched); // asking twice is asking once
  delete watched;
  EXPECT_EQ(watcher.Peer, nullptr);
  EXPECT_EQ(watcher.Told(watched, TOperation::opRemove), 1);
}

TEST(ComponentFreeNotification, TheWatchedIsToldWhenTheWatcherGoes) {
  TProbe watched(nullptr, "Watched");
  auto* watcher = new TProbe(nullptr, "Watcher");
  watcher->FreeNotification(&watched);
  delete watcher;
  EXPECT_EQ(watched.Told(watcher, TOperation::opRemove), 1);
}

TEST(ComponentFreeNotification, NothingDanglesAfterEitherSideDies) {
  // Whichever dies first, the survivor's later death must not reach the dead one.
  for (bool watcherDiesFirst : {true, false}) {
    SCOPED_TRACE(watcherDiesFirst ? "watcher dies first" : "watched dies first");
    auto* watcher = new TProbe(nullptr, "Watcher");
    auto* watched = new TProbe(nullptr, "Watched");
    watcher->FreeNotification(watched);
    if (watcherDiesFirst) {
      delete watcher;
      EXPECT_EQ(watched->Told(watcher, TOperation::opRemove), 1);
      delete watched;
    } else {
      delete watched;
      EXPECT_EQ(watcher->Told(watched, TOperation::opRemove), 1);
      delete watcher;
    }
  }
}

TEST(ComponentFreeNotification, RemovedNotificationTellsNeitherSide) {
  TProbe watcher(nullptr, "Watcher");
  auto* watched = new TProbe(nullptr, "Watched");
  watcher.FreeNotification(watched);
  watcher.RemoveFreeNotification(watched);
  delete watched;
  EXPECT_EQ(watcher.Told(watched, TOperation::opRemove), 0);
}

TEST(ComponentFreeNotification, WatchersUnderDifferentOwnersAreToldWhenAnOwnerGoes) {
  TProbe left(nullptr, "Left");
  auto* right = new TProbe(nullptr, "Right");
  auto* watcher = new TProbe(&left, "Watcher");
  auto* watched = new TProbe(right, "Watched");
  watcher->Peer = watched;
  watcher->FreeNotification(watched);
  delete right;
  EXPECT_EQ(watcher->Peer, nullptr);
  EXPECT_EQ(watcher->Told(watched, TOperation::opRemove), 1);
}

// A watcher that, told its data source is gone, destroys a helper it owns which watched the same
// source. The source must not tell the helper once it is destroyed.
// A use after free here shows under the sanitizer build.
TEST(ComponentFreeNotification, AWatcherMayDestroyAnotherWatcherWhenTold) {
  std::vector<std::string> deaths;
  auto* source = new TProbe(nullptr, "Source");
  TProbe holder(nullptr, "Holder");
  holder.FreeNotification(source); // the holder watches first, its helper after
  auto* helper = new TProbe(&holder, "Helper", &deaths);
  helper->FreeNotification(source);
  holder.OnRemove = [&](TComponent* gone) {
    if (gone == source && helper != nullptr) {
      delete helper;
      helper = nullptr;
    }
  };
  delete source;
  EXPECT_EQ(helper, nullptr);
  EXPECT_EQ(deaths, std::vector<std::string>{"Helper"});
  EXPECT_EQ(holder.Told(source, TOperation::opRemove), 1);
}

// ---- names -------------------------------------------------------------------------------------

TEST(ComponentName, OnlyIdentifiersAreNames) {
  const std::pair<const char*, bool> cases[] = {
      {"Button1", true}, {"_hidden", true}, {"x_1", true},    {"", true}, // unnamed is allowed
      {"1abc", false},   {"a b", false},    {"a-b", false},   {"a.b", false},
      {" a", false},     {"Ä", false},      {"naïve", false},
  };
  for (const auto& [name, valid] : cases) {
    SCOPED_TRACE(std::string("'") + name + "'");
    TProbe owner(nullptr, "Owner");
    TProbe c(&owner, "Old");
    if (valid) {
      EXPECT_NO_THROW(c.Rename(name));
      EXPECT_EQ(c.Name(), name);
      continue;
    }
    try {
      c.Rename(name);
      ADD_FAILURE() << "renamed";
    } catch (const vcl::EComponentError& e) {
      EXPECT_NE(e.Message().find(std::string("[") + name + "]"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(c.Name(), "Old");
  }
}

TEST(ComponentName, ANameIsUniqueAmongItsOwnersComponentsIgnoringAsciiCase) {
  TProbe owner(nullptr, "Owner");
  TProbe first(&owner, "Edit1");
  TProbe second(&owner, "Edit2");

  for (const char* taken : {"Edit1", "EDIT1", "edit1"}) {
    SCOPED_TRACE(taken);
    try {
      second.Rename(taken);
      ADD_FAILURE() << "renamed";
    } catch (const vcl::EComponentError& e) {
      EXPECT_NE(e.Message().find(taken), std::string::npos) << e.Message();
    }
    EXPECT_EQ(second.Name(), "Edit2");
  }

  first.Rename("EDIT1"); // its own name in other letters
  EXPECT_EQ(first.Name(), "EDIT1");
  EXPECT_EQ(owner.FindComponent("edit1"), &first);
  EXPECT_EQ(owner.FindComponent("Edit2"), &second);
  EXPECT_EQ(owner.FindComponent("Edit3"), nullptr);

  // Unnamed components do not collide, and are not found by the empty name.
  first.Rename("");
  second.Rename("");
  EXPECT_EQ(owner.FindComponent(""), nullptr);
}

TEST(ComponentName, NamesMayRepeatAcrossOwnersAndAfterTheHolderGoes) {
  TProbe left(nullptr, "Left");
  TProbe right(nullptr, "Right");
  TProbe a(&left, "Same");
  EXPECT_NO_THROW(TProbe(&right, "Same"));
  EXPECT_NO_THROW(TProbe(nullptr, "Same"));

  auto* holder = new TProbe(&left, "Taken");
  TProbe later(&left, "Later");
  EXPECT_THROW(later.Rename("Taken"), vcl::EComponentError);
  delete holder;
  EXPECT_NO_THROW(later.Rename("Taken"));
}

// ---- creation by class reference -------------------------------------------------------------

class TCreatable : public TComponent {
  QV_CLASS(TCreatable)
public:
  explicit TCreatable(TComponent* Owner) : TComponent(Owner) {}
};
QV_DEFINE_COMPONENT(TCreatable, TComponent)

// A descendant without its own factory: creating it by reference would make its parent instead.
class TNoFactory : public TCreatable {
  QV_CLASS(TNoFactory)
public:
  using TCreatable::TCreatable;
};
QV_DEFINE_CLASS(TNoFactory, TCreatable)

// A persistent object with a factory is still no component.
class TNotAComponent : public vcl::TPersistent {
  QV_CLASS(TNotAComponent)
};
// The factory of TNotAComponent: a new instance, owned by the caller.
rtl::TObject* MakeNotAComponent(rtl::TObject*) {
  return new TNotAComponent;
}
QV_DEFINE_CLASS_EX(TNotAComponent, vcl::TPersistent, &MakeNotAComponent, {})

TEST(ComponentCreate, AClassReferenceMakesAnInstanceOfExactlyThatClassUnderTheOwner) {
  TProbe owner(nullptr, "Owner");
  const rtl::TClassRef classes[] = {TCreatable::ClassInfo(), vcl::TCustomPanel::ClassInfo(),
                                    TComponent::ClassInfo()};
  for (rtl::TClassRef c : classes) {
    SCOPED_TRACE(std::string(c->Name));
    TComponent* made = vcl::CreateComponent(c, &owner);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->ClassType(), c);
    EXPECT_EQ(made->Owner(), &owner);
    EXPECT_EQ(owner.Components(owner.ComponentCount() - 1), made);
    EXPECT_EQ(owner.Told(made, TOperation::opInsert), 1);
  }
  // The panel's own constructor ran: it has a panel's size.
  const auto* panel = rtl::DynCast<vcl::TCustomPanel>(owner.Components(1));
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->Width(), 185);
  EXPECT_EQ(panel->Height(), 41);

  TComponent* unowned = vcl::CreateComponent(TCreatable::ClassInfo(), nullptr);
  EXPECT_EQ(unowned->Owner(), nullptr);
  delete unowned;
}

TEST(ComponentCreate, AClassThatIsNoCreatableComponentIsRefusedByName) {
  TProbe owner(nullptr, "Owner");
  const TNoFactory direct(nullptr); // made by its constructor it is what it says
  EXPECT_EQ(direct.ClassName(), "TNoFactory");
  const std::pair<rtl::TClassRef, const char*> cases[] = {
      {TNoFactory::ClassInfo(), "TNoFactory"},
      {TNotAComponent::ClassInfo(), "TNotAComponent"},
      {vcl::TPersistent::ClassInfo(), "TPersistent"},
      {nullptr, "nil"},
  };
  for (const auto& [c, name] : cases) {
    SCOPED_TRACE(name);
    try {
      vcl::CreateComponent(c, &owner);
      ADD_FAILURE() << "created";
    } catch (const vcl::EComponentError& e) {
      EXPECT_NE(e.Message().find(name), std::string::npos) << e.Message();
    }
  }
  EXPECT_EQ(owner.ComponentCount(), 0);
}

// ---- persistent assignment -------------------------------------------------------------------

class TTarget;

class TSource : public vcl::TPersistent {
  QV_CLASS(TSource)
public:
  int Value = 0; // what is copied into a TTarget
  void AssignTo(vcl::TPersistent* Dest) const override;
};

class TTarget : public vcl::TPersistent {
  QV_CLASS(TTarget)
public:
  int Value = 0; // copied from a TSource
};

// Copies Value into a TTarget; refuses every other destination as TPersistent does.
void TSource::AssignTo(vcl::TPersistent* Dest) const {
  if (auto* target = rtl::DynCast<TTarget>(Dest)) {
    target->Value = Value;
    return;
  }
  vcl::TPersistent::AssignTo(Dest);
}

QV_DEFINE_CLASS(TSource, vcl::TPersistent)
QV_DEFINE_CLASS(TTarget, vcl::TPersistent)

TEST(PersistentAssign, TheSourceThatKnowsHowAssignsAndOtherPairsAreRefusedByName) {
  TSource source;
  source.Value = 7;
  TTarget target;
  target.Assign(&source);
  EXPECT_EQ(target.Value, 7);

  TTarget other;
  try {
    source.Assign(&other);
    ADD_FAILURE() << "assigned";
  } catch (const rtl::EConvertError& e) {
    EXPECT_NE(e.Message().find("TTarget"), std::string::npos) << e.Message();
    EXPECT_NE(e.Message().find("TSource"), std::string::npos) << e.Message();
  }
  EXPECT_THROW(target.Assign(nullptr), rtl::EConvertError);
}

} // namespace
