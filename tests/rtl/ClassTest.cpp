// Metaclasses: the membership test along the parent chain (true for the class and its
// descendants, false for other classes and for no object), casts that follow it (the asserting
// one dies on a wrong class in debug builds), and dynamic operations found at the nearest class
// that defines them.
#include <quorvel/rtl/Class.h>

#include <gtest/gtest.h>

#include <span>
#include <string>

namespace {

// A small family: TAnimal <- TDog <- TPuppy, and TAnimal <- TCat beside it.
enum : int { dmSpeak = 1, dmFetch = 2 };

using TSpeak = std::string (*)();

class TAnimal : public rtl::TObject {
  QV_CLASS(TAnimal)
public:
  // The nearest implementation of Speak for this object's class, called.
  std::string Speak() const {
    auto method = ClassType()->FindDynamic(dmSpeak);
    return method ? reinterpret_cast<TSpeak>(method)() : std::string("(none)");
  }
};
class TDog : public TAnimal {
  QV_CLASS(TDog)
};
class TPuppy : public TDog {
  QV_CLASS(TPuppy)
};
class TCat : public TAnimal {
  QV_CLASS(TCat)
};

// The implementations of the dynamic operations, each answering its own word.
std::string AnimalSpeak() {
  return "...";
}
std::string DogSpeak() {
  return "woof";
}
std::string DogFetch() {
  return "stick";
}
std::string PuppySpeak() {
  return "yip";
}

// A dynamics-table entry for operation Id implemented by Method.
rtl::TDynamicEntry Entry(int Id, TSpeak Method) {
  return rtl::TDynamicEntry{Id, reinterpret_cast<void (*)()>(Method)};
}

// Each class's own dynamic operations, built on first use.
std::span<const rtl::TDynamicEntry> AnimalDynamics() {
  static const rtl::TDynamicEntry Table[] = {Entry(dmSpeak, &AnimalSpeak)};
  return Table;
}
std::span<const rtl::TDynamicEntry> DogDynamics() {
  static const rtl::TDynamicEntry Table[] = {Entry(dmFetch, &DogFetch), Entry(dmSpeak, &DogSpeak)};
  return Table;
}

// TPuppy overrides Speak once more; TCat defines no dynamic operation of its own.
std::span<const rtl::TDynamicEntry> PuppyDynamics() {
  static const rtl::TDynamicEntry Table[] = {Entry(dmSpeak, &PuppySpeak)};
  return Table;
}

// TCat's factory: a new cat, owned by the caller.
rtl::TObject* MakeCat(rtl::TObject*) {
  return new TCat;
}

QV_DEFINE_CLASS_EX(TAnimal, rtl::TObject, nullptr, AnimalDynamics())
QV_DEFINE_CLASS_EX(TDog, TAnimal, nullptr, DogDynamics())
QV_DEFINE_CLASS_EX(TPuppy, TDog, nullptr, PuppyDynamics())
QV_DEFINE_CLASS_EX(TCat, TAnimal, &MakeCat, {})

TEST(Class, IsAHoldsForTheClassAndItsDescendantsOnly) {
  const TAnimal animal;
  const TDog dog;
  const TPuppy puppy;
  const TCat cat;
  const rtl::TObject plain;

  EXPECT_TRUE(rtl::IsA<TDog>(&dog));
  EXPECT_TRUE(rtl::IsA<TDog>(&puppy));
  EXPECT_TRUE(rtl::IsA<TAnimal>(&puppy));
  EXPECT_TRUE(rtl::IsA<rtl::TObject>(&cat));
  EXPECT_TRUE(rtl::IsA<rtl::TObject>(&plain));

  EXPECT_FALSE(rtl::IsA<TDog>(&animal)); // an ancestor is no descendant
  EXPECT_FALSE(rtl::IsA<TPuppy>(&dog));
  EXPECT_FALSE(rtl::IsA<TDog>(&cat)); // a sibling
  EXPECT_FALSE(rtl::IsA<TCat>(&puppy));
  EXPECT_FALSE(rtl::IsA<TAnimal>(&plain));
  EXPECT_FALSE(rtl::IsA<TAnimal>(static_cast<const rtl::TObject*>(nullptr)));
  EXPECT_FALSE(rtl::IsA<rtl::TObject>(static_cast<const rtl::TObject*>(nullptr)));
}

TEST(Class, TheClassIsTheMostDerivedOneWhateverThePointer) {
  TPuppy puppy;
  rtl::TObject* asObject = &puppy;
  EXPECT_EQ(asObject->ClassType(), TPuppy::ClassInfo());
  EXPECT_EQ(asObject->ClassName(), "TPuppy");
  EXPECT_TRUE(asObject->InheritsFrom(TDog::ClassInfo()));
  EXPECT_FALSE(asObject->InheritsFrom(TCat::ClassInfo()));
  EXPECT_FALSE(asObject->InheritsFrom(nullptr));

  // The parent chain ends at TObject.
  std::string chain;
  for (rtl::TClassRef c = TPuppy::ClassInfo(); c != nullptr; c = c->Parent)
    chain += std::string(c->Name) + " ";
  EXPECT_EQ(chain, "TPuppy TDog TAnimal TObject ");
}

TEST(Class, DynCastAnswersTheObjectOnlyWhenItIsOne) {
  TPuppy puppy;
  TCat cat;
  rtl::TObject* p = &puppy;
  rtl::TObject* c = &cat;
  EXPECT_EQ(rtl::DynCast<TDog>(p), &puppy);
  EXPECT_EQ(rtl::DynCast<TDog>(c), nullptr);
  EXPECT_EQ(rtl::DynCast<TAnimal>(static_cast<rtl::TObject*>(nullptr)), nullptr);
  const rtl::TObject* constCat = &cat;
  EXPECT_EQ(rtl::DynCast<TAnimal>(constCat), &cat);
}

TEST(Class, CastKeepsTheObjectAndRefusesAnotherClassInDebugBuilds) {
  TPuppy puppy;
  rtl::TObject* p = &puppy;
  const rtl::TObject* constP = &puppy;
  EXPECT_EQ(rtl::Cast<TPuppy>(p), &puppy);
  EXPECT_EQ(rtl::Cast<TDog>(p), &puppy);
  EXPECT_EQ(rtl::Cast<TAnimal>(constP), &puppy);
#ifndef NDEBUG
  TCat cat;
  rtl::TObject* c = &cat;
  EXPECT_DEATH(rtl::Cast<TDog>(c), "rtl::Cast");
  EXPECT_DEATH(rtl::Cast<TDog>(static_cast<rtl::TObject*>(nullptr)), "rtl::Cast");
#endif
}

TEST(Class, DynamicOperationsAreFoundAtTheNearestDefiningClass) {
  EXPECT_EQ(TAnimal().Speak(), "...");
  EXPECT_EQ(TDog().Speak(), "woof");
  EXPECT_EQ(TPuppy().Speak(), "yip");
  EXPECT_EQ(TCat().Speak(), "..."); // inherited from TAnimal

  // Fetch is TDog's: its descendants inherit it, its ancestor and sibling have none.
  EXPECT_EQ(reinterpret_cast<TSpeak>(TPuppy::ClassInfo()->FindDynamic(dmFetch))(), "stick");
  EXPECT_EQ(TAnimal::ClassInfo()->FindDynamic(dmFetch), nullptr);
  EXPECT_EQ(TCat::ClassInfo()->FindDynamic(dmFetch), nullptr);
  EXPECT_EQ(TPuppy::ClassInfo()->FindDynamic(99), nullptr);
  EXPECT_EQ(rtl::TObject::ClassInfo()->FindDynamic(dmSpeak), nullptr);
}

TEST(Class, OnlyAClassWithAFactoryCanBeCreatedByReference) {
  EXPECT_EQ(TDog::ClassInfo()->Create, nullptr);
  ASSERT_NE(TCat::ClassInfo()->Create, nullptr);
  rtl::TObject* made = TCat::ClassInfo()->Create(nullptr);
  EXPECT_TRUE(rtl::IsA<TCat>(made));
  delete made;
}

} // namespace
