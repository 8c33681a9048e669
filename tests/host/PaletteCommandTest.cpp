// The palette command: what it shows of each component, the pictures it exports, and that it
// leaves no module loaded and no unit up, whether it succeeds or a module is refused.
#include "PaletteCommand.h"

#include "Environment.h"
#include "HostError.h"
#include "ModuleLookup.h"

#include <quorvel/frame/Picture.h>
#include <quorvel/rtl/Module.h>
#include <quorvel/vcl/Palette.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// A fresh empty folder, removed with everything in it at the end of the test.
class TempFolder {
public:
  // The process number keeps parallel test runs apart and the counter keeps the folders within one
  // run apart. Removing first clears what an earlier process with the same number may have left
  // behind.
  TempFolder() {
    Path_ = fs::temp_directory_path() /
            ("qvhost-test-" + std::to_string(::getpid()) + "-" + std::to_string(Count_++));
    fs::remove_all(Path_);
    fs::create_directories(Path_);
  }
  ~TempFolder() { fs::remove_all(Path_); }
  const fs::path& Path() const { return Path_; }

private:
  static inline int Count_ = 0;
  fs::path Path_;
};

// The search goes on one character after each hit, so overlapping hits count too: "aa" occurs
// twice in "aaa".
std::size_t Occurrences(const std::string& Text, const std::string& Part) {
  std::size_t count = 0;
  for (std::size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1))
    ++count;
  return count;
}

// Loaded modules and the palette belong to the whole process, so leftovers of a command would show
// here and reach the next test.
void ExpectNothingLeft() {
  EXPECT_TRUE(rtl::LoadedModules().empty());
  EXPECT_FALSE(vcl::PaletteStarted());
}

TEST(PaletteCommand, ShowsEachComponentWithItsModuleAndPictureAndExportsThePictures) {
  TempFolder folder;
  // Only the parent folder exists at this point; the command has to create "pictures" itself.
  const std::string exports = (folder.Path() / "pictures").string();
  std::ostringstream out;
  host::RunPalette({{QVTEST_PICTURED_MODULE}, exports, true}, out);
  const std::string text = out.str();

  EXPECT_NE(text.find("Palette page \"QV Addition\": 2 components from 1 modules"),
            std::string::npos)
      << text;
  EXPECT_LT(text.find("TQVTestFindPanel"), text.find("TQVTestFindDialog"));
  EXPECT_EQ(Occurrences(text, "module       Pictured"), 2u);
  EXPECT_EQ(Occurrences(text, "description  Runtime test module with pictures"), 2u);
  EXPECT_EQ(Occurrences(text, "version      1.14.0.0 (product 1.14.0.0)"), 2u);
  EXPECT_EQ(Occurrences(text, "usable at    design time and run time"), 2u);
  // A picture of 24 by 24 pixels is drawn with two rows to a line, which makes 288 blocks each and
  // 576 for both.
  EXPECT_EQ(Occurrences(text, "\u2580"), 2u * 12 * 24) << "two pictures of 12 lines of 24";
  EXPECT_NE(text.find("Exported 2 pictures to " + exports), std::string::npos);

  for (const char* name : {"TQVTESTFINDPANEL", "TQVTESTFINDDIALOG"}) {
    std::ifstream in(fs::path(exports) / (std::string(name) + ".bmp"), std::ios::binary);
    ASSERT_TRUE(in) << name;
    // Stream buffer iterators hand over the raw bytes and skip no white space, which a formatted
    // read would do.
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    // The full size is 14 + 392 = 406 bytes, checked before the first bytes are looked at.
    ASSERT_EQ(file.size(), frame::BmpFileHeaderSize + frame::DibSize) << name;
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    // The decoder expects data that begins with the bitmap's info header, so the file header in
    // front is cut off.
    EXPECT_NO_THROW(
        frame::DecodeDib(std::span<const std::uint8_t>(file).subspan(frame::BmpFileHeaderSize)));
  }
  ExpectNothingLeft();
}

