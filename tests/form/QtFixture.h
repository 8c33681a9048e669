// The Qt side of the form tests: one QApplication for the test program, on the display the
// environment names (Xvfb through DISPLAY and QT_QPA_PLATFORM=xcb) or, when it names none, on
// Qt's offscreen platform; with a private runtime folder, as Qt wants one. And the widget set,
// installed for each test and removed after it.
#pragma once

#include "TypeKeys.h"
#include <quorvel/vcl-qt/QtWidgetSet.h>

#include <QApplication>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace qvtest {

// The application, made on first use.
inline QApplication& App() {
  static int argc = 1;
  static char name[] = "form_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    if (getenv("QT_QPA_PLATFORM") == nullptr && getenv("DISPLAY") == nullptr)
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A private runtime folder (mkdtemp: mode 0700), removed when the test program ends.
    static const struct TRuntimeFolder {
      std::string Path =
          (std::filesystem::temp_directory_path() / "qvform-runtime-XXXXXX").string();
      TRuntimeFolder() {
        if (::mkdtemp(Path.data()) == nullptr)
          Path.clear();
      }
      ~TRuntimeFolder() {
        std::error_code ignored;
        if (!Path.empty())
          std::filesystem::remove_all(Path, ignored);
      }
    } runtime;
    if (!runtime.Path.empty())
      setenv("XDG_RUNTIME_DIR", runtime.Path.c_str(), 1);
    // Settings (the form's recent databases) go to Qt's test folders, not the user's; and to
    // this program's own folder, since test programs run side by side and each expects to find
    // the databases it opened last.
    QStandardPaths::setTestModeEnabled(true);
    if (!runtime.Path.empty())
      QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                         QString::fromStdString(runtime.Path + "/config"));
    return new QApplication(argc, argv);
  }();
  return *app;
}

// A test with the Qt widget set installed.
class QtTest : public ::testing::Test {
protected:
  void SetUp() override {
    App();
    vcl::SetWidgetSet(&WidgetSet);
  }
  void TearDown() override { vcl::SetWidgetSet(nullptr); }

  vclqt::TQtWidgetSet WidgetSet;
};

// Types Text into Widget key by key (see qvform::TypeKeys).
inline void Type(QWidget* Widget, const QString& Text) {
  qvform::TypeKeys(Widget, Text);
}

// Runs Step as soon as the next modal window runs (after the event loop starts it: the modal is
// the active one by then, the wait below only covers a window shown from a posted event). Step
// plays the user and ends the window (a click, Enter, accept); one it leaves open is closed at
// once, with a failure, so that a broken step cannot hang the test.
template <class F> void WhenModal(F Step) {
  QTimer::singleShot(0, [Step] {
    QWidget* modal = QApplication::activeModalWidget();
    for (int i = 0; modal == nullptr && i < 200; ++i) {
      QTest::qWait(5);
      modal = QApplication::activeModalWidget();
    }
    Step(modal);
    if (modal == nullptr)
      return;
    QPointer<QWidget> left(modal);
    QCoreApplication::sendPostedEvents();
    if (left.isNull() || !left->isVisible())
      return;
    ADD_FAILURE() << "a modal window stayed open: " << left->metaObject()->className();
    left->close();
  });
}

} // namespace qvtest
