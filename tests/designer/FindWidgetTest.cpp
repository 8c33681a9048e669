// The find widgets of a Qt application of one's own: a module's panel and dialog made by name
// or by class reference, bound and rebound to data sets, searching as the user types, telling
// the application where each search went, and an inactive face for what they cannot serve.
#include "QtApp.h"

#include <quorvel/qtfind/FindDialogWidget.h>
#include <quorvel/qtfind/FindModules.h>
#include <quorvel/qtfind/FindPanelWidget.h>

#include <quorvel/clientdata/ClientDataSet.h>

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using qtfind::TFindDialogWidget;
using qtfind::TFindPanelWidget;
using qtfind::TFindWidget;

// Drives the find widgets with simulated keys and clicks, then checks three things against each
// other: the data set's current record, the Searched signal and the inactive reason. A widget
// needs both a component, from a module name or a class reference, and a data set of the family
// that component serves; until then it stays inactive and says why. Fixture tests share one
// customer table, and its current record is how they see where a search went. Two tests stand
// outside the fixture because they need no TFindModules alive, or one that dies before the widget.
class FindWidgetTest : public ::testing::Test {
protected:
  void SetUp() override { qvtest::App(); }

  // The boxes are found by object name, Key0 for the first, anywhere below the widget. Look a box
  // up again after the data set or index changes, since the boxes follow those.
  QLineEdit* Box(TFindPanelWidget& Widget, int Index) {
    return Widget.findChild<QLineEdit*>(QStringLiteral("Key%1").arg(Index));
  }
  // Answers null when the widget has no button of that name, which the inactive cases allow for.
  QPushButton* Button(QWidget& Widget, const char* Name) {
    return Widget.findChild<QPushButton*>(QString::fromLatin1(Name));
  }
  // Reads the data set itself and not the widget, so a test sees the record a search really made
  // current.
  std::string Current(const char* Field = "LAST_NAME") {
    return Customers->FieldByName(Field).AsString();
  }

  // Declared first and so destroyed last: the database file lies in this folder, and the
  // connection must be gone before it.
  qvtest::TTempFolder Folder;
  qtfind::TFindModules Modules; // before the data sets: widgets go first
  std::unique_ptr<ado::TADOConnection> Connection =
      qvtest::MakeCustomers(Folder.File("customers.sqlite"));
  // Opened on Connection, so it is declared after it and destroyed before it.
  std::unique_ptr<ado::TADOTable> Customers = qvtest::OpenCustomers(*Connection);
};

TEST_F(FindWidgetTest, PanelByModuleNameSearchesAsTheUserTypesAndSaysWhereItWent) {
  TFindPanelWidget widget;
  widget.setModule(QStringLiteral("QuorvelAdo7"));
  widget.SetDataSet(Customers.get());
  widget.show();
  ASSERT_TRUE(widget.Active()) << widget.InactiveReason().toStdString();
  EXPECT_EQ(widget.module(), QStringLiteral("QuorvelAdo7"));
  EXPECT_EQ(widget.Panel()->ClassName(), "TQVAdoFindPanel");
  QSignalSpy searched(&widget, &TFindWidget::Searched);

  QLineEdit* box = Box(widget, 0);
  ASSERT_NE(box, nullptr);
  // The typed text is lower case and the record found is Rossi, so this search ignores case.
  QTest::keyClicks(box, QStringLiteral("ro"));
  EXPECT_EQ(Current(), "Rossi");
  ASSERT_EQ(searched.count(), 2); // one nearest search a key
  EXPECT_TRUE(searched.last().at(0).toBool());

  // An exact search for no such record: the data set stays, and the application hears it.
  box->clear();
  QTest::keyClicks(box, QStringLiteral("Nobody"));
  // Taken after the typing, because those keys search too and may already have moved the record;
  // only the Return key's search is under test.
  const std::string before = Current();
  // Drops the signals the typing raised, so that the count below is that of the Return key alone.
  searched.clear();
  QTest::keyClick(box, Qt::Key_Return);
  ASSERT_EQ(searched.count(), 1);
  EXPECT_FALSE(searched.last().at(0).toBool());
  EXPECT_EQ(Current(), before);

  box->clear();
  QTest::keyClicks(box, QStringLiteral("NOWAK"));
  searched.clear();
  QTest::mouseClick(Button(widget, "Find"), Qt::LeftButton);
  ASSERT_EQ(searched.count(), 1);
  EXPECT_TRUE(searched.last().at(0).toBool());
  EXPECT_EQ(Current("CITY"), "Kraków");
}

