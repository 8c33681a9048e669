// qvhost: the host that loads the Quorvel add-on modules by path, as the development
// environment does at design time and an application at run time.
//
//   qvhost palette [MODULE...] [--export DIR]
//   qvhost search MODULE [--dialog] [--nearest] [--database PATH] VALUE...
//
// Exits 0 on success (a search that finds no record included), 1 when a module cannot be
// loaded, started or registered, an export fails, a sample file cannot be made or opened, or a
// search fails (the reason goes to stderr), and CLI11's own codes for a wrong command line.
#include "PaletteCommand.h"
#include "SearchCommand.h"

#include <CLI/CLI.hpp>

#include <iostream>

int main(int argc, char** argv) {
  CLI::App app{"qvhost: loads the Quorvel add-on modules, shows the palette and runs searches"};
  app.require_subcommand(1);

  host::TPaletteOptions palette;
  CLI::App* paletteCommand = app.add_subcommand(
      "palette", "Load modules, register their components and show the page \"QV Addition\"");
  paletteCommand->add_option(
      "modules", palette.Modules,
      "Module names or files (default: QuorvelIB7 QuorvelAdo7 QuorvelClient7, "
      "found beside the program)");
  paletteCommand->add_option("--export", palette.ExportFolder,
                             "Write each component's picture as a .bmp file into this folder");

  host::TSearchOptions search;
  CLI::App* searchCommand = app.add_subcommand(
      "search", "Load a module and search the sample customers through its find panel");
  searchCommand
      ->add_option("module", search.Module,
                   "Module name or file (QuorvelIB7, QuorvelAdo7, QuorvelClient7)")
      ->required();
  searchCommand->add_flag("--dialog", search.Dialog,
                          "Search through the module's find dialog instead of its panel");
  searchCommand->add_flag("--nearest", search.Nearest,
                          "Go to the nearest record instead of searching for an exact one");
  searchCommand->add_option("--database", search.Database,
                            "The sample file (made on first use; default: customers.fdb, "
                            "customers.sqlite or customers.cds in $XDG_DATA_HOME/quorvel, "
                            "else ~/.local/share/quorvel)");
  searchCommand
      ->add_option("values", search.Values,
                   "Key values in index order: last name, then first name (-- before a value "
                   "that starts with '-')")
      ->required();

  CLI11_PARSE(app, argc, argv);
  try {
    if (app.got_subcommand(paletteCommand))
      host::RunPalette(palette, std::cout);
    if (app.got_subcommand(searchCommand))
      host::RunSearch(search, std::cout);
  } catch (const std::exception& error) {
    std::cout.flush();
    std::cerr << "qvhost: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
