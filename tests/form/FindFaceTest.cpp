// The find panel's face on Qt widgets, as an end user meets it: typing into the boxes moves the
// record as the user types, Enter searches exactly and says "not found" with the record kept,
// letters in an integer box show the field's message, a change of index rebuilds the boxes, and
// the find dialog's OK searches while Cancel does not. The base module's own panel and dialog on
// a client data set in memory; the modules' faces are tried in the form tests.
#include "QtFixture.h"

#include <quorvel/Quorvel7/QvlFace.h>
#include <quorvel/Quorvel7/Qvlset.h>
#include <quorvel/clientdata/ClientDataSet.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using qvtest::QtTest;

// Customers in a client data set ordered by BY_NAME (LAST_NAME;FIRST_NAME), with a second index
// BY_ID on the integer ID.
class FindFaceTest : public QtTest {
protected:
  void SetUp() override {
    QtTest::SetUp();
    Data.FieldDefs().Add("ID", db::TFieldType::ftInteger, 0, true);
    Data.FieldDefs().Add("LAST_NAME", db::TFieldType::ftString, 30);
    Data.FieldDefs().Add("FIRST_NAME", db::TFieldType::ftString, 20);
    Data.CreateDataSet();
    const char* const names[][2] = {{"Bauer", "Jonas"}, {"Dubois", "Claire"}, {"Müller", "Karl"},
                                    {"Nowak", "Piotr"}, {"Rossi", "Giulia"},  {"Müller", "Jörg"}};
    int32_t id = 1;
    for (const auto& n : names) {
      Data.Append();
      Data.FieldByName("ID").SetValue(rtl::Variant(id++));
      Data.FieldByName("LAST_NAME").SetValue(rtl::Variant(n[0]));
      Data.FieldByName("FIRST_NAME").SetValue(rtl::Variant(n[1]));
      Data.Post();
    }
    Data.AddIndex("BY_NAME", "LAST_NAME;FIRST_NAME");
    Data.AddIndex("BY_ID", "ID");
    Data.SetIndexName("BY_NAME");
    Data.First();
  }

  // The panel's window, shown.
  QWidget& Show(Qvlset::TDBCustomFindPanel& Panel) {
    Panel.SetDataSet(&Data);
    QWidget* widget = WidgetSet.Widget(Panel.Handle());
    widget->show();
    return *widget;
  }
  static QLineEdit& Box(QWidget& Panel, int Index) {
    auto* box = Panel.findChild<QLineEdit*>("Key" + QString::number(Index));
    EXPECT_NE(box, nullptr) << "no box " << Index;
    return *box;
  }
  static QString Status(QWidget& Panel) { return Panel.findChild<QLabel*>("Status")->text(); }
  std::string Last() { return Data.FieldByName("LAST_NAME").AsString(); }
  std::string First() { return Data.FieldByName("FIRST_NAME").AsString(); }

  cds::TClientDataSet Data{nullptr};
};

TEST_F(FindFaceTest, OneLabelledBoxPerIndexFieldAndTheTwoButtons) {
  Qvlset::TDBFindPanel panel(nullptr);
  QWidget& widget = Show(panel);
  const auto labels = widget.findChildren<QLabel*>();
  QStringList texts;
  for (const QLabel* label : labels)
    texts << label->text();
  EXPECT_TRUE(texts.contains("LAST_NAME") && texts.contains("FIRST_NAME"))
      << texts.join(",").toStdString();
  EXPECT_EQ(widget.findChildren<QLineEdit*>().size(), 2);
  EXPECT_GT(Box(widget, 0).width(), Box(widget, 1).width()) << "30 characters against 20";
  ASSERT_NE(widget.findChild<QPushButton*>("Find"), nullptr);
  EXPECT_EQ(widget.findChild<QPushButton*>("Find")->text(), "Find");
  EXPECT_EQ(widget.findChild<QPushButton*>("Nearest")->text(), "Nearest");
}

TEST_F(FindFaceTest, TypingGoesToTheNearestRecordAsTheUserTypes) {
  Qvlset::TDBFindPanel panel(nullptr);
  QWidget& widget = Show(panel);
  struct Step {
    int Box;
    const char* Typed; // UTF-8; '\b' is Backspace
    const char* Last;
    const char* First;
  };
  const Step steps[] = {
      {0, "N", "Nowak", "Piotr"},
      {0, "o", "Nowak", "Piotr"},               // "No"
      {0, "\b\bM", "Müller", "Jörg"},           // back to "M": the first Müller
      {0, "üller", "Müller", "Jörg"},           // "Müller"
      {1, "K", "Müller", "Karl"},               // "Müller" and "K"
      {0, "\b\b\b\b\b\bZz", "Rossi", "Giulia"}, // nothing from "Zz" on: the last record
  };
  for (const Step& s : steps) {
    qvtest::Type(&Box(widget, s.Box), QString::fromUtf8(s.Typed));
    EXPECT_EQ(Last(), s.Last) << "after typing " << s.Typed;
    EXPECT_EQ(First(), s.First) << "after typing " << s.Typed;
  }
  EXPECT_EQ(panel.KeyText(0), "Zz");
  EXPECT_EQ(Status(widget), "");
}