TEST_F(FindWidgetTest, PanelByClassReferenceIsReboundToAnotherDataSet) {
  // The base class passed second picks which of the module's components is meant, here its panel;
  // the dialog's base class picks the dialog.
  const rtl::TClassRef panelClass = qtfind::ComponentClass(Modules.Load("QuorvelClient7"),
                                                           Qvlset::TDBCustomFindPanel::ClassInfo());
  ASSERT_NE(panelClass, nullptr);
  cds::TClientDataSet towns(nullptr);
  towns.FieldDefs().Add("TOWN", db::TFieldType::ftString, 20);
  towns.FieldDefs().Add("ZIP", db::TFieldType::ftString, 8);
  towns.CreateDataSet();
  towns.AddIndex("BY_ZIP", "ZIP", {}, {}, "");
  // The active index decides what the boxes ask for: with BY_ZIP the first box takes a ZIP,
  // although TOWN is the first field.
  towns.SetIndexName("BY_ZIP");
  for (const char* zip : {"1000", "2000", "3000"}) {
    towns.Append();
    towns.FieldByName("TOWN").SetValue(rtl::Variant(std::string("town ") + zip));
    towns.FieldByName("ZIP").SetValue(rtl::Variant(std::string(zip)));
    towns.Post();
  }
  // Has no records, so binding to it shows that the panel needs only fields and an index to be
  // active.
  cds::TClientDataSet people(nullptr);
  people.FieldDefs().Add("NAME", db::TFieldType::ftString, 20);
  people.CreateDataSet();
  people.AddIndex("BY_NAME", "NAME", {}, {}, "");
  people.SetIndexName("BY_NAME");

  // Declared after both data sets, so it is destroyed while they still exist.
  TFindPanelWidget widget(panelClass);
  widget.SetDataSet(&towns);
  widget.show();
  ASSERT_TRUE(widget.Active()) << widget.InactiveReason().toStdString();
  // No ZIP equals "2"; in index order "1000" lies below it and "2000" is the first not below, so
  // that record becomes current.
  QTest::keyClicks(Box(widget, 0), QStringLiteral("2"));
  EXPECT_EQ(towns.FieldByName("TOWN").AsString(), "town 2000");

  widget.SetDataSet(&people);
  ASSERT_TRUE(widget.Active());
  const QLabel* label = nullptr;
  for (const QLabel* each : widget.PanelWindow()->findChildren<QLabel*>())
    if (each->text() == QStringLiteral("NAME"))
      label = each;
  EXPECT_NE(label, nullptr) << "the boxes are not made for the new data set";
  // Rebinding leaves the former data set on the record the last search found.
  EXPECT_EQ(towns.FieldByName("TOWN").AsString(), "town 2000");
}

