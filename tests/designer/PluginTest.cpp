// The Designer plugin loaded as Designer loads it: the six components the modules register, in
// the group "QV Addition", each with its palette picture, its module's description and the
// header for uic, and what each makes on a form at design time.
#include "PluginLoad.h"
#include "QtApp.h"

#include <quorvel/frame/Picture.h>
#include <quorvel/qtfind/FindDialogWidget.h>
#include <quorvel/qtfind/FindPanelWidget.h>
#include <quorvel/rtl/Module.h>

#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPushButton>

#include <memory>

namespace {

// Compares what the loaded plugin offers with one table of expected components. Before each test
// the fixture makes the application and fetches the plugin's collection. The tests then walk the
// table or look an entry up by name, and make widgets on a form that lives only for that test or
// pass. The loader is a static shared by the whole program, so the plugin and its registered
// modules stay loaded between tests and go once, after the last test of the suite.
struct TComponent {
  const char* Name;        // the class, as the widget box lists it
  const char* Module;      // the module registering it
  const char* Description; // the module's
  bool Panel;
};

// The row order counts: the list test compares row i with entry i, so row 1 must be the InterBase
// dialog. The other tests look entries up by name.
constexpr TComponent Components[] = {
    {"TQVIBFindPanel", "QuorvelIB7", "Quorvel Components (InterBase)", true},
    {"TQVIBFindDialog", "QuorvelIB7", "Quorvel Components (InterBase)", false},
    {"TQVAdoFindPanel", "QuorvelAdo7", "Quorvel Components (ADO)", true},
    {"TQVAdoFindDialog", "QuorvelAdo7", "Quorvel Components (ADO)", false},
    {"TQVClientFindPanel", "QuorvelClient7", "Quorvel Components (Client)", true},
    {"TQVClientFindDialog", "QuorvelClient7", "Quorvel Components (Client)", false},
};

class PluginTest : public ::testing::Test {
protected:
  static void TearDownTestSuite() {
    qvtest::UnloadDesignerPlugin();
    // Meaningful only after the unload above, since while the plugin is loaded the icon test finds
    // this same module registered.
    EXPECT_EQ(rtl::FindModule("QuorvelAdo7"), nullptr); // the modules went with the plugin
  }
  void SetUp() override {
    qvtest::App();
    Plugin = qvtest::DesignerPlugin();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use Plugin
    // without checking it again.
    ASSERT_NE(Plugin, nullptr);
  }
  QDesignerCustomWidgetCollectionInterface* Plugin = nullptr;
};

TEST_F(PluginTest, ListsTheSixComponentsOfThePageInTheirOrder) {
  const QList<QDesignerCustomWidgetInterface*> entries = Plugin->customWidgets();
  ASSERT_EQ(entries.size(), 6);
  for (int i = 0; i < 6; ++i) {
    const TComponent& c = Components[i];
    SCOPED_TRACE(c.Name);
    QDesignerCustomWidgetInterface& entry = *entries[i];
    EXPECT_EQ(entry.name(), QString::fromLatin1(c.Name));
    EXPECT_EQ(entry.group(), QStringLiteral("QV Addition"));
    EXPECT_EQ(entry.toolTip(), QString::fromLatin1(c.Description));
    EXPECT_EQ(entry.whatsThis(), QString::fromLatin1(c.Description));
    EXPECT_EQ(entry.includeFile(), QStringLiteral("quorvel/qtfind/QVAddition.h"));
    EXPECT_FALSE(entry.isContainer());
    // For the first row this looks for <widget class="TQVIBFindPanel" with no closing bracket, so
    // further attributes may follow.
    EXPECT_TRUE(entry.domXml().contains(QStringLiteral("<widget class=\"%1\"").arg(c.Name)));
    EXPECT_TRUE(entry.domXml().contains(QStringLiteral("<string>%1</string>").arg(c.Module)));
  }
}

TEST_F(PluginTest, EachIconIsThePalettePicturePixelForPixel) {
  for (const TComponent& c : Components) {
    SCOPED_TRACE(c.Name);
    QDesignerCustomWidgetInterface* entry = qvtest::Entry(*Plugin, QString::fromLatin1(c.Name));
    ASSERT_NE(entry, nullptr);
    const rtl::TModule* module = rtl::FindModule(c.Module);
    ASSERT_NE(module, nullptr);
    // The module stores each palette bitmap under the component's class name, so c.Name serves as
    // the resource key too.
    const rtl::TResource* resource = module->FindResource(rtl::TResourceType::Bitmap, c.Name);
    ASSERT_NE(resource, nullptr);
    const frame::TPicture picture = frame::DecodeDib(resource->Data);
    const QImage icon = entry->icon().pixmap(24, 24).toImage();
    // Fatal, because the loop below reads pixels up to 23, 23 and a smaller pixmap would be read
    // outside its bounds.
    ASSERT_EQ(icon.size(), QSize(24, 24));
    int differ = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) {
        // The decoded picture holds colour indexes, turned into RGB here; alpha is not compared.
        const frame::TRgb want = frame::StandardColours[picture.At(x, y)];
        const QRgb got = icon.pixel(x, y);
        if (qRed(got) != want.R || qGreen(got) != want.G || qBlue(got) != want.B)
          ++differ;
      }
    EXPECT_EQ(differ, 0);
  }
}

