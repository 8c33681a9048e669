// Opening a find form's module, database and window.
#include "FormSession.h"

#include "DatabaseChoice.h"
#include "ErrorReport.h"

#include "HostError.h"
#include "SearchCommand.h"

#include <QApplication>
#include <QTimer>

namespace qvform {

// Module_ is built before the try, so its own failure goes straight to the caller. Both classes
// are looked up before the database is opened, so a module lacking one fails without touching the
// database.
TFormSession::TFormSession(const TFormOptions& Options, vclqt::TQtWidgetSet& WidgetSet)
    : Module_(Options.Module) {
  try {
    const host::TFamily family = Module_.Family();
    const rtl::TClassRef panel =
        Module_.ComponentClass(Qvlset::TDBCustomFindPanel::ClassInfo(), "find panel");
    const rtl::TClassRef dialog =
        Module_.ComponentClass(Qvlset::TDBFindDialog::ClassInfo(), "find dialog");
    Database_ = host::OpenUserTable(family, host::WithSampleDefaults(family, Options.Database));
    Window_ = std::make_unique<TFormWindow>(WidgetSet, Database_->DataSet(), panel, dialog);
    Window_->setWindowTitle(QStringLiteral("qvform: %1 on %2, table %3")
                                .arg(QString::fromStdString(Module_.Name()),
                                     QString::fromStdString(Database_->Name()),
                                     QString::fromStdString(Database_->Table())));
  } catch (...) {
    // The destructor does not run for a constructor that throws, so the same teardown order is
    // repeated here: the window first, as it works on the database's data set, then the database,
    // while Module_ is still loaded.
    Window_.reset();
    Database_.reset();
    host::RethrowOutlivingModule(); // before the module goes with Module_
  }
}

TFormSession::~TFormSession() {
  Window_.reset();
  Database_.reset();
}

// First must not be null. The name remembered is the one the opened database reports, not the one
// in the options.
TFormRunner::TFormRunner(vclqt::TQtWidgetSet& WidgetSet, std::unique_ptr<TFormSession> First)
    : WidgetSet_(WidgetSet), Session_(std::move(First)) {
  RememberDatabase(Session_->Database().Name());
  Wire();
}

// The handler belongs to one window, so this runs again for each new session. The inner lambda
// copies Database because the reference may be gone when the timer fires.
void TFormRunner::Wire() {
  // Later, not inside the window's own menu action: the window goes with its session.
  Session_->Window().OnOpenDatabase = [this](const std::string& Database) {
    QTimer::singleShot(0, qApp, [this, Database] { Open(Database); });
  };
}

bool TFormRunner::Open(const std::string& Database) {
  TFormWindow& current = Session_->Window();
  try {
    TFormOptions options;
    options.Module = ModuleForDatabase(Database);
    options.Database.Database = Database;
    // The new session is complete before the old one is touched, so a failure leaves the current
    // window and database in use, and the error box can still stand over that window.
    auto next = std::make_unique<TFormSession>(options, WidgetSet_);
    next->Window().setGeometry(current.geometry());
    if (current.isVisible())
      next->Window().show();
    // The old session is destroyed here and its window with it; current must not be used after
    // this line.
    Session_ = std::move(next);
  } catch (const std::exception& error) {
    ReportError(&current, QStringLiteral("The database cannot be opened."),
                QString::fromStdString(error.what()));
    return false;
  }
  RememberDatabase(Database);
  Wire();
  return true;
}

// On failure the result is null and Status holds the exit code for the error. No window exists
// yet, so the message box appears only when the form was started from a terminal.
std::unique_ptr<TFormSession> OpenFormSession(const TFormOptions& Options,
                                              vclqt::TQtWidgetSet& WidgetSet, int& Status) {
  try {
    Status = host::ExitFound;
    return std::make_unique<TFormSession>(Options, WidgetSet);
  } catch (const std::exception& error) {
    Status = host::ExitCodeOf(error);
    ReportError(nullptr, QStringLiteral("The find form cannot be opened."),
                QString::fromStdString(error.what()));
  }
  return nullptr;
}

} // namespace qvform
