// What a find form stands on, opened from the command line's options: the module (found by
// name, loaded, started and registered), the user's database with one table ordered by an
// index (or the module's family's sample customers when no database is named), and the window
// over them. Everything is closed in the reverse order, on every path.
#pragma once

#include "FormWindow.h"

#include "ModuleSession.h"
#include "UserDatabase.h"

#include <exception>
#include <memory>
#include <string>

namespace qvform {

struct TFormOptions {
  std::string Module;              // name or path, as qvhost takes it
  host::TDatabaseOptions Database; // no database: the family's sample customers
};

class TFormSession {
public:
  // Loads the module, opens the table and makes the window (not yet shown) drawn by WidgetSet,
  // which must be installed. Raises host::EModuleError naming the module, host::EHostError or
  // host::EUsageError naming the database, the table or the index, the platform's error
  // naming the database when the engine cannot open it, or what making the window raises;
  // whatever was opened is closed again.
  TFormSession(const TFormOptions& Options, vclqt::TQtWidgetSet& WidgetSet);
  ~TFormSession();
  TFormSession(const TFormSession&) = delete;
  TFormSession& operator=(const TFormSession&) = delete;

  TFormWindow& Window() const noexcept { return *Window_; }
  host::TUserDatabase& Database() const noexcept { return *Database_; }

private:
  host::TModuleSession Module_;                   // destroyed last
  std::unique_ptr<host::TUserDatabase> Database_; // closed after the window goes
  std::unique_ptr<TFormWindow> Window_;           // the module's components inside it
};

// The form of a program: one session at a time, which File > Open (or Recent) replaces with a
// session on another database. Everything runs on the user interface's thread.
class TFormRunner {
public:
  // Runs First (open), whose window it shows; WidgetSet outlives the runner.
  TFormRunner(vclqt::TQtWidgetSet& WidgetSet, std::unique_ptr<TFormSession> First);
  TFormRunner(const TFormRunner&) = delete;
  TFormRunner& operator=(const TFormRunner&) = delete;

  TFormSession& Session() const noexcept { return *Session_; }
  // Opens Database with the module its kind names (ModuleForDatabase), shows the new window
  // where the current one stood, remembers Database among the recent ones and closes the
  // current session. On failure the current session stays and the failure is reported over its
  // window (ReportError). Answers whether it opened.
  bool Open(const std::string& Database);

private:
  void Wire();

  vclqt::TQtWidgetSet& WidgetSet_;
  std::unique_ptr<TFormSession> Session_;
};

// Opens a form session for Options, with Status host::ExitFound. When that fails, reports what
// failed (the module, the database, the table or the index, with the engine's words) as
// ReportError does, sets Status to the host's exit status for it (host::ExitCodeOf: 2 usage,
// 3 data, 4 module) and answers null. Never raises for a failure to open.
std::unique_ptr<TFormSession> OpenFormSession(const TFormOptions& Options,
                                              vclqt::TQtWidgetSet& WidgetSet, int& Status);

} // namespace qvform