TEST_F(PluginTest, EachComponentShowsItsFaceOnAForm) {
  for (const TComponent& c : Components) {
    SCOPED_TRACE(c.Name);
    QDesignerCustomWidgetInterface* entry = qvtest::Entry(*Plugin, QString::fromLatin1(c.Name));
    ASSERT_NE(entry, nullptr);
    // Made anew for each row; as the widget's parent it deletes the widget at the end of the pass.
    QWidget form;
    auto* widget = qobject_cast<qtfind::TFindWidget*>(entry->createWidget(&form));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->parent(), &form);
    EXPECT_TRUE(widget->Active()) << widget->InactiveReason().toStdString();
    EXPECT_TRUE(widget->AtDesignTime());
    EXPECT_EQ(widget->ComponentClass()->Name, c.Name);
    EXPECT_EQ(widget->property("module").toString(), QString::fromLatin1(c.Module));
    // Needed before the label check below: a child of a hidden form is never visible, so that
    // check would pass whatever the label's state.
    form.show();
    if (c.Panel) {
      EXPECT_EQ(widget->findChildren<QLineEdit*>().size(), 2); // the sample's index fields
      QStringList buttons;
      for (const QPushButton* button : widget->findChildren<QPushButton*>())
        buttons << button->text();
      EXPECT_EQ(buttons, (QStringList{QStringLiteral("Find"), QStringLiteral("Nearest")}));
      EXPECT_FALSE(widget->findChild<QLabel*>(QStringLiteral("InactiveReason"))->isVisible());
    } else {
      EXPECT_EQ(widget->size(), widget->sizeHint());
      EXPECT_GT(widget->width(), 24);
    }
  }
}

// What Designer's property editor does with the two properties, and what it saves.
TEST_F(PluginTest, ThePropertiesAreEditedAsDesignerEditsThem) {
  QWidget form;
  QWidget* made = qvtest::Entry(*Plugin, QStringLiteral("TQVAdoFindPanel"))->createWidget(&form);
  auto* widget = qobject_cast<qtfind::TFindPanelWidget*>(made);
  ASSERT_NE(widget, nullptr);
  const QMetaObject& meta = *widget->metaObject();
  for (const char* name : {"module", "dataSetName"}) {
    // An unknown name gives index -1 and an invalid property, which isValid catches.
    const QMetaProperty property = meta.property(meta.indexOfProperty(name));
    EXPECT_TRUE(property.isValid() && property.isWritable() && property.isDesignable()) << name;
  }
  // setProperty returns true only for a declared property. The same widget, made as
  // TQVAdoFindPanel, now holds a TQVClientFindPanel.
  EXPECT_TRUE(widget->setProperty("module", QStringLiteral("QuorvelClient7")));
  EXPECT_EQ(widget->Panel()->ClassName(), "TQVClientFindPanel");
  EXPECT_TRUE(widget->Active());
  EXPECT_TRUE(widget->setProperty("dataSetName", QStringLiteral("customers")));
  EXPECT_EQ(widget->dataSetName(), QStringLiteral("customers"));
  // A module name that loads nothing: an inactive face saying why, never a failure.
  EXPECT_TRUE(widget->setProperty("module", QStringLiteral("QuorvelNone7")));
  EXPECT_FALSE(widget->Active());
  EXPECT_NE(widget->InactiveReason().indexOf(QStringLiteral("[QuorvelNone7] not found")), -1);
}

} // namespace