// The first module is a good one and the second path does not exist, so the failure comes when
// there is already something to unload.
TEST(PaletteCommand, ARefusedModuleUnloadsTheOnesLoadedBefore) {
  std::ostringstream out;
  EXPECT_THROW(
      host::RunPalette({{QVTEST_PICTURED_MODULE, "/nowhere/libQuorvelNone.so"}, "", true}, out),
      rtl::EPackageError);
  ExpectNothingLeft();
}

TEST(PaletteCommand, FindsModulesByNameOnTheModulePathThenInstalledThenInTheBuildTree) {
  TempFolder folder;
  const fs::path root = folder.Path();
  for (const char* dir : {"bin", "one", "two", "lib/quorvel/modules"})
    fs::create_directories(root / dir);
  // Each name lives in some of the folders; the first in search order wins.
  std::ofstream(root / "two" / "libOnPath.so") << "";
  // Empty files are enough, because the lookup returns a path and loads nothing. The second copy
  // of OnPath must lose to the one on the module path, and the second copy of Installed to the one
  // in lib/quorvel/modules.
  std::ofstream(root / "lib/quorvel/modules" / "libOnPath.so") << "";
  std::ofstream(root / "lib/quorvel/modules" / "libInstalled.so") << "";
  std::ofstream(root / "lib" / "libInstalled.so") << "";
  std::ofstream(root / "lib" / "libBuilt.so") << "";
  // The last two search folders are found from the parent of this one: root/bin leads to
  // root/lib/quorvel/modules and then root/lib.
  const std::string bin = (root / "bin").string();
  // The doubled colon makes an empty entry between the two folders. Folder "one" stays empty, so
  // the search has to move on to "two".
  const std::string path = (root / "one").string() + "::" + (root / "two").string();
  const hosttest::TEnvironment modulePath("QUORVEL_MODULE_PATH", path);

  struct TCase {
    const char* Given;
    std::string Found;
  };
  const TCase cases[] = {
      {"OnPath", (root / "two" / "libOnPath.so").string()},
      {"Installed", (root / "lib/quorvel/modules" / "libInstalled.so").string()},
      {"Built", (root / "lib" / "libBuilt.so").string()},
      {"./libLocal.so", "./libLocal.so"}, // a path is used as given, found or not
      {"/abs/libX.so", "/abs/libX.so"},
      {"libNoSlash.so", "libNoSlash.so"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(host::FindModuleFile(c.Given, bin), c.Found) << c.Given;

  // A name found nowhere names the folders searched and the likely names, letter case first.
  try {
    // The name differs from OnPath in letter case only, which must not count as found but must
    // lead to the suggestion.
    host::FindModuleFile("onpATH", bin);
    ADD_FAILURE() << "a module found nowhere was found";
  } catch (const host::EModuleError& error) {
    const std::string& text = error.Message();
    // The message lists the folders in the order they were searched, without the empty entry.
    EXPECT_NE(text.find("[onpATH] not found in [" + (root / "one").string() + "], [" +
                        (root / "two").string() + "], [" + (root / "lib/quorvel/modules").string() +
                        "], [" + (root / "lib").string() + "]"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("did you mean [OnPath]?"), std::string::npos) << text;
  }
  EXPECT_EQ(host::ModuleFolders(bin).size(), 4u) << "empty entries of the path are skipped";
}

TEST(PaletteCommand, TheModulePathIsOptional) {
  // Unsetting the variable keeps a value from the developer's own shell out of the result; the old
  // value returns at the end of the scope.
  const hosttest::TEnvironment modulePath("QUORVEL_MODULE_PATH", std::nullopt);
  // Nothing here creates /p, so the folders are worked out from the path alone and listed whether
  // they exist or not.
  EXPECT_EQ(host::ModuleFolders("/p/bin"),
            (std::vector<std::string>{"/p/lib/quorvel/modules", "/p/lib"}));
}

} // namespace
