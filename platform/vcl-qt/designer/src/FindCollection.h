// The Qt Designer plugin: the components the add-on modules register on the palette page
// "QV Addition", offered in Designer's widget box group of that name. The plugin loads the
// three modules as a host does (qtfind::TFindModules) and asks the palette which components
// they registered; each becomes one entry, with the component's palette picture as its icon,
// its module's description as tooltip and "What's this", and the header
// quorvel/qtfind/QVAddition.h, which declares a Qt widget class of the component's name, for uic's
// generated code. A module that cannot be loaded becomes one entry of its own, named after the
// module with "Unavailable", greyed, whose tooltip says why; what it makes is an inactive widget
// saying the same, so that Designer goes on without the module.
//
// A component placed on a form shows its face as at run time, bound to a sample data set:
// the panel its boxes, "Find" and "Nearest"; the dialog its picture and name. Its properties
// `module` and `dataSetName` are edited in Designer's property editor and saved in the form.
//
// The modules stay loaded until the application quits (or the plugin goes, if earlier); the
// widgets made from them drop their components first.
#pragma once

#include <quorvel/db/DataSet.h>
#include <quorvel/qtfind/FindModules.h>

#include <QObject>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include <memory>

namespace qvdesigner {

// What one widget box entry offers.
struct TEntryFacts {
  QString Name;                   // the class name, as the widget box and the .ui file show it
  QString Module;                 // the module's name
  QString Description;            // the module's description, or why the module is unavailable
  QIcon Icon;                     // the palette picture (greyed when unavailable)
  rtl::TClassRef Class = nullptr; // the component's class; null when unavailable
  bool Panel = false;             // a find panel (else a find dialog)
};

// One entry of the widget box.
class TFindEntry final : public QObject, public QDesignerCustomWidgetInterface {
  Q_OBJECT
  Q_INTERFACES(QDesignerCustomWidgetInterface)
public:
  // Sample: the data set a placed panel shows; it outlives the entry's widgets.
  TFindEntry(TEntryFacts Facts, db::TDataSet* Sample, QObject* Parent);

  QString name() const override { return Facts_.Name; }
  QString group() const override { return QString::fromUtf8(qtfind::AdditionPage); }
  QString toolTip() const override { return Facts_.Description; }
  QString whatsThis() const override { return Facts_.Description; }
  QString includeFile() const override { return QStringLiteral("quorvel/qtfind/QVAddition.h"); }
  QIcon icon() const override { return Facts_.Icon; }
  bool isContainer() const override { return false; }
  QWidget* createWidget(QWidget* Parent) override;
  bool isInitialized() const override { return Initialized_; }
  void initialize(QDesignerFormEditorInterface*) override { Initialized_ = true; }
  QString domXml() const override;

private:
  TEntryFacts Facts_;
  db::TDataSet* Sample_;
  bool Initialized_ = false;
};

class TFindCollection final : public QObject, public QDesignerCustomWidgetCollectionInterface {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface")
  Q_INTERFACES(QDesignerCustomWidgetCollectionInterface)
public:
  explicit TFindCollection(QObject* Parent = nullptr);
  ~TFindCollection() override;

  QList<QDesignerCustomWidgetInterface*> customWidgets() const override { return Entries_; }

private:
  void Release() noexcept;

  std::unique_ptr<qtfind::TFindModules> Modules_; // destroyed before the sample
  std::unique_ptr<db::TDataSet> Sample_;
  QList<QDesignerCustomWidgetInterface*> Entries_; // children of this object
};

} // namespace qvdesigner