TEST_F(FindWidgetTest, PanelFollowsTheIndexAndGrowsWithItsWindow) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  // The window owns this widget as its Qt parent and deletes it, hence the plain new without a
  // delete.
  auto& widget = *new TFindPanelWidget(&window);
  widget.setModule(QStringLiteral("QuorvelAdo7"));
  widget.SetDataSet(Customers.get());
  layout->addWidget(&widget);
  layout->addStretch();
  window.resize(900, 300);
  window.show();
  const QSize face = widget.PanelWindow()->size();
  EXPECT_EQ(widget.minimumSizeHint().height(), face.height());
  // The window is 900 wide, and 800 leaves room for the layout's margins.
  EXPECT_GE(widget.width(), 800); // the widget takes the window's width
  EXPECT_EQ(widget.PanelWindow()->pos(), QPoint(0, 0));

  Customers->SetIndexName("BY_CITY");
  // Tells the widget that the index has changed, so that its boxes are those of BY_CITY before the
  // labels are read.
  widget.LayoutChanged();
  QStringList labels;
  for (const QLabel* each : widget.PanelWindow()->findChildren<QLabel*>())
    labels << each->text();
  EXPECT_TRUE(labels.contains(QStringLiteral("CITY"))) << labels.join(',').toStdString();
  // Matched against CITY now, while Current still answers the last name of the record found.
  QTest::keyClicks(Box(widget, 0), QStringLiteral("Ly"));
  EXPECT_EQ(Current(), "Dubois");
}

