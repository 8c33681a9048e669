// Opening a find form's module, database and window.
#include "FormSession.h"

#include "ErrorReport.h"

#include "HostError.h"
#include "SearchCommand.h"

namespace qvform {

TFormSession::TFormSession(const TFormOptions& Options, vclqt::TQtWidgetSet& WidgetSet)
    : Module_(Options.Module) {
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
}

TFormSession::~TFormSession() {
  Window_.reset();
  Database_.reset();
}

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
