// Telling of a failure on standard error, and in a message box where someone can answer it.
#include "ErrorReport.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QWidget>

#include <unistd.h>

#include <iostream>

namespace qvform {

bool PersonCanAnswer(const QString& Platform, bool WindowShown, bool InputIsTerminal,
                     bool ErrorIsTerminal) noexcept {
  // The platform decides first: without a screen even a window that counts as visible cannot show
  // a box. The name is empty while the process has no application object.
  if (Platform.isEmpty() || Platform == QLatin1String("offscreen") ||
      Platform == QLatin1String("minimal"))
    return false;
  return WindowShown || (InputIsTerminal && ErrorIsTerminal);
}

bool PersonCanAnswer(const QWidget* Window) {
  return PersonCanAnswer(QGuiApplication::platformName(), Window != nullptr && Window->isVisible(),
                         ::isatty(STDIN_FILENO) == 1, ::isatty(STDERR_FILENO) == 1);
}

void ReportError(QWidget* Window, const QString& Summary, const QString& Detail) {
  // Only the copy for standard error loses its line breaks; the box shows Detail as given. The
  // line is written and flushed before the box, whose exec does not return until it is answered.
  QString line = Detail.isEmpty() ? Summary : Detail;
  line.replace(QLatin1Char('\n'), QLatin1Char(' '));
  std::cerr << "qvform: " << line.toStdString() << std::endl;
  if (!PersonCanAnswer(Window))
    return;
  QMessageBox box(QMessageBox::Critical, QStringLiteral("qvform"), Summary, QMessageBox::Ok,
                  Window);
  box.setObjectName(QStringLiteral("Error"));
  box.setInformativeText(Detail);
  box.exec();
}

} // namespace qvform
