// The Designer plugin when one of the modules cannot be loaded: the file the module path
// names first is no module. The widget box lists an entry for it, greyed, saying why; what it
// makes is an inactive widget saying the same; the other modules' components are all there.
#include "PluginLoad.h"
#include "QtApp.h"

#include <quorvel/qtfind/FindWidget.h>

#include <fstream>

namespace {

class PluginUnavailableTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    Folder = new qvtest::TTempFolder();
    std::ofstream(Folder->File("libQuorvelIB7.so")) << "no module\n";
    setenv("QUORVEL_MODULE_PATH", Folder->Path().c_str(), 1);
    qvtest::App();
    Plugin = qvtest::DesignerPlugin();
  }
  static void TearDownTestSuite() {
    qvtest::UnloadDesignerPlugin();
    delete Folder;
    Folder = nullptr;
  }
  static qvtest::TTempFolder* Folder;
  static QDesignerCustomWidgetCollectionInterface* Plugin;
};

qvtest::TTempFolder* PluginUnavailableTest::Folder = nullptr;
QDesignerCustomWidgetCollectionInterface* PluginUnavailableTest::Plugin = nullptr;

TEST_F(PluginUnavailableTest, TheModuleHasAGreyedEntryThatSaysWhy) {
  ASSERT_NE(Plugin, nullptr);
  QStringList names;
  for (QDesignerCustomWidgetInterface* entry : Plugin->customWidgets())
    names << entry->name();
  EXPECT_EQ(names, (QStringList{"QuorvelIB7Unavailable", "TQVAdoFindPanel", "TQVAdoFindDialog",
                                "TQVClientFindPanel", "TQVClientFindDialog"}));
  QDesignerCustomWidgetInterface* entry =
      qvtest::Entry(*Plugin, QStringLiteral("QuorvelIB7Unavailable"));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->group(), QStringLiteral("QV Addition"));
  const std::string why = entry->toolTip().toStdString();
  EXPECT_NE(why.find("module [QuorvelIB7] cannot be loaded: "), std::string::npos) << why;
  EXPECT_NE(why.find(Folder->File("libQuorvelIB7.so")), std::string::npos) << why;
  EXPECT_EQ(entry->whatsThis(), entry->toolTip());
  EXPECT_FALSE(entry->icon().isNull());

  QWidget form;
  auto* widget = qobject_cast<qtfind::TFindWidget*>(entry->createWidget(&form));
  ASSERT_NE(widget, nullptr);
  form.show();
  EXPECT_FALSE(widget->Active());
  EXPECT_EQ(widget->InactiveReason(), entry->toolTip());
}

} // namespace
