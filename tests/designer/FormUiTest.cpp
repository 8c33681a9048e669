// A form made in Qt Designer with a find panel and a find dialog (FindForm.ui), put through uic
// by the build: the generated code makes the components from their modules, BindDataSets binds
// them to an SQLite table by the data set name the form saved, and a name typed with QTest key
// clicks finds its record.
#include "QtApp.h"

#include "ui_FindForm.h"

#include <quorvel/qtfind/FindModules.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(FormUiTest, TheGeneratedFormFindsATypedRecord) {
  qvtest::App();
  qvtest::TTempFolder folder;
  qtfind::TFindModules modules;
  const auto connection = qvtest::MakeCustomers(folder.File("customers.sqlite"));
  const auto customers = qvtest::OpenCustomers(*connection);
  {
    QWidget form;
    Ui::FindForm ui;
    ui.setupUi(&form);
    EXPECT_EQ(ui.adoFindPanel->module(), QStringLiteral("QuorvelAdo7"));
    EXPECT_EQ(ui.adoFindPanel->dataSetName(), QStringLiteral("customers"));
    EXPECT_FALSE(ui.adoFindPanel->Active()); // nothing bound yet
    EXPECT_EQ(qtfind::BindDataSets(form, {customers.get()}), 2);
    ASSERT_TRUE(ui.adoFindPanel->Active()) << ui.adoFindPanel->InactiveReason().toStdString();
    ASSERT_TRUE(ui.adoFindDialog->Active());
    EXPECT_EQ(ui.adoFindDialog->Dialog()->ClassName(), "TQVAdoFindDialog");
    QObject::connect(ui.adoFindPanel, &qtfind::TFindWidget::Searched, ui.current, [&] {
      ui.current->setText(QString::fromStdString(customers->FieldByName("LAST_NAME").AsString()));
    });
    form.show();

    QLineEdit* box = ui.adoFindPanel->findChild<QLineEdit*>(QStringLiteral("Key0"));
    ASSERT_NE(box, nullptr);
    QSignalSpy searched(ui.adoFindPanel, &qtfind::TFindWidget::Searched);
    QTest::keyClicks(box, QStringLiteral("DUBOIS"));
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_FALSE(searched.isEmpty());
    EXPECT_TRUE(searched.last().at(0).toBool());
    EXPECT_EQ(customers->FieldByName("CITY").AsString(), "Lyon");
    EXPECT_EQ(ui.current->text(), QStringLiteral("Dubois"));
  }
}

} // namespace
