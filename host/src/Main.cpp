// qvhost: the host that loads the Quorvel add-on modules by path, as the development
// environment does at design time.
//
//   qvhost palette [MODULE...] [--export DIR]
//
// Exits 0 on success, 1 when a module cannot be loaded, started or registered or an export
// fails (the reason goes to stderr), and CLI11's own codes for a wrong command line.
#include "PaletteCommand.h"

#include <CLI/CLI.hpp>

#include <iostream>

int main(int argc, char** argv) {
  CLI::App app{"qvhost: loads the Quorvel add-on modules and shows what they register"};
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

  CLI11_PARSE(app, argc, argv);
  try {
    if (app.got_subcommand(paletteCommand))
      host::RunPalette(palette, std::cout);
  } catch (const std::exception& error) {
    std::cout.flush();
    std::cerr << "qvhost: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
