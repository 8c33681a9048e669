// qvhost: the host that loads the Quorvel add-on modules by name or path, as the development
// environment does at design time and an application at run time, and searches the user's own
// databases through them.
//
//   qvhost palette [MODULE...] [--export DIR]
//   qvhost search MODULE [--database DB] [--table T] [--index NAME | --index-fields "A;B"]
//                 [--columns "A;B"] [--nearest] [--dialog] [--format text|json|csv] VALUE...
//   qvhost describe MODULE [--database DB] [--table T]
//   qvhost sample [DIR]
//
// Exit status (every command): 0 found or done, 1 not found, 2 usage error, 3 data or engine
// error, 4 module error, 130 interrupted, 143 terminated (SIGTERM). The reason for a failure goes
// to stderr; an output that cannot be written is a data error.
#include "DescribeCommand.h"
#include "HostError.h"
#include "PaletteCommand.h"
#include "Progress.h"
#include "SampleCommand.h"
#include "SearchCommand.h"
#include "Suggest.h"
#include "Terminal.h"
#include "VersionCommand.h"

#include <quorvel/Quorvel7/Qvldata.h>

#include <quorvel/rtl/Message.h>

#include <CLI/CLI.hpp>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <unistd.h>

namespace {

constexpr const char* ExitCodesText =
    "Exit status:\n"
    "  0  found, or done\n"
    "  1  not found\n"
    "  2  usage error (command, option, table, index, column)\n"
    "  3  data or engine error (database missing, engine failed)\n"
    "  4  module error (not found, load, start, registration)\n"
    "  130  interrupted (Ctrl-C)\n"
    "  143  terminated (SIGTERM)\n";

const std::vector<std::string> Commands{"palette", "search", "describe", "sample"};

// The command: the first word of the command line that is no option, empty when there is none.
// Raises EUsageError, with suggestions, when that word is not a command.
std::string CommandOf(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--color") {
      ++i;
      continue;
    }
    if (word.starts_with("-"))
      continue;
    if (std::find(Commands.begin(), Commands.end(), word) == Commands.end())
      throw host::EUsageError("unknown command " + rtl::Quoted(word) +
                              host::SuggestionText(word, Commands));
    return word;
  }
  return {};
}

// The database options that search and describe share.
void AddDatabaseOptions(CLI::App& Command, host::TDatabaseOptions& Options) {
  Command.add_option("--database", Options.Database,
                     "The database: a file (Firebird, SQLite, client data set), host[/port]:path "
                     "on a Firebird server, or an ADO connection string (default: the sample "
                     "file that \"qvhost sample\" makes)");
  Command.add_option("--table", Options.Table, "The table (default: the database's only table)");
  Command.add_option("--user", Options.User,
                     "The user on a Firebird server (default: ISC_USER, else SYSDBA); the "
                     "password comes from ISC_PASSWORD or a prompt on the terminal");
  Command
      .add_option("--connect-timeout", Options.ConnectTimeout,
                  "Seconds a Firebird server may take to answer before the attach fails (0: no "
                  "limit)")
      ->check(CLI::NonNegativeNumber)
      ->capture_default_str();
}

