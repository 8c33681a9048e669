// What the find panel widget and the find dialog widget share: a Qt widget that holds one
// component of an add-on module (its find panel or its find dialog) for a data set that the
// application owns. The component is made from its class: by class reference (one the module
// put on the palette page "QV Addition", as a host finds it) or by the module's name, through
// the current TFindModules. It is bound, and rebound, to any db::TDataSet; the module's own
// searches run on it, and Searched tells the application where they went.
//
// The widget is active when it holds a component bound to a data set of the module's family,
// and a Qt widget set is installed. Otherwise it shows an inactive face with the reason (no
// module, a module that cannot be loaded, no data set, a data set of another family, no widget
// set) and raises nothing: the reason is InactiveReason(), and no search runs.
//
// The properties `module` and `dataSetName` are those Qt Designer edits and saves in a .ui
// file (their setters carry the names uic writes); BindDataSets binds a form's widgets to the
// application's data sets by those names.
//
// Everything runs on the thread that drives the user interface. The data set must outlive its
// binding (SetDataSet(nullptr) or the widget's end).
#pragma once

#include <quorvel/qtfind/Export.h>

#include <quorvel/db/DataSet.h>
#include <quorvel/rtl/Class.h>

#include <QPointer>
#include <QWidget>

#include <initializer_list>
#include <string>

class QLabel;

namespace vclqt {
class TQtWidgetSet;
}

namespace qtfind {

class TFindModules;

// A Qt widget holding one find component of an add-on module, bound to a data set of the
// application's.
class QV_QTFIND_EXPORT TFindWidget : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString module READ module WRITE setModule)
  Q_PROPERTY(QString dataSetName READ dataSetName WRITE setDataSetName)
public:
  ~TFindWidget() override;

  // The name of the module the component comes from; empty when there is none.
  QString module() const;
  // Makes the component from the module called Name (loaded through TFindModules::Current()),
  // keeping the data set. An empty Name drops the component. A module that cannot be loaded or
  // registers no component of this widget's kind leaves the widget inactive with the reason.
  void setModule(const QString& Name);
  // The object name of the data set BindDataSets binds this widget to.
  QString dataSetName() const { return DataSetName_; }
  void setDataSetName(const QString& Name) { DataSetName_ = Name; }

  // The component's class: Class (which must derive from this widget's kind, else the widget is
  // inactive with the reason); null drops the component. The data set stays bound.
  void SetComponentClass(rtl::TClassRef Class);
  rtl::TClassRef ComponentClass() const noexcept { return Class_; }
  // Binds the component to DataSet (null: none). A data set of another family than the
  // module's is not given to the component: the widget is inactive with the reason.
  void SetDataSet(db::TDataSet* DataSet);
  db::TDataSet* DataSet() const noexcept { return DataSet_; }

  // True when the widget searches (see above); the reason it does not, else empty.
  bool Active() const noexcept { return Reason_.isEmpty(); }
  const QString& InactiveReason() const noexcept { return Reason_; }

  // Shows the component's face as a form designer shows it: bound to Sample (a data set of
  // any family, for the boxes' look), never searching. Sample must outlive the widget.
  void ShowAtDesignTime(db::TDataSet* Sample);
  bool AtDesignTime() const noexcept { return Sample_ != nullptr; }

signals:
  // A search the user ran moved the data set to the record sought (Found) or found none
  // (the data set stays where it was).
  void Searched(bool Found);
  // A search failed for another reason than a key that does not convert (the database broke):
  // its message, also shown on the face.
  void Failed(const QString& Message);

protected:
  // Base: the class every component of this widget derives from.
  explicit TFindWidget(rtl::TClassRef Base, QWidget* Parent);

  // Makes the component of Class (derived from the base) and its face; raises what making it
  // raises.
  virtual void MakeComponent(rtl::TClassRef Class) = 0;
  // Destroys the component; does nothing when there is none. Must not raise.
  virtual void DropComponent() noexcept = 0;
  // Gives the component DataSet (null: none) and brings its face in step.
  virtual void BindComponent(db::TDataSet* DataSet) = 0;
  // Shows Active() and InactiveReason() on the face.
  virtual void ShowState() = 0;

  // Sends Searched for the face's status after one of its searches: empty (found) or
  // "not found"; a failure's message (shown instead) sends nothing here.
  void Report(const std::string& Status);
  // The installed widget set when it is Qt's, else null.
  static vclqt::TQtWidgetSet* QtWidgetSet() noexcept;

private:
  // Makes the component of Class, or records in LoadFailure_ why there is none (Failure, when
  // Class is null and Failure is not empty).
  void UseClass(rtl::TClassRef Class, const QString& Failure);
  // Rebinds the component and shows the state after a change of class, data set or design time.
  void Refresh();
  void Unloading();

  rtl::TClassRef Base_;
  rtl::TClassRef Class_ = nullptr;  // the component's class, null when none
  db::TDataSet* DataSet_ = nullptr; // bound by the application; not owned
  db::TDataSet* Sample_ = nullptr;  // shown at design time; not owned
  QString Module_;                  // the module named, when set by name
  QString DataSetName_;             // for BindDataSets
  QString Reason_;                  // why the widget is inactive; empty when active
  QString LoadFailure_;             // why the module named cannot give a component
  QPointer<TFindModules> Modules_;  // whose Unloading drops the component
};

// Binds every find widget inside Form (Form itself included) whose dataSetName equals the
// Name() of one of DataSets to that data set; widgets whose name matches none stay as they
// are. Answers how many widgets were bound.
QV_QTFIND_EXPORT int BindDataSets(QWidget& Form, std::initializer_list<db::TDataSet*> DataSets);

} // namespace qtfind