// Every case leaves the widget inactive with its reason, raises nothing, and searches nothing.
TEST_F(FindWidgetTest, WhatThePanelCannotServeShowsAnInactiveFace) {
  cds::TClientDataSet other(nullptr);
  other.SetName("other");
  // The same field name as in the customer table, so the refusal comes from the data set's class
  // and not from a lacking field.
  other.FieldDefs().Add("LAST_NAME", db::TFieldType::ftString, 20);
  other.CreateDataSet();
  struct TCase {
    const char* What;
    // Brings a fresh widget into the state under test; what it leaves out matters as much as what
    // it sets.
    std::function<void(TFindPanelWidget&)> Make;
    const char* Reason; // a part of the reason shown
  };
  const TCase cases[] = {
      {"no data set", [](TFindPanelWidget& w) { w.setModule(QStringLiteral("QuorvelAdo7")); },
       "no data set is bound"},
      {"a data set of another family",
       [&](TFindPanelWidget& w) {
         w.setModule(QStringLiteral("QuorvelAdo7"));
         w.SetDataSet(&other);
       },
       "the data set [other] is a [TClientDataSet]"},
      {"no module", [&](TFindPanelWidget& w) { w.SetDataSet(Customers.get()); },
       "no module is set"},
      {"an unknown module",
       [&](TFindPanelWidget& w) {
         w.setModule(QStringLiteral("QuorvelNone7"));
         w.SetDataSet(Customers.get());
       },
       "module [QuorvelNone7] not found in ["},
      {"a dialog's class",
       [&](TFindPanelWidget& w) {
         w.SetComponentClass(qtfind::ComponentClass(Modules.Load("QuorvelAdo7"),
                                                    Qvlset::TDBFindDialog::ClassInfo()));
         w.SetDataSet(Customers.get());
       },
       "the class [TQVAdoFindDialog] is no [TDBCustomFindPanel]"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TFindPanelWidget widget;
    QSignalSpy searched(&widget, &TFindWidget::Searched);
    // A wrong setup must end in a reason to show, not in an exception that would escape into the
    // application.
    ASSERT_NO_THROW(c.Make(widget));
    // Needed for the visibility check below: a child of a hidden widget never counts as visible.
    widget.show();
    EXPECT_FALSE(widget.Active());
    EXPECT_NE(widget.InactiveReason().toStdString().find(c.Reason), std::string::npos)
        << widget.InactiveReason().toStdString();
    const QLabel* reason = widget.findChild<QLabel*>(QStringLiteral("InactiveReason"));
    ASSERT_NE(reason, nullptr);
    EXPECT_TRUE(reason->isVisible());
    EXPECT_EQ(reason->text(), widget.InactiveReason());
    // An inactive face may have no Find button at all; if there is one, it must be disabled and a
    // click on it must search nothing.
    if (QPushButton* find = Button(widget, "Find")) {
      EXPECT_FALSE(find->isEnabled());
      QTest::mouseClick(find, Qt::LeftButton);
    }
    EXPECT_EQ(searched.count(), 0);
  }
  // A widget made inactive comes to life once it gets what it lacked.
  TFindPanelWidget widget;
  widget.setModule(QStringLiteral("QuorvelAdo7"));
  widget.SetDataSet(&other);
  // Replaces a data set of the wrong family by a fitting one; the module is not set again.
  widget.SetDataSet(Customers.get());
  EXPECT_TRUE(widget.Active()) << widget.InactiveReason().toStdString();
}

TEST(FindWidgetWithoutModules, ByNameNeedsATFindModules) {
  // Qt needs its application object before the first widget, and without the fixture no SetUp
  // makes it.
  qvtest::App();
  TFindPanelWidget widget;
  widget.setModule(QStringLiteral("QuorvelAdo7"));
  EXPECT_FALSE(widget.Active());
  // No data set is bound either, yet the module's failure is the reason given.
  EXPECT_EQ(widget.InactiveReason().toStdString(),
            "module [QuorvelAdo7] cannot be loaded: no qtfind::TFindModules is open");
}

TEST(FindWidgetWithoutModules, AWidgetOutlivingItsModulesDropsItsComponent) {
  qvtest::App();
  TFindPanelWidget widget;
  {
    qtfind::TFindModules modules;
    widget.setModule(QStringLiteral("QuorvelClient7"));
    // The component is made as soon as the module is known, even with no data set bound.
    ASSERT_NE(widget.Panel(), nullptr);
  }
  // The modules went at the end of the inner block while the widget lives on, so it must have let
  // go of a component whose code is unloaded.
  EXPECT_EQ(widget.Panel(), nullptr);
  EXPECT_FALSE(widget.Active());
  EXPECT_EQ(widget.InactiveReason().toStdString(), "module [QuorvelClient7] was unloaded");
  EXPECT_EQ(rtl::FindModule("QuorvelClient7"), nullptr);
}

TEST_F(FindWidgetTest, DialogOpensOverItsWindowAndFindsWhatIsTyped) {
  QMainWindow window;
  // Declared after the window, so it is destroyed first; otherwise the parent would try to delete
  // an object on the stack.
  TFindDialogWidget dialog(&window);
  dialog.setModule(QStringLiteral("QuorvelAdo7"));
  dialog.SetDataSet(Customers.get());
  window.show();
  ASSERT_TRUE(dialog.Active()) << dialog.InactiveReason().toStdString();
  EXPECT_EQ(dialog.size(), QSize(0, 0)); // no room on the form at run time
  QSignalSpy searched(&dialog, &TFindWidget::Searched);
  QWidget* parent = nullptr;
  // Runs inside the dialog's own event loop, once it is shown.
  QTimer::singleShot(0, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    // Kept in an outer variable because the modal window may be gone once Execute has returned.
    parent = modal->parentWidget();
    QLineEdit* box = modal->findChild<QLineEdit*>(QStringLiteral("Key0"));
    ASSERT_NE(box, nullptr);
    QTest::keyClicks(box, QStringLiteral("jensen"));
    QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("OK")), Qt::LeftButton);
  });
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(parent, &window);
  EXPECT_EQ(Current(), "Jensen");
  // Six letters were typed but one search is reported, so the dialog searches on OK and not with
  // each key as the panel does.
  ASSERT_EQ(searched.count(), 1);
  EXPECT_TRUE(searched.last().at(0).toBool());
}

TEST_F(FindWidgetTest, AnInactiveDialogOpensNothing) {
  TFindDialogWidget dialog;
  dialog.setModule(QStringLiteral("QuorvelAdo7"));
  EXPECT_FALSE(dialog.Active());
  EXPECT_EQ(dialog.InactiveReason(), QStringLiteral("no data set is bound"));
  // No timer is queued here to close a dialog, so one that did open would block the test.
  EXPECT_FALSE(dialog.Execute()); // returns at once: no modal loop runs
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