TEST_F(FindFaceTest, EnterSearchesExactlyAndAnAbsentKeyKeepsTheRecord) {
  Qvlset::TDBFindPanel panel(nullptr);
  QWidget& widget = Show(panel);
  QTest::keyClicks(&Box(widget, 0), "Dubois");
  QTest::keyClick(&Box(widget, 0), Qt::Key_Return);
  EXPECT_EQ(Last(), "Dubois");
  EXPECT_EQ(Status(widget), "");

  QTest::keyClicks(&Box(widget, 1), "Nobody");
  QTest::keyClick(&Box(widget, 1), Qt::Key_Return);
  EXPECT_EQ(Status(widget), "not found");
  // The live search went to the nearest record after Dubois; Enter found none and left it.
  const std::string kept = Last();
  QTest::keyClick(&Box(widget, 1), Qt::Key_Return);
  EXPECT_EQ(Last(), kept);
  EXPECT_EQ(Status(widget), "not found");

  QTest::mouseClick(widget.findChild<QPushButton*>("Find"), Qt::LeftButton);
  EXPECT_EQ(Status(widget), "not found") << "the Find button searches as Enter does";
}

TEST_F(FindFaceTest, LettersInAnIntegerBoxShowTheFieldsMessageAndKeepTheRecord) {
  Qvlset::TDBFindPanel panel(nullptr);
  QWidget& widget = Show(panel);
  Data.SetIndexName("BY_ID");
  panel.LayoutChanged();
  Data.First();
  Data.Next();
  QTest::keyClicks(&Box(widget, 0), "x");
  EXPECT_EQ(Data.FieldByName("ID").AsInteger(), 2) << "nothing is searched for x";
  EXPECT_TRUE(Status(widget).contains("ID")) << Status(widget).toStdString();
  EXPECT_TRUE(Status(widget).contains("x")) << Status(widget).toStdString();
  QTest::keyClick(&Box(widget, 0), Qt::Key_Return);
  EXPECT_EQ(Data.FieldByName("ID").AsInteger(), 2) << "nor by Enter";
  EXPECT_NE(Status(widget), "not found") << "the field's message stays";
  QTest::keyClick(&Box(widget, 0), Qt::Key_Backspace);
  EXPECT_EQ(Status(widget), "");
  QTest::keyClicks(&Box(widget, 0), "4");
  EXPECT_EQ(Data.FieldByName("ID").AsInteger(), 4);
}

TEST_F(FindFaceTest, AChangeOfIndexRebuildsTheBoxes) {
  Qvlset::TDBFindPanel panel(nullptr);
  QWidget& widget = Show(panel);
  QTest::keyClicks(&Box(widget, 0), "Ro");
  const int wide = widget.width();
  Data.SetIndexName("BY_ID");
  panel.LayoutChanged();
  ASSERT_EQ(widget.findChildren<QLineEdit*>().size(), 1);
  EXPECT_EQ(Box(widget, 0).text(), "") << "the new box starts empty";
  EXPECT_NE(widget.findChild<QLabel*>(), nullptr);
  EXPECT_LT(widget.width(), wide + 1);
  QTest::keyClicks(&Box(widget, 0), "3");
  EXPECT_EQ(Data.FieldByName("ID").AsInteger(), 3);

  Data.SetIndexName("BY_NAME");
  panel.LayoutChanged();
  EXPECT_EQ(widget.findChildren<QLineEdit*>().size(), 2);
}

// The dialog, run modally; Step plays the user inside it.
template <class F> bool RunDialog(Qvlset::TDBFindDialog& Dialog, F Step) {
  qvtest::WhenModal([Step](QWidget* Modal) {
    ASSERT_NE(Modal, nullptr) << "no modal dialog";
    Step(*Modal);
  });
  return Dialog.Execute();
}

TEST_F(FindFaceTest, TheDialogsOkSearchesAndCancelDoesNot) {
  Qvlset::TDBFindDialog dialog(nullptr);
  dialog.SetDataSet(&Data);
  Data.First();
  EXPECT_FALSE(RunDialog(dialog, [](QWidget& Modal) {
    QTest::keyClicks(Modal.findChild<QLineEdit*>("Key0"), "Rossi");
    QTest::mouseClick(Modal.findChild<QPushButton*>("Cancel"), Qt::LeftButton);
  }));
  EXPECT_EQ(Last(), "Bauer") << "Cancel searches nothing, and typing in the dialog neither";

  EXPECT_TRUE(RunDialog(dialog, [](QWidget& Modal) {
    QLineEdit* box = Modal.findChild<QLineEdit*>("Key0");
    box->clear();
    QTest::keyClicks(box, "Rossi");
    QTest::mouseClick(Modal.findChild<QPushButton*>("OK"), Qt::LeftButton);
  }));
  EXPECT_EQ(Last(), "Rossi");

  // OK on an absent key: the dialog stays and says so; Escape then closes it.
  bool stayed = false;
  EXPECT_FALSE(RunDialog(dialog, [&stayed](QWidget& Modal) {
    QLineEdit* box = Modal.findChild<QLineEdit*>("Key0");
    box->clear();
    QTest::keyClicks(box, "Nobody");
    QTest::keyClick(box, Qt::Key_Return);
    stayed = Modal.isVisible() && Modal.findChild<QLabel*>("Status")->text() == "not found";
    QTest::keyClick(&Modal, Qt::Key_Escape);
  }));
  EXPECT_TRUE(stayed);
  EXPECT_EQ(Last(), "Rossi");
}

} // namespace
