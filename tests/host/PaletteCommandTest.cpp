// The palette command: what it shows of each component, the pictures it exports, and that it
// leaves no module loaded and no unit up, whether it succeeds or a module is refused.
#include "PaletteCommand.h"

#include "frame/Picture.h"
#include "rtl/Module.h"
#include "vcl/Palette.h"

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

std::size_t Occurrences(const std::string& Text, const std::string& Part) {
  std::size_t count = 0;
  for (std::size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1))
    ++count;
  return count;
}

void ExpectNothingLeft() {
  EXPECT_TRUE(rtl::LoadedModules().empty());
  EXPECT_FALSE(vcl::PaletteStarted());
}

TEST(PaletteCommand, ShowsEachComponentWithItsModuleAndPictureAndExportsThePictures) {
  TempFolder folder;
  const std::string exports = (folder.Path() / "pictures").string();
  std::ostringstream out;
  host::RunPalette({{QVTEST_PICTURED_MODULE}, exports}, out);
  const std::string text = out.str();

  EXPECT_NE(text.find("Palette page \"QV Addition\": 2 components from 1 modules"),
            std::string::npos)
      << text;
  EXPECT_LT(text.find("TQVTestFindPanel"), text.find("TQVTestFindDialog"));
  EXPECT_EQ(Occurrences(text, "module       Pictured"), 2u);
  EXPECT_EQ(Occurrences(text, "description  Runtime test module with pictures"), 2u);
  EXPECT_EQ(Occurrences(text, "version      1.14.0.0 (product 1.14.0.0)"), 2u);
  EXPECT_EQ(Occurrences(text, "usable at    design time and run time"), 2u);
  EXPECT_EQ(Occurrences(text, "\u2580"), 2u * 12 * 24) << "two pictures of 12 lines of 24";
  EXPECT_NE(text.find("Exported 2 pictures to " + exports), std::string::npos);

  for (const char* name : {"TQVTESTFINDPANEL", "TQVTESTFINDDIALOG"}) {
    std::ifstream in(fs::path(exports) / (std::string(name) + ".bmp"), std::ios::binary);
    ASSERT_TRUE(in) << name;
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(file.size(), frame::BmpFileHeaderSize + frame::DibSize) << name;
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_NO_THROW(
        frame::DecodeDib(std::span<const std::uint8_t>(file).subspan(frame::BmpFileHeaderSize)));
  }
  ExpectNothingLeft();
}

TEST(PaletteCommand, ARefusedModuleUnloadsTheOnesLoadedBefore) {
  std::ostringstream out;
  EXPECT_THROW(host::RunPalette({{QVTEST_PICTURED_MODULE, "/nowhere/libQuorvelNone.so"}, ""}, out),
               rtl::EPackageError);
  ExpectNothingLeft();
}

TEST(PaletteCommand, FindsModulesByNameBesideTheProgramOrInItsLibraryFolder) {
  TempFolder folder;
  fs::create_directories(folder.Path() / "bin");
  std::ofstream(folder.Path() / "bin" / "libBeside.so") << "";
  const std::string bin = (folder.Path() / "bin").string();
  const std::string lib = (folder.Path() / "lib").string();
  EXPECT_EQ(host::ModuleFiles({"Beside", "Elsewhere", "./libLocal.so", "/abs/libX.so"}, bin),
            (std::vector<std::string>{bin + "/libBeside.so", lib + "/libElsewhere.so",
                                      "./libLocal.so", "/abs/libX.so"}));
  EXPECT_EQ(host::ModuleFiles({}, bin),
            (std::vector<std::string>{lib + "/libQuorvelIB7.so", lib + "/libQuorvelAdo7.so",
                                      lib + "/libQuorvelClient7.so"}));
}

} // namespace
