// The three add-on modules as modules, one test body over the table of those built: each
// module's table against its row, start-up and registration on "QV Addition" and shut-down,
// its palette pictures, and its visible names against the list it is meant to export. Then
// the modules together: the shared units start once and the components share the one page.
#include "DynamicSymbols.h"
#include "support/TempFolder.h"

#include <quorvel/frame/Picture.h>
#include <quorvel/rtl/Module.h>
#include <quorvel/rtl/Strings.h>
#include <quorvel/vcl/Palette.h>

#include <gtest/gtest.h>

#include <fstream>

namespace {

struct TFamily {
  const char* Name;                   // the module, e.g. "QuorvelIB7"
  const char* File;                   // the built module file
  const char* Unit;                   // its unit's namespace, e.g. "QvlIBSet"
  const char* Description;            // shown by hosts
  const char* Label;                  // the letters on its pictures
  std::vector<std::string> Requires;  // required modules in order
  std::vector<std::string> Units;     // unit names in start order
  const char* Panel;                  // registered first
  const char* Dialog;                 // registered second
  const char* Index;                  // neither registered nor on the palette
  const char* Inner;                  // the inner find component: not visible at all
  std::vector<std::string> IndexOps;  // visible operations of the find index
  std::vector<std::string> PanelOps;  // of the find panel
  std::vector<std::string> DialogOps; // of the find dialog
};

void PrintTo(const TFamily& Family, std::ostream* Out) {
  *Out << Family.Name;
}

std::vector<TFamily> BuiltFamilies() {
  std::vector<TFamily> families;
#ifdef QVTEST_MODULE_QuorvelIB7
  families.push_back({"QuorvelIB7",
                      QVTEST_MODULE_QuorvelIB7,
                      "QvlIBSet",
                      "Quorvel Components (InterBase)",
                      "IB",
                      {"Quorvel7", "interbase"},
                      {"rtl", "vcl", "db", "interbase", "Qvlindex", "Qvlset", "QvlIBSet"},
                      "TQVIBFindPanel",
                      "TQVIBFindDialog",
                      "TQVIBFindIndex",
                      "TIBFindComponent",
                      {"FindKey(rtl::Variant const&)", "FindNearest(rtl::Variant const&)",
                       "TableFindKey(rtl::Variant const&, bool)"},
                      {"CreateFindIndex()"},
                      {"CreatePanelFieldsSet()"}});
#endif
#ifdef QVTEST_MODULE_QuorvelAdo7
  families.push_back({"QuorvelAdo7",
                      QVTEST_MODULE_QuorvelAdo7,
                      "QvlAdoSet",
                      "Quorvel Components (ADO)",
                      "ADO",
                      {"Quorvel7", "ado"},
                      {"rtl", "vcl", "db", "ado", "Qvlindex", "Qvlset", "QvlAdoSet"},
                      "TQVAdoFindPanel",
                      "TQVAdoFindDialog",
                      "TQVAdoFindIndex",
                      "TAdoFindComponent",
                      {"FindKey(rtl::Variant const&)", "FindNearest(rtl::Variant const&)",
                       "InternalGetOptions()", "GetIndexDefs()", "GetIndexName[abi:cxx11]()"},
                      {"CreateFindIndex()"},
                      {"CreatePanelFieldsSet()", "GetFieldsSetClass(Qvlset::TFieldsSet const&)"}});
#endif
#ifdef QVTEST_MODULE_QuorvelClient7
  families.push_back({"QuorvelClient7",
                      QVTEST_MODULE_QuorvelClient7,
                      "QvlClientSet",
                      "Quorvel Components (Client)",
                      "CLN",
                      {"Quorvel7", "clientdata"},
                      {"rtl", "vcl", "db", "clientdata", "Qvlindex", "Qvlset", "QvlClientSet"},
                      "TQVClientFindPanel",
                      "TQVClientFindDialog",
                      "TQVClientFindIndex",
                      "TQVClientFindComponent",
                      {"FindKey(rtl::Variant const&)", "FindNearest(rtl::Variant const&)",
                       "TableFindKey(rtl::Variant const&, bool)"},
                      {"CreateFindIndex()"},
                      {"CreatePanelFieldsSet()"}});
#endif
  return families;
}

// What a visible class brings: its metaclass accessors, destructor, type information and
// virtual table, and the operations listed.
void AddClass(std::set<std::string>& Names, const std::string& Unit, const std::string& Class,
              const std::vector<std::string>& Operations) {
  const std::string full = Unit + "::" + Class;
  Names.insert({full + "::ClassInfo()", full + "::ClassType() const", full + "::~" + Class + "()",
                "typeinfo for " + full, "typeinfo name for " + full, "vtable for " + full});
  for (const std::string& op : Operations)
    Names.insert(full + "::" + op);
}

std::set<std::string> ExpectedVisibleNames(const TFamily& Family) {
  const std::string unit = Family.Unit;
  std::set<std::string> names{"QvModuleTable",       "Initialize",         "Finalize",
                              unit + "::Register()", unit + "::Startup()", unit + "::Cleanup()"};
  AddClass(names, unit, Family.Index, Family.IndexOps);
  AddClass(names, unit, Family.Panel, Family.PanelOps);
  AddClass(names, unit, Family.Dialog, Family.DialogOps);
  return names;
}

// Whether Name is the type information of a function type, such as "typeinfo for void ()".
// clang's undefined-behaviour sanitizer checks each call through a pointer against the type of
// the function called, with such type information that every library calling through pointers
// makes visible (weak, so that the loader keeps one of each); it belongs to the checker, not to
// a module's interface, and a build without that sanitizer has none.
bool IsFunctionTypeInfo(std::string_view Name) {
  for (std::string_view prefix : {"typeinfo for ", "typeinfo name for "})
    if (Name.starts_with(prefix))
      return Name.ends_with(")") || Name.ends_with(") noexcept");
  return false;
}

// The names the module makes visible for its own sake.
std::set<std::string> OwnVisibleNames(const std::set<std::string>& Defined) {
  std::set<std::string> names;
  for (const std::string& name : Defined)
    if (!IsFunctionTypeInfo(name))
      names.insert(name);
  return names;
}

const frame::TPictureArt& Art() {
  static const frame::TPictureArt art = frame::ReadPictureArt(QVTEST_ART_DIR);
  return art;
}

// The names of the classes on the palette page Page, in order; empty when there is no such
// page.
std::vector<std::string> PageClasses(std::string_view Page) {
  std::vector<std::string> names;
  for (const vcl::TPalettePage& page : vcl::PalettePages())
    if (page.Name == Page)
      for (rtl::TClassRef Class : page.Classes)
        names.emplace_back(Class->Name);
  return names;
}

std::vector<std::string> UnitNames(const rtl::TModuleTable& Table) {
  std::vector<std::string> names;
  for (const rtl::TUnit* unit : Table.Units)
    names.emplace_back(unit->Name);
  return names;
}

bool AnyUnitStarted(const rtl::TModuleTable& Table) {
  for (const rtl::TUnit* unit : Table.Units)
    if (rtl::UnitStarted(*unit))
      return true;
  return false;
}

bool AllUnitsStarted(const rtl::TModuleTable& Table) {
  for (const rtl::TUnit* unit : Table.Units)
    if (!rtl::UnitStarted(*unit))
      return false;
  return true;
}

class FamilyModule : public ::testing::TestWithParam<TFamily> {};

TEST_P(FamilyModule, CarriesItsRowInItsTable) {
  const TFamily& family = GetParam();
  rtl::TModuleHandle module = rtl::LoadModule(family.File);
  const rtl::TModuleTable& table = module->Table();
  EXPECT_EQ(table.Name, family.Name);
  EXPECT_EQ(table.Description, family.Description);
  for (const rtl::TModuleVersion& version : {table.FileVersion, table.ProductVersion})
    EXPECT_EQ(std::vector<int>({version.Major, version.Minor, version.Release, version.Build}),
              std::vector<int>({1, 14, 0, 0}));
  EXPECT_EQ(table.Flags, rtl::mfDesignTime | rtl::mfRunTime);
  EXPECT_EQ(std::vector<std::string>(table.Requires.begin(), table.Requires.end()),
            family.Requires);
  EXPECT_EQ(UnitNames(table), family.Units) << "start order, the module's own unit last";
}

TEST_P(FamilyModule, StartsRegistersPanelThenDialogAndStops) {
  const TFamily& family = GetParam();
  rtl::TModuleHandle module = rtl::LoadModule(family.File);
  const rtl::TModuleTable& table = module->Table();
  EXPECT_FALSE(AnyUnitStarted(table)) << "loading started a unit";
  EXPECT_FALSE(vcl::PaletteStarted());

  module->Initialize();
  EXPECT_TRUE(AllUnitsStarted(table));
  module->Register();
  EXPECT_EQ(PageClasses("QV Addition"), (std::vector<std::string>{family.Panel, family.Dialog}));
  std::vector<std::string> ofModule; // every class of the module on any page
  for (const vcl::TPalettePage& page : vcl::PalettePages())
    for (rtl::TClassRef Class : page.Classes)
      if (module->Contains(Class))
        ofModule.emplace_back(Class->Name);
  EXPECT_EQ(ofModule, (std::vector<std::string>{family.Panel, family.Dialog}));

  module->Finalize();
  EXPECT_FALSE(AnyUnitStarted(table));
  EXPECT_FALSE(vcl::PaletteStarted());
}

// The version a host shows without loading the module: from the note in its file.
TEST_P(FamilyModule, ItsFileTellsItsVersionWithoutLoadingIt) {
  const rtl::TModuleVersion version = rtl::ReadModuleVersion(GetParam().File);
  EXPECT_EQ(std::vector<int>({version.Major, version.Minor, version.Release, version.Build}),
            (std::vector<int>{1, 14, 0, 0}));
  EXPECT_TRUE(rtl::LoadedModules().empty());
}

TEST(ModuleNote, AFileWithoutOneIsRefusedByName) {
  const qvtest::TTempFolder folder;
  // The first bytes of a real module: an ELF header whose program headers are cut off.
  const std::string cut = folder.File("libcut.so");
  {
    std::ifstream whole(std::string(QVTEST_MODULE_DIR) + "/libqvtest_pictured.so",
                        std::ios::binary);
    std::string head(80, '\0');
    whole.read(head.data(), static_cast<std::streamsize>(head.size()));
    std::ofstream(cut, std::ios::binary) << head;
  }
  const struct {
    std::string File;
    const char* Says;
  } cases[] = {
      {folder.File("absent.so"), "No such file"},
      {std::string(QVTEST_MODULE_DIR) + "/libqvtest_text.so", "not a 64-bit ELF file"},
      {cut, "cut short"},
      // A module of the runtime's own, built without the frame: it carries no note.
      {std::string(QVTEST_MODULE_DIR) + "/libqvtest_first.so", "carries no module note"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    try {
      rtl::ReadModuleVersion(c.File);
      ADD_FAILURE() << "read a version";
    } catch (const rtl::EPackageError& error) {
      EXPECT_NE(error.Message().find("[" + c.File + "]"), std::string::npos) << error.Message();
      EXPECT_NE(error.Message().find(c.Says), std::string::npos) << error.Message();
    }
  }
}

TEST_P(FamilyModule, CarriesThePanelAndDialogPicturesByUpperCaseClassName) {
  const TFamily& family = GetParam();
  rtl::TModuleHandle module = rtl::LoadModule(family.File);
  ASSERT_EQ(module->Table().Resources.size(), 2u);
  const std::pair<const char*, frame::TPicture> pictures[] = {
      {family.Panel, frame::ComposePanel(Art(), family.Label)},
      {family.Dialog, frame::ComposeDialog(Art(), family.Label)}};
  for (const auto& [className, expected] : pictures) {
    const rtl::TResource* resource =
        module->FindResource(rtl::TResourceType::Bitmap, rtl::AsciiUpperCase(className));
    ASSERT_NE(resource, nullptr) << className;
    const std::vector<std::uint8_t> bytes(resource->Data.begin(), resource->Data.end());
    EXPECT_EQ(bytes, frame::EncodeDib(expected)) << className;
    const frame::TPicture picture = frame::DecodeDib(resource->Data);
    EXPECT_EQ(picture.At(0, 23), frame::clSilver) << className;
    EXPECT_EQ(picture.At(22, 19), frame::clNavy) << className << ": label's last column";
  }
  EXPECT_EQ(module->FindResource(rtl::TResourceType::Bitmap, family.Index), nullptr);
}

TEST_P(FamilyModule, MakesVisibleExactlyItsListedNames) {
  const TFamily& family = GetParam();
  const qvtest::TDynamicSymbols symbols = qvtest::ReadDynamicSymbols(family.File);
  EXPECT_EQ(OwnVisibleNames(symbols.Defined), ExpectedVisibleNames(family));
  for (const std::set<std::string>* names : {&symbols.Defined, &symbols.Undefined})
    for (const std::string& name : *names)
      EXPECT_EQ(name.find(family.Inner), std::string::npos) << name;
}

INSTANTIATE_TEST_SUITE_P(Built, FamilyModule, ::testing::ValuesIn(BuiltFamilies()),
                         [](const auto& Info) { return std::string(Info.param.Name); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FamilyModule);

// All built modules and the tiny test module with pictures, which shares the rtl and vcl units
// with them: the vcl unit starts once (a second start would empty the palette of what the
// first module registered) and stays up until the last module shuts down.
TEST(ModulesTogether, ShareTheOnePageAndTheirUnitsUntilTheLastShutsDown) {
  std::vector<std::string> files;
  std::vector<std::string> expectedPage;
  for (const TFamily& family : BuiltFamilies()) {
    files.push_back(family.File);
    expectedPage.insert(expectedPage.end(), {family.Panel, family.Dialog});
  }
  files.push_back(std::string(QVTEST_MODULE_DIR) + "/libqvtest_pictured.so");
  expectedPage.insert(expectedPage.end(), {"TQVTestFindPanel", "TQVTestFindDialog"});

  std::vector<rtl::TModuleHandle> modules;
  for (const std::string& file : files) {
    modules.push_back(rtl::LoadModule(file));
    modules.back()->Initialize();
    modules.back()->Register();
  }
  EXPECT_EQ(PageClasses("QV Addition"), expectedPage);

  // Shut down and unload all but the last, first loaded first; the last keeps vcl up and
  // its components on the page.
  while (modules.size() > 1) {
    const rtl::TModuleTable& table = modules.front()->Table();
    modules.front()->Finalize();
    EXPECT_TRUE(vcl::PaletteStarted()) << table.Name;
    EXPECT_TRUE(rtl::UnitStarted(rtl::RtlUnit)) << table.Name;
    modules.erase(modules.begin());
  }
  EXPECT_EQ(PageClasses("QV Addition"),
            (std::vector<std::string>{"TQVTestFindPanel", "TQVTestFindDialog"}));
  modules.front()->Finalize();
  EXPECT_FALSE(vcl::PaletteStarted());
  EXPECT_FALSE(rtl::UnitStarted(rtl::RtlUnit));
}

} // namespace
