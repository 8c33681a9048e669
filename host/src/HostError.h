// The host's failures and the exit status each one gives. Every command of qvhost and of the
// programs that reuse its commands exits with one of these codes, so that a script tells a hit
// from a miss and a miss from a failure.
#pragma once

#include <quorvel/rtl/Exception.h>

#include <exception>

namespace host {

// The exit statuses, the same for every command.
enum TExitCode : int {
  ExitFound = 0,         // found, or the command is done
  ExitNotFound = 1,      // the search found no record
  ExitUsage = 2,         // the command line is wrong: unknown command, option, table or index
  ExitData = 3,          // the database or its engine failed: missing file, engine error
  ExitModule = 4,        // a module cannot be found, loaded, started or registered
  ExitInterrupted = 130, // Ctrl-C: the work was cancelled and everything closed
  ExitTerminated = 143,  // SIGTERM: the same, at another's request
};

// A failure of the host itself (a database that is not there, an export file that cannot be
// written); names what was wrong in brackets. Exits with ExitData.
class EHostError : public rtl::Exception {
public:
  using rtl::Exception::Exception;
  ~EHostError() override;
};

// The command line asks for something that cannot be: an unknown command, table or index, a
// choice the host cannot make alone (which table, which index), more values than key fields.
// The message names the value and lists the valid ones. Exits with ExitUsage.
class EUsageError : public EHostError {
public:
  using EHostError::EHostError;
  ~EUsageError() override;
};

// A module that cannot be found by its name, loaded, started or registered, or that serves no
// family the host can open, or registers no find component. Exits with ExitModule.
class EModuleError : public EHostError {
public:
  using EHostError::EHostError;
  ~EModuleError() override;
};

// The work was cancelled by the user (Ctrl-C) or by SIGTERM; everything opened is closed as the
// exception passes. Exits with ExitInterrupted (ExitTerminated after SIGTERM).
class EInterrupted : public EHostError {
public:
  using EHostError::EHostError;
  ~EInterrupted() override;
};

// The exit status for Error: ExitUsage, ExitModule (also for the loader's rtl::EPackageError),
// ExitInterrupted, else ExitData.
int ExitCodeOf(const std::exception& Error) noexcept;

} // namespace host
