// The Designer plugin as Designer loads it: with QPluginLoader, asked for its collection.
#pragma once

#include <QPluginLoader>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>

#include <gtest/gtest.h>

namespace qvtest {

// The loader of the plugin file, one for the test program.
inline QPluginLoader& PluginLoader() {
  static QPluginLoader loader(QStringLiteral(QVTEST_DESIGNER_PLUGIN));
  return loader;
}

// The plugin's collection, loaded on first use (QPluginLoader keeps one instance a file). Null,
// with a failure naming the loader's error, when it cannot be loaded.
inline QDesignerCustomWidgetCollectionInterface* DesignerPlugin() {
  QObject* instance = PluginLoader().instance();
  if (instance == nullptr) {
    ADD_FAILURE() << "the plugin does not load: " << PluginLoader().errorString().toStdString();
    return nullptr;
  }
  return qobject_cast<QDesignerCustomWidgetCollectionInterface*>(instance);
}

// Unloads the plugin while the application lives, as a host that is done with it does: the
// collection goes, and the modules it loaded with it.
inline void UnloadDesignerPlugin() {
  if (PluginLoader().isLoaded()) {
    EXPECT_TRUE(PluginLoader().unload()) << PluginLoader().errorString().toStdString();
  }
}

// The entry of Collection called Name, or null.
inline QDesignerCustomWidgetInterface* Entry(QDesignerCustomWidgetCollectionInterface& Collection,
                                             const QString& Name) {
  for (QDesignerCustomWidgetInterface* entry : Collection.customWidgets())
    if (entry->name() == Name)
      return entry;
  return nullptr;
}

} // namespace qvtest
