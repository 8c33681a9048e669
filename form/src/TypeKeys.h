// Typing text into a widget key by key, as a keyboard does, for the form's picture and tests.
#pragma once

#include <QString>

class QWidget;

namespace qvform {

// Sends Text to Widget as key presses and releases: ASCII characters by their keys, other
// letters as key events that carry the letter, '\b' as Backspace.
void TypeKeys(QWidget* Widget, const QString& Text);

} // namespace qvform
