// The palette command: the host's side of loading, starting, registering and unloading
// modules, and the page it shows.
#include "PaletteCommand.h"

#include "ModuleSession.h"
#include "VersionCommand.h"

#include <quorvel/frame/Picture.h>
#include <quorvel/rtl/Message.h>
#include <quorvel/rtl/Module.h>
#include <quorvel/vcl/Palette.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace host {

namespace fs = std::filesystem;

namespace {

// Takes a group of modules through a full run, from loading to unloading, and prints what they put
// on the palette page. RunPalette holds the handles and drives the steps, handing the page's class
// references to ShowComponent and ExportPictures in between. Both of these trace a class back to
// its module and look for a bitmap resource with the class's name. Classes and pictures are used
// only while the handles are still held.
std::string UsageText(std::uint32_t Flags) {
  const bool design = (Flags & rtl::mfDesignTime) != 0;
  const bool run = (Flags & rtl::mfRunTime) != 0;
  if (design && run)
    return "design time and run time";
  if (design)
    return "design time";
  return run ? "run time" : "none";
}

// The lines of Text, without their line ends.
std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> lines;
  std::istringstream in(Text);
  // A line end at the very end of Text adds no empty line, so the number of lines is the height of
  // the picture.
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// Writes one component: its picture on the left, what it is on the right.
void ShowComponent(std::ostream& Out, rtl::TClassRef Class, bool Colour) {
  const rtl::TModule* module = rtl::FindModuleOf(Class);
  std::vector<std::string> facts{std::string(Class->Name)};
  const rtl::TResource* picture = nullptr;
  if (module != nullptr) {
    const rtl::TModuleTable& table = module->Table();
    facts.push_back("module       " + std::string(table.Name));
    facts.push_back("description  " + std::string(table.Description));
    facts.push_back("version      " + VersionText(table.FileVersion) + " (product " +
                    VersionText(table.ProductVersion) + ")");
    facts.push_back("usable at    " + UsageText(table.Flags));
    picture = module->FindResource(rtl::TResourceType::Bitmap, Class->Name);
  } else {
    facts.push_back("module       (none loaded holds this class)");
  }
  std::vector<std::string> art;
  // Only a drawn picture fills the left side; in the other two cases art stays empty and a line
  // among the facts tells about the picture instead.
  if (picture == nullptr)
    facts.push_back("picture      (none)");
  else if (Colour)
    art = Lines(frame::RenderTerminal(frame::DecodeDib(picture->Data), "  "));
  else
    facts.push_back("picture      " + std::string(picture->Name) + " (" +
                    std::to_string(frame::PictureSize) + " by " +
                    std::to_string(frame::PictureSize) + ", shown on a colour terminal)");
  // Two columns of indent plus the picture's width, so that facts below the last picture row stay
  // aligned; without a picture the facts start at the left.
  const std::string blank(art.empty() ? 0 : 2 + frame::PictureSize, ' ');
  // Runs to the longer of the two lists: with 3 picture rows and 5 facts, rows 4 and 5 begin with
  // the blank.
  for (std::size_t i = 0; i < std::max(art.size(), facts.size()); ++i) {
    Out << (i < art.size() ? art[i] : blank);
    if (i < facts.size())
      Out << "  " << facts[i];
    Out << '\n';
  }
  Out << '\n';
}

// Writes each component's picture to Folder as <RESOURCE NAME>.bmp; answers how many.
int ExportPictures(const std::vector<rtl::TClassRef>& Classes, const std::string& Folder) {
  // Creates missing parent folders as well; a folder that is already there is no error.
  std::error_code error;
  fs::create_directories(Folder, error);
  if (error)
    throw EHostError("cannot create export folder " + rtl::Quoted(Folder) + ": " +
                     rtl::Quoted(error.message()));
  int written = 0;
  for (rtl::TClassRef Class : Classes) {
    const rtl::TModule* module = rtl::FindModuleOf(Class);
    const rtl::TResource* picture =
        module ? module->FindResource(rtl::TResourceType::Bitmap, Class->Name) : nullptr;
    // A class without a module or picture is skipped, so the count can be lower than the number of
    // components.
    if (picture == nullptr)
      continue;
    frame::DecodeDib(picture->Data); // refuse to export what is no palette picture
    const std::vector<std::uint8_t> file = frame::BmpFile(picture->Data);
    const std::string path = (fs::path(Folder) / (std::string(picture->Name) + ".bmp")).string();
    // An existing file of the same name is overwritten.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
    // Closing flushes the buffer, so a write that fails only then, as on a full disk, is still
    // seen by the test below.
    out.close();
    if (!out)
      throw EHostError("cannot write picture " + rtl::Quoted(path));
    ++written;
  }
  return written;
}

} // namespace

void RunPalette(const TPaletteOptions& Options, std::ostream& Out) {
  // Declared first, destroyed last: unloading in reverse order on every path.
  std::vector<rtl::TModuleHandle> modules;
  // Loading stays outside the try below, so the loader's own exception keeps its type and is not
  // reworded as a start-up failure.
  for (const std::string& file : ModuleFiles(Options.Modules, ProgramFolder()))
    modules.push_back(rtl::LoadModule(file));
  try {
    // Every module is initialized before the first one registers, so a registration never runs
    // while a later module is still unstarted.
    for (const rtl::TModuleHandle& module : modules)
      module->Initialize();
    for (const rtl::TModuleHandle& module : modules)
      module->Register();
  } catch (const rtl::Exception& error) {
    throw EModuleError("the modules cannot be started: " + error.Message());
  }

  std::vector<rtl::TClassRef> classes;
  // Without such a page the list stays empty, and the command reports 0 components.
  for (const vcl::TPalettePage& page : vcl::PalettePages())
    if (page.Name == AdditionPage)
      classes = page.Classes;
  Out << "Palette page \"" << AdditionPage << "\": " << classes.size() << " components from "
      << modules.size() << " modules\n\n";
  for (rtl::TClassRef Class : classes)
    ShowComponent(Out, Class, Options.Colour);
  if (!Options.ExportFolder.empty())
    Out << "Exported " << ExportPictures(classes, Options.ExportFolder) << " pictures to "
        << Options.ExportFolder << "\n";

  // All modules are finalized, last loaded first, before any handle is released. For A, B, C the
  // order is C, B, A. Calling Finalize here lets a clean-up failure reach the caller.
  for (auto it = modules.rbegin(); it != modules.rend(); ++it)
    (*it)->Finalize();
  // Handles are released one by one from the back, because clearing the vector would promise no
  // order.
  while (!modules.empty())
    modules.pop_back();
}

} // namespace host
