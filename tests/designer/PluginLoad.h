// The Designer plugin as Designer loads it: with QPluginLoader, asked for its collection.
#pragma once

#include <QPluginLoader>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>

#include <gtest/gtest.h>

namespace qvtest {

// The plugin's collection; loaded once for the test program (QPluginLoader keeps one instance
// a file). Null, with a failure naming the loader's error, when it cannot be loaded.
inline QDesignerCustomWidgetCollectionInterface* DesignerPlugin() {
  static QPluginLoader loader(QStringLiteral(QVTEST_DESIGNER_PLUGIN));
  QObject* instance = loader.instance();
  if (instance == nullptr) {
    ADD_FAILURE() << "the plugin does not load: " << loader.errorString().toStdString();
    return nullptr;
  }
  return qobject_cast<QDesignerCustomWidgetCollectionInterface*>(instance);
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
