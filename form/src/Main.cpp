// qvform: a desktop find form over a table of the user's database, searched through a loaded
// module's find panel and find dialog.
//
//   qvform MODULE [--database DB] [--table T] [--index NAME] [--user USER]
//                 [--type TEXT --screenshot FILE]
//
// Without --database the module's family's sample customers are opened (as "qvhost sample"
// makes them). --type types TEXT into the panel's first box and --screenshot saves a picture of
// the window after it, then quits: the README's picture is made this way.
//
// Failures go to standard error as "qvform: ...", and into a message box only where a person
// can answer it (see ErrorReport.h). Exit status, as qvhost's: 0 the window was closed (or the
// picture saved), 2 a wrong command line, table or index, 3 a database or engine failure (or a
// picture that cannot be saved), 4 a module that cannot be found, loaded or used, 128 + the
// signal for SIGTERM or SIGINT (the window closed and the database closed first).
#include "FormSession.h"
#include "HostError.h"
#include "SignalQuit.h"
#include "TypeKeys.h"

#include <quorvel/vcl/WidgetSet.h>

#include <CLI/CLI.hpp>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <iostream>

namespace {

// Types Text into the first box of the window's panel as keys, lets the window paint and saves
// it to File; answers whether the picture was saved.
bool SaveScreenshot(qvform::TFormWindow& Window, const std::string& Text, const std::string& File) {
  Window.show();
  QTest::qWait(50);
  if (auto* box = Window.PanelWidget().findChild<QLineEdit*>(QStringLiteral("Key0")))
    qvform::TypeKeys(box, QString::fromStdString(Text));
  QTest::qWait(50);
  return Window.grab().save(QString::fromStdString(File), "PNG");
}

} // namespace

int main(int argc, char** argv) {
  CLI::App app{"qvform: a find form over a table, searched through a module's find panel"};
  qvform::TFormOptions options;
  std::string typed;
  std::string screenshot;
  app.add_option("module", options.Module,
                 "Module name or file (QuorvelIB7, QuorvelAdo7, QuorvelClient7)")
      ->required();
  app.add_option("--database", options.Database.Database,
                 "The database (default: the family's sample customers)");
  app.add_option("--table", options.Database.Table, "The table (default: the only table)");
  app.add_option("--index", options.Database.Index,
                 "The index to search by (default: the primary key or the only index)");
  app.add_option("--user", options.Database.User, "A Firebird server's user");
  app.add_option("--type", typed, "Text to type into the panel's first box (with --screenshot)");
  app.add_option("--screenshot", screenshot, "Save a PNG picture of the window and quit");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "qvform: " << e.what() << "\n";
    return host::ExitUsage;
  }

  QApplication application(argc, argv);
  vclqt::TQtWidgetSet widgetSet;
  vcl::SetWidgetSet(&widgetSet);
  int status = host::ExitFound;
  {
    std::unique_ptr<qvform::TFormSession> session =
        qvform::OpenFormSession(options, widgetSet, status);
    if (session && !screenshot.empty()) {
      status =
          SaveScreenshot(session->Window(), typed, screenshot) ? host::ExitFound : host::ExitData;
      if (status != host::ExitFound)
        std::cerr << "qvform: cannot save the picture [" << screenshot << "]\n";
    } else if (session) {
      // After the database opened: an engine may have put its own handlers in place.
      const qvform::TSignalQuit ending;
      qvform::TFormRunner runner(widgetSet, std::move(session));
      runner.Session().Window().show();
      status = application.exec();
    }
  }
  vcl::SetWidgetSet(nullptr);
  return status;
}
