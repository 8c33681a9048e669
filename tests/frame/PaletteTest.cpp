// The component palette: pages in the order first used, classes in registration order, the
// refusals that register nothing, the vcl unit bringing the palette up and down, and a
// module's classes leaving the palette when the module is unloaded.
#include <quorvel/vcl/Palette.h>

#include <quorvel/vcl/Component.h>

#include <gtest/gtest.h>

namespace {

// Three small component classes, B and C both descending from A, serve as material for the
// palette, and Contents() turns the palette's pages into lines that a test can compare in one go.
// The Palette fixture starts the vcl unit through a module table of its own and finalizes it after
// each test. The palette is shared by the whole process, so the tests that need the unit down at
// their start use plain TEST instead of the fixture, and each test has to leave the palette
// stopped for the next one.
class TPaletteTestA : public vcl::TComponent {
  QV_CLASS(TPaletteTestA)
public:
  using vcl::TComponent::TComponent;
};
class TPaletteTestB : public TPaletteTestA {
  QV_CLASS(TPaletteTestB)
public:
  using TPaletteTestA::TPaletteTestA;
};
class TPaletteTestC : public TPaletteTestA {
  QV_CLASS(TPaletteTestC)
public:
  using TPaletteTestA::TPaletteTestA;
};
QV_DEFINE_COMPONENT(TPaletteTestA, vcl::TComponent)
QV_DEFINE_COMPONENT(TPaletteTestB, TPaletteTestA)
QV_DEFINE_COMPONENT(TPaletteTestC, TPaletteTestA)

const rtl::TClassRef A = TPaletteTestA::ClassInfo();
const rtl::TClassRef B = TPaletteTestB::ClassInfo();
const rtl::TClassRef C = TPaletteTestC::ClassInfo();

// What the palette holds, page by page: "Page: TA TB".
std::vector<std::string> Contents() {
  // A palette without pages gives an empty list, and a class is shown by the name in its class
  // information, so "Data" holding B becomes "Data: TPaletteTestB".
  std::vector<std::string> lines;
  for (const vcl::TPalettePage& page : vcl::PalettePages()) {
    std::string line = page.Name + ":";
    for (rtl::TClassRef Class : page.Classes)
      line.append(" ").append(Class->Name);
    lines.push_back(line);
  }
  return lines;
}

// Keeps the vcl unit up for one test, as a started module using it would.
class Palette : public ::testing::Test {
protected:
  void SetUp() override { rtl::InitializeUnits(Table); }
  // This finalizes the start made in SetUp. A test that finalizes Table midway has to initialize
  // it again, so that starts and clean-ups stay paired.
  void TearDown() override {
    rtl::FinalizeUnits(Table);
    EXPECT_FALSE(vcl::PaletteStarted());
  }

  static constexpr std::string_view Requires[] = {"vcl"};
  static constexpr const rtl::TUnit* Units[] = {&vcl::VclUnit};
  const rtl::TModuleTable Table{
      rtl::ModuleTableFormat, "PaletteTest", "", {}, {}, 0, Requires, Units, {}, nullptr};
};

TEST(PaletteDown, RegisteringWithoutTheVclUnitIsRefused) {
  EXPECT_FALSE(vcl::PaletteStarted());
  EXPECT_TRUE(vcl::PalettePages().empty());
  try {
    vcl::RegisterComponents("QV Addition", {A});
    FAIL() << "registered without a palette";
  } catch (const vcl::EComponentError& error) {
    EXPECT_EQ(error.Message(), "the palette is not started: cannot register on page [QV Addition]");
  }
}

TEST_F(Palette, PagesKeepTheOrderFirstUsedAndClassesTheirRegistrationOrder) {
  vcl::RegisterComponents("Data", {B});
  vcl::RegisterComponents("QV Addition", {C});
  // Page names match in any letter case and the first spelling stays. A is new to the page and
  // goes behind C, which is not listed twice.
  vcl::RegisterComponents("qv addition", {A, C}); // same page; C stays where it is
  EXPECT_EQ(Contents(), (std::vector<std::string>{"Data: TPaletteTestB",
                                                  "QV Addition: TPaletteTestC TPaletteTestA"}));
}

TEST_F(Palette, ARefusedCallRegistersNothing) {
  struct TCase {
    const char* Page;
    std::vector<rtl::TClassRef> Classes;
    const char* Expected;
  };
  const TCase cases[] = {
      {"", {A}, "cannot register components on a page with no name"},
      {"QV Addition", {A, nullptr}, "no class at position [1] for palette page [QV Addition]"},
      {"QV Addition",
       {A, vcl::TPersistent::ClassInfo()},
       "class [TPersistent] is no component class: cannot register it on page [QV Addition]"},
  };
  // Two of the cases put the valid class A ahead of the bad entry. An empty palette after the
  // refusal shows that the whole list is checked before the first class goes in.
  for (const TCase& c : cases) {
    try {
      vcl::RegisterComponents(c.Page, c.Classes);
      ADD_FAILURE() << "registered for " << c.Expected;
    } catch (const vcl::EComponentError& error) {
      EXPECT_EQ(error.Message(), c.Expected);
    }
    EXPECT_TRUE(vcl::PalettePages().empty()) << c.Expected;
  }
}

TEST_F(Palette, TheVclUnitsCleanUpDropsThePalette) {
  vcl::RegisterComponents("QV Addition", {A});
  rtl::FinalizeUnits(Table);
  EXPECT_FALSE(vcl::PaletteStarted());
  rtl::InitializeUnits(Table); // a fresh start holds nothing of the last one
  EXPECT_TRUE(vcl::PalettePages().empty());
}

std::string PicturedModule() {
  return std::string(QVTEST_MODULE_DIR) + "/libqvtest_pictured.so";
}

TEST_F(Palette, AModulesClassesLeaveThePaletteWhenItIsUnloaded) {
  vcl::RegisterComponents("QV Addition", {A});
  rtl::TModuleHandle module = rtl::LoadModule(PicturedModule());
  module->Initialize();
  module->Register();
  EXPECT_EQ(Contents(), (std::vector<std::string>{
                            "QV Addition: TPaletteTestA TQVTestFindPanel TQVTestFindDialog"}));
  // Position 0 is A, registered by the test itself, so position 1 is the first class that came
  // from the module.
  const rtl::TClassRef panel = vcl::PalettePages()[0].Classes[1];
  EXPECT_EQ(rtl::FindModuleOf(panel), module.get());
  EXPECT_EQ(rtl::FindModuleOf(A), nullptr); // the test program is no loaded module

  // Giving up the handle unloads the module. The page stays because A is still on it, and panel
  // must not be used from here on, since its class belonged to the module.
  module.reset();
  EXPECT_EQ(Contents(), (std::vector<std::string>{"QV Addition: TPaletteTestA"}));
}

// No fixture here: it would hold the vcl unit up itself and hide whether the module's Initialize
// and Finalize do the work.
TEST(PaletteModule, TheOnlyModuleUsingVclBringsThePaletteUpAndDown) {
  rtl::TModuleHandle module = rtl::LoadModule(PicturedModule());
  EXPECT_FALSE(vcl::PaletteStarted()) << "loading started the vcl unit";
  module->Initialize();
  module->Register();
  ASSERT_EQ(vcl::PalettePages().size(), 1u);
  EXPECT_EQ(vcl::PalettePages()[0].Name, "QV Addition");
  module->Finalize();
  EXPECT_FALSE(vcl::PaletteStarted());
}

} // namespace
