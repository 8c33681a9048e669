// The module runtime against tiny modules built only in this build tree: the loader's
// refusals (each closing what it opened), the start-up order, units shared by two modules,
// a start-up that raises, and what unloading leaves behind.
#include <quorvel/rtl/Module.h>

#include "modules/TestUnits.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

using TJournal = std::vector<std::string>;

std::string ModulePath(std::string_view Name) {
  return std::string(QVTEST_MODULE_DIR) + "/" + rtl::ModuleFileName(Name);
}

// True when the file at Path is mapped into the process.
bool Mapped(const std::string& Path) {
  void* library = dlopen(Path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (library != nullptr)
    dlclose(library);
  return library != nullptr;
}

class ModuleRuntime : public ::testing::Test {
protected:
  void SetUp() override {
    qvtest::ClearJournal();
    ASSERT_TRUE(rtl::LoadedModules().empty());
  }
  void TearDown() override {
    EXPECT_TRUE(rtl::LoadedModules().empty());
    for (const rtl::TUnit* unit : {&qvtest::UnitA, &qvtest::UnitB, &qvtest::UnitC})
      EXPECT_FALSE(rtl::UnitStarted(*unit)) << unit->Name;
  }
};

struct TRefusal {
  const char* Module;   // file name stem in the test-module folder
  std::string Expected; // part of the message; "{file}" stands for the module's path
};

void PrintTo(const TRefusal& Refusal, std::ostream* Out) {
  *Out << Refusal.Module;
}

class LoaderRefusal : public ModuleRuntime, public ::testing::WithParamInterface<TRefusal> {};

TEST_P(LoaderRefusal, NamesTheFileAndWhatWasMissingAndClosesEverything) {
  const std::string path = ModulePath(GetParam().Module);
  std::string expected = GetParam().Expected;
  if (auto at = expected.find("{file}"); at != std::string::npos)
    expected.replace(at, 6, path);
  try {
    rtl::LoadModule(path);
    FAIL() << "loaded " << path;
  } catch (const rtl::EPackageError& error) {
    EXPECT_NE(error.Message().find(expected), std::string::npos) << error.Message();
  }
  EXPECT_FALSE(Mapped(path));
  EXPECT_FALSE(Mapped(ModulePath("qvtest_first"))); // NoEntry's required module went too
  EXPECT_TRUE(qvtest::Journal().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Modules, LoaderRefusal,
    ::testing::Values(
        TRefusal{"qvtest_absent", "module file [{file}] not found"},
        TRefusal{"qvtest_text", "cannot load module [{file}]: ["},
        TRefusal{"qvtest_noentry", "no entry point [QvModuleTable] in module [{file}]"},
        TRefusal{"qvtest_noinitialize", "no entry point [Initialize] in module [{file}]"},
        TRefusal{"qvtest_nulltable", "module [{file}] answers no unit table"},
        TRefusal{"qvtest_otherformat", "module [{file}] has table format [99], expected [1]"},
        TRefusal{"qvtest_nounits", "module [{file}] lists no units"},
        TRefusal{"qvtest_missingrequired",
                 "required module [qvtest_absent] of module [{file}] not found: [" +
                     ModulePath("qvtest_absent") + "]"}),
    [](const auto& Info) { return std::string(Info.param.Module); });

TEST_F(ModuleRuntime, OneModuleStartsItsUnitsInOrderAndCleansUpInReverse) {
  const std::string path = ModulePath("qvtest_first");
  rtl::TModuleHandle first = rtl::LoadModule(path);
  EXPECT_TRUE(qvtest::Journal().empty()) << "loading started a unit";
  EXPECT_FALSE(first->Initialized());
  EXPECT_EQ(first->Name(), "First");
  EXPECT_EQ(rtl::LoadedModules(), std::vector<const rtl::TModule*>{first.get()});
  EXPECT_EQ(rtl::FindModule("First"), first.get());
  EXPECT_EQ(rtl::FindModuleOf(&first->Table()), first.get());
  EXPECT_EQ(rtl::FindModuleOf(&qvtest::UnitA), nullptr); // lives in a required library

  first->Initialize();
  first->Initialize(); // already up: nothing more
  EXPECT_EQ(qvtest::Journal(), (TJournal{"+A", "+B", "+First"}));
  EXPECT_TRUE(first->Initialized());

  first->Finalize();
  first->Finalize(); // already down: nothing more
  EXPECT_EQ(qvtest::Journal(), (TJournal{"+A", "+B", "+First", "-First", "-B", "-A"}));

  first.reset();
  EXPECT_FALSE(Mapped(path));
  EXPECT_EQ(rtl::FindModule("First"), nullptr);
}

TEST_F(ModuleRuntime, SharedUnitsStartOnceAndLeaveWithTheirLastUser) {
  rtl::TModuleHandle first = rtl::LoadModule(ModulePath("qvtest_first"));
  rtl::TModuleHandle second = rtl::LoadModule(ModulePath("qvtest_second"));
  EXPECT_EQ(rtl::LoadedModules(), (std::vector<const rtl::TModule*>{first.get(), second.get()}));

  first->Initialize();
  second->Initialize();
  EXPECT_EQ(qvtest::Journal(), (TJournal{"+A", "+B", "+First", "+C", "+Second"}));

  qvtest::ClearJournal();
  first->Finalize();
  first.reset(); // unmapping the first leaves the second's units up
  EXPECT_EQ(qvtest::Journal(), (TJournal{"-First"}));
  EXPECT_TRUE(rtl::UnitStarted(qvtest::UnitA));
  EXPECT_TRUE(rtl::UnitStarted(qvtest::UnitB));

  second->Finalize();
  EXPECT_EQ(qvtest::Journal(), (TJournal{"-First", "-Second", "-C", "-B", "-A"}));
}

TEST_F(ModuleRuntime, UnloadingAStartedModuleFinalizesIt) {
  rtl::TModuleHandle first = rtl::LoadModule(ModulePath("qvtest_first"));
  first->Initialize();
  first.reset();
  EXPECT_EQ(qvtest::Journal(), (TJournal{"+A", "+B", "+First", "-First", "-B", "-A"}));
}

TEST_F(ModuleRuntime, AModuleOfALoadedNameIsRefused) {
  const std::string path = ModulePath("qvtest_first");
  rtl::TModuleHandle first = rtl::LoadModule(path);
  try {
    rtl::LoadModule(path);
    FAIL() << "loaded twice";
  } catch (const rtl::EPackageError& error) {
    EXPECT_EQ(error.Message(),
              "module [First] of [" + path + "] is already loaded from [" + path + "]");
  }
  EXPECT_EQ(rtl::LoadedModules().size(), 1u);
  first->Initialize(); // the first load is intact
  EXPECT_EQ(qvtest::Journal(), (TJournal{"+A", "+B", "+First"}));
}

// A start-up that raises reaches the host as it is, and takes back only what this start-up
// did: a unit another module keeps up stays up.
TEST_F(ModuleRuntime, AFailingStartUpReachesTheHostAndLeavesNothingBehind) {
  for (bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "unit A also used by First" : "alone");
    rtl::TModuleHandle first;
    if (shared) {
      first = rtl::LoadModule(ModulePath("qvtest_first"));
      first->Initialize();
    }
    qvtest::ClearJournal();
    rtl::TModuleHandle refusing = rtl::LoadModule(ModulePath("qvtest_refusing"));
    try {
      refusing->Initialize();
      FAIL() << "the refusing unit started";
    } catch (const qvtest::ERefused& error) {
      EXPECT_EQ(error.Message(), "unit [Refuses] refuses to start");
    }
    EXPECT_FALSE(refusing->Initialized());
    EXPECT_EQ(qvtest::Journal(), (shared ? TJournal{} : TJournal{"+A", "-A"}));
    EXPECT_EQ(rtl::UnitStarted(qvtest::UnitA), shared);
    EXPECT_FALSE(rtl::UnitStarted(qvtest::UnitC));
  }
}

} // namespace