int Run(int argc, char** argv) {
  // --version needs no command.
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--version") {
      host::WriteVersions(std::cout);
      return host::ExitFound;
    }
  // Only the command given gets its options described: the others' are never read, and the
  // help without a command lists the commands alone.
  const std::string command = CommandOf(argc, argv);
  CLI::App app{"qvhost: loads the Quorvel add-on modules, shows the palette, and searches and "
               "describes your own databases through them"};
  app.footer(ExitCodesText);
  app.require_subcommand(1);
  app.fallthrough(); // --color after the command too
  bool version = false;
  app.add_flag("--version", version, "Print the host's version and each module's");
  std::string color = "auto";
  app.add_option("--color", color,
                 "Colour the output: auto (on a terminal, unless NO_COLOR has a "
                 "value), always, never")
      ->capture_default_str();

  host::TPaletteOptions palette;
  CLI::App* paletteCommand = app.add_subcommand(
      "palette", "Load modules, register their components and show the page \"QV Addition\"");
  if (command == "palette") {
    paletteCommand->add_option("modules", palette.Modules,
                               "Module names or files (default: QuorvelIB7 QuorvelAdo7 "
                               "QuorvelClient7, found through QUORVEL_MODULE_PATH, the installed "
                               "modules folder, then the build tree)");
    paletteCommand->add_option("--export", palette.ExportFolder,
                               "Write each component's picture as a .bmp file into this folder");
  }

  host::TSearchOptions search;
  std::string format = "text";
  CLI::App* searchCommand = app.add_subcommand(
      "search", "Search a table through a module's find panel (or dialog) and print the record");
  if (command == "search") {
    searchCommand
        ->add_option("module", search.Module,
                     "Module name or file (QuorvelIB7, QuorvelAdo7, QuorvelClient7)")
        ->required();
    AddDatabaseOptions(*searchCommand, search.Database);
    CLI::Option* index = searchCommand->add_option(
        "--index", search.Database.Index,
        "The index to search (default: the primary key, else the only index)");
    searchCommand
        ->add_option("--index-fields", search.Database.IndexFields,
                     "Search by these fields instead, \"A;B\"")
        ->excludes(index);
    searchCommand->add_option("--columns", search.Columns,
                              "The columns to print, \"A;B;C\" (default: every column)");
    searchCommand->add_flag("--dialog", search.Dialog,
                            "Search through the module's find dialog instead of its panel");
    searchCommand->add_flag("--nearest", search.Nearest,
                            "Go to the nearest record instead of searching for an exact one");
    searchCommand->add_option("--format", format, "Output: text, json or csv")
        ->capture_default_str();
    searchCommand
        ->add_option("values", search.Values,
                     "Key values in index order (-- before a value that starts with '-')")
        ->required();
  }

  host::TDescribeOptions describe;
  CLI::App* describeCommand =
      app.add_subcommand("describe", "Show a database's tables, and a table's columns and indexes");
  if (command == "describe") {
    describeCommand
        ->add_option("module", describe.Module, "Module name or file: says the database's family")
        ->required();
    AddDatabaseOptions(*describeCommand, describe.Database);
  }

  std::string sampleFolder;
  CLI::App* sampleCommand = app.add_subcommand(
      "sample", "Make the sample customers: customers.fdb, customers.sqlite, customers.cds");
  if (command == "sample") {
    sampleCommand->add_option(
        "folder", sampleFolder,
        "Where (default: $XDG_DATA_HOME/quorvel, else ~/.local/share/quorvel)");
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "qvhost: " << e.what() << "\n";
    return host::ExitUsage;
  }
  // Ctrl-C or SIGTERM stops a long open at its next batch and closes everything on the way out;
  // a call waiting for a Firebird server that does not answer fails at once (the commands that
  // reach a family with servers start the watching: see TInterruptScope::WatchFor).
  const host::TInterruptScope interrupt(Qvldata::AbortServerWork);
  const host::TColorMode colorMode = host::ParseColorMode(color);
  const bool colour = host::UseColour(colorMode, STDOUT_FILENO);
  if (app.got_subcommand(paletteCommand)) {
    palette.Colour = colour;
    host::RunPalette(palette, std::cout);
  }
  if (app.got_subcommand(searchCommand)) {
    search.Format = host::ParseOutputFormat(format);
    search.Colour = colour;
    return host::RunSearch(search, std::cout) ? host::ExitFound : host::ExitNotFound;
  }
  if (app.got_subcommand(describeCommand)) {
    describe.Colour = colour;
    host::RunDescribe(describe, std::cout);
  }
  if (app.got_subcommand(sampleCommand))
    host::RunSample(sampleFolder, std::cout);
  return host::ExitFound;
}

// The first failure to write the output: its errno, -1 when that is unknown, 0 for none.
int OutputError = 0;

// Writes out what the output's buffers hold, remembering the first failure.
void FlushOutput() noexcept {
  errno = 0;
  std::cout.flush();
  const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0 || !std::cout;
  if (failed && OutputError == 0)
    OutputError = errno != 0 ? errno : -1;
}

// Status, or ExitData, said on stderr, when any of the output could not be written (a full
// disk, a closed device).
int Finish(int Status) {
  FlushOutput();
  if (OutputError == 0)
    return Status;
  std::cerr << "qvhost: write error: "
            << (OutputError > 0 ? std::strerror(OutputError) : "the output could not be written")
            << "\n";
  return host::ExitData;
}

} // namespace

int main(int argc, char** argv) {
  try {
    return Finish(Run(argc, argv));
  } catch (const std::exception& error) {
    FlushOutput(); // what was written comes before the reason
    // A Ctrl-C or SIGTERM may reach the engine too, which then fails the statement it stopped.
    if (host::TInterruptScope::Requested()) {
      const bool terminated = host::TInterruptScope::Signal() == SIGTERM;
      std::cerr << (terminated ? "qvhost: terminated\n" : "qvhost: interrupted\n");
      return Finish(terminated ? host::ExitTerminated : host::ExitInterrupted);
    }
    std::cerr << "qvhost: " << error.what() << "\n";
    return Finish(host::ExitCodeOf(error));
  }
}
