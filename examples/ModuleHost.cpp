// A third-party host: finds an add-on module by name, loads and starts it, has it register its
// components, creates its find panel by class reference from the palette page "QV Addition"
// (the host knows only the base module's classes), searches a client data set of customers
// through it, then stops and unloads the module. A module of another family searches the same
// data set with the base module's generic search.
//
// Usage: module_host_demo [MODULE]   (default QuorvelClient7)
// The module is looked for in the folders of QUORVEL_MODULE_PATH (colon-separated), then in
// the package's modules folder (Quorvel_MODULE_DIR, given by the build).
#include "ClientCustomers.h"

#include <quorvel/Quorvel7/Qvlset.h>
#include <quorvel/rtl/Class.h>
#include <quorvel/rtl/Module.h>
#include <quorvel/vcl/Component.h>
#include <quorvel/vcl/Palette.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The module file of Name: the first folder of QUORVEL_MODULE_PATH, then of the package's
// modules folder, that holds lib<Name>.so. Raises std::runtime_error naming the folders.
std::string FindModule(const std::string& Name) {
  std::vector<std::string> folders;
  if (const char* path = std::getenv("QUORVEL_MODULE_PATH")) {
    std::stringstream entries(path);
    for (std::string folder; std::getline(entries, folder, ':');)
      if (!folder.empty())
        folders.push_back(folder);
  }
  folders.push_back(QV_EXAMPLE_MODULE_DIR);
  std::string searched;
  for (const std::string& folder : folders) {
    const std::filesystem::path file = std::filesystem::path(folder) / rtl::ModuleFileName(Name);
    if (std::filesystem::is_regular_file(file))
      return file.string();
    searched += (searched.empty() ? "[" : ", [") + folder + "]";
  }
  throw std::runtime_error("module [" + Name + "] not found in " + searched);
}

// The find panel class that Module registered on the page "QV Addition", or null.
rtl::TClassRef FindPanelClass(const rtl::TModule& Module) {
  for (const vcl::TPalettePage& page : vcl::PalettePages()) {
    if (page.Name != "QV Addition")
      continue;
    for (rtl::TClassRef Class : page.Classes)
      if (rtl::FindModuleOf(Class) == &Module &&
          Class->InheritsFrom(Qvlset::TDBCustomFindPanel::ClassInfo()))
        return Class;
  }
  return nullptr;
}

} // namespace

int main(int argc, char** argv) {
  try {
    const std::string name = argc > 1 ? argv[1] : "QuorvelClient7";
    cds::TClientDataSet customers(nullptr);
    examples::FillCustomers(customers);
    customers.SetIndexName("BY_NAME");

    // Unloaded when the handle goes, after the panel below is gone.
    const rtl::TModuleHandle module = rtl::LoadModule(FindModule(name));
    module->Initialize();
    module->Register();
    std::printf("Module %s (%s) from %s\n", std::string(module->Name()).c_str(),
                std::string(module->Table().Description).c_str(), module->FileName().c_str());
    {
      const rtl::TClassRef panelClass = FindPanelClass(*module);
      if (panelClass == nullptr)
        throw std::runtime_error("module [" + name + "] registers no find panel");
      const std::unique_ptr<vcl::TComponent> component(vcl::CreateComponent(panelClass, nullptr));
      auto& panel = *rtl::Cast<Qvlset::TDBCustomFindPanel>(component.get());
      std::printf("Its find panel %s searches the customers:\n",
                  std::string(panelClass->Name).c_str());
      panel.SetDataSet(&customers);
      examples::Search(panel, customers, true, {"Müller", "Karl"});
      examples::Search(panel, customers, false, {"Ro"});
    }
    module->Finalize();
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "module_host_demo: %s\n", error.what());
    return 1;
  }
}
