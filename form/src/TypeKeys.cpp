// Key-by-key typing through Qt's test events.
#include "TypeKeys.h"

#include <QTest>

namespace qvform {

// Sends one click per UTF-16 unit, in order; units from 0x80 up bypass keyClick's char form and
// carry their text with an unknown key.
void TypeKeys(QWidget* Widget, const QString& Text) {
  for (const QChar c : Text) {
    if (c == '\b')
      QTest::keyClick(Widget, Qt::Key_Backspace);
    else if (c.unicode() < 0x80)
      QTest::keyClick(Widget, static_cast<char>(c.unicode()));
    else
      QTest::sendKeyEvent(QTest::Click, Widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

} // namespace qvform
