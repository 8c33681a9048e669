// Where the form tells a person of a failure. Standard error always gets it, as
// "qvform: <message>" on one line, the message naming what failed. A modal message box shows it
// too, but only where a person can answer the box:
//   - on a Qt platform with a screen (not "offscreen" or "minimal"), and
//   - with the form's window shown (the person works in it), or, before it is shown, with
//     standard input and standard error both on a terminal (a person started the form there).
// A script, a pipe, a test run or the offscreen platform never waits on a box; they read the
// message on standard error and the exit status.
#pragma once

#include <QString>

class QWidget;

namespace qvform {

// The rule above, on its facts: the Qt platform's name, and whether the window is shown and
// standard input and standard error are terminals.
bool PersonCanAnswer(const QString& Platform, bool WindowShown, bool InputIsTerminal,
                     bool ErrorIsTerminal) noexcept;

// The rule above for this process (its application's platform and its standard files), with
// Window the form's window or null before there is one.
bool PersonCanAnswer(const QWidget* Window);

// Writes "qvform: Detail" (Summary when Detail is empty) to standard error and, where
// PersonCanAnswer(Window), shows Summary above Detail in a modal message box over Window.
void ReportError(QWidget* Window, const QString& Summary, const QString& Detail);

} // namespace qvform
