// The find widgets' common part: the component's class, its module, the data set and the
// reason a widget is inactive.
#include <quorvel/qtfind/FindWidget.h>

#include <quorvel/qtfind/FindModules.h>

#include <quorvel/rtl/Message.h>
#include <quorvel/vcl-qt/QtWidgetSet.h>
#include <quorvel/vcl/WidgetSet.h>

#include <string>

namespace qtfind {

namespace {

// Keeps the component's class, its data set and the reason for being inactive in step for the
// widgets derived from it. setModule and SetComponentClass lead to UseClass, which drops the old
// component, has the derived class make the new one and ends in Refresh. Refresh chooses what to
// bind, binds it and calls ShowState. An rtl::Exception on this path becomes the reason shown.
// When the TFindModules that owns the class emits Unloading, the component is dropped the same
// way.
QString Text(const std::string& Value) {
  return QString::fromStdString(Value);
}

// The data-access libraries Module serves, for a message: "[ado]".
std::string FamilyText(const rtl::TModule& Module) {
  std::string names;
  for (std::string_view name : Module.Table().Requires)
    if (name != "Quorvel7")
      names += (names.empty() ? "" : ", ") + rtl::Quoted(name);
  return names;
}

} // namespace

TFindWidget::TFindWidget(rtl::TClassRef Base, QWidget* Parent) : QWidget(Parent), Base_(Base) {
  Reason_ = QStringLiteral("no module is set");
}

TFindWidget::~TFindWidget() = default;

vclqt::TQtWidgetSet* TFindWidget::QtWidgetSet() noexcept {
  // Null both when no widget set is installed and when the installed one is of another kind.
  return dynamic_cast<vclqt::TQtWidgetSet*>(vcl::WidgetSet());
}

QString TFindWidget::module() const {
  // The module that really holds the class wins over the name last asked for; that name is the
  // answer while no class is in use, as after a failed load.
  if (Class_ != nullptr)
    if (const rtl::TModule* owner = rtl::FindModuleOf(Class_))
      return Text(std::string(owner->Name()));
  return Module_;
}

void TFindWidget::setModule(const QString& Name) {
  Module_ = Name;
  if (Name.isEmpty()) {
    // An empty failure text makes Refresh fall back to its standard reason.
    UseClass(nullptr, QString());
    return;
  }
  const std::string name = Name.toStdString();
  TFindModules* modules = TFindModules::Current();
  if (modules == nullptr) {
    UseClass(nullptr, Text("module " + rtl::Quoted(name) +
                           " cannot be loaded: no qtfind::TFindModules is open"));
    return;
  }
  try {
    const rtl::TModule& loaded = modules->Load(name);
    const rtl::TClassRef Class = qtfind::ComponentClass(loaded, Base_);
    if (Class == nullptr) {
      UseClass(nullptr,
               Text("module " + rtl::Quoted(name) + " registers no " + rtl::Quoted(Base_->Name) +
                    " on the palette page " + rtl::Quoted(AdditionPage)));
      return;
    }
    UseClass(Class, QString());
  } catch (const rtl::Exception& error) {
    UseClass(nullptr, Text(error.Message()));
  }
}

void TFindWidget::SetComponentClass(rtl::TClassRef Class) {
  Module_.clear();
  UseClass(Class, QString());
}

void TFindWidget::UseClass(rtl::TClassRef Class, const QString& Failure) {
  // The same class keeps its component and binding. Null goes on regardless, so that a new failure
  // text replaces the old one.
  if (Class != nullptr && Class == Class_)
    return;
  DropComponent();
  Class_ = nullptr;
  LoadFailure_ = Failure;
  // Without this, a second class from the same TFindModules would connect twice.
  if (Modules_)
    disconnect(Modules_, nullptr, this, nullptr);
  Modules_ = nullptr;
  if (Class != nullptr && !Class->InheritsFrom(Base_)) {
    LoadFailure_ =
        Text("the class " + rtl::Quoted(Class->Name) + " is no " + rtl::Quoted(Base_->Name));
    Class = nullptr;
  }
  if (Class != nullptr) {
    try {
      MakeComponent(Class);
      // Set only once the component exists, so after a failure Refresh sees no class and binds
      // nothing.
      Class_ = Class;
    } catch (const rtl::Exception& error) {
      // MakeComponent may raise after it has stored the component, as when the panel's window
      // cannot be made, so the half-made one is cleared.
      DropComponent();
      LoadFailure_ = Text("a " + std::string(Class->Name) + " cannot be made: " + error.Message());
    }
  }
  // A module the current TFindModules loaded takes this widget's component with it.
  TFindModules* modules = TFindModules::Current();
  // Only modules loaded by the current TFindModules are watched, since those are the ones it
  // unloads.
  if (Class_ != nullptr && modules != nullptr && modules->Owns(rtl::FindModuleOf(Class_))) {
    Modules_ = modules;
    connect(modules, &TFindModules::Unloading, this, [this] { Unloading(); });
  }
  Refresh();
}

void TFindWidget::SetDataSet(db::TDataSet* DataSet) {
  DataSet_ = DataSet;
  Refresh();
}

void TFindWidget::ShowAtDesignTime(db::TDataSet* Sample) {
  Sample_ = Sample;
  Refresh();
}

void TFindWidget::Refresh() {
  db::TDataSet* bind = nullptr;
  std::string reason;
  const rtl::TModule* owner = Class_ != nullptr ? rtl::FindModuleOf(Class_) : nullptr;
  // The first case that applies wins. A design-time sample is bound without the family check and
  // even when no data set is there; a class that belongs to no module skips that check too.
  if (Class_ == nullptr)
    reason = LoadFailure_.isEmpty() ? std::string("no module is set") : LoadFailure_.toStdString();
  else if (QtWidgetSet() == nullptr)
    reason = "no Qt widget set is installed";
  else if (Sample_ != nullptr)
    bind = Sample_;
  else if (DataSet_ == nullptr)
    reason = "no data set is bound";
  else if (owner != nullptr && !ServesClass(*owner, DataSet_->ClassType()))
    reason = "module " + rtl::Quoted(owner->Name()) + " searches data sets of " +
             FamilyText(*owner) + "; the data set " + rtl::Quoted(DataSet_->Name()) + " is a " +
             rtl::Quoted(DataSet_->ClassName());
  else
    bind = DataSet_;
  Reason_ = Text(reason);
  if (Class_ != nullptr) {
    try {
      // Whenever a reason was found bind is null, which takes the component off its previous data
      // set.
      BindComponent(bind);
    } catch (const rtl::Exception& error) {
      Reason_ = Text("the data set cannot be bound: " + error.Message());
      try {
        BindComponent(nullptr);
      } catch (const rtl::Exception&) {
        // the component stays unbound; the reason above says why
      }
    }
  }
  // Comes last because the derived widgets show the reason and active state settled above.
  ShowState();
  updateGeometry();
}

void TFindWidget::Report(const std::string& Status) {
  // An empty status means the record was found. Any text other than "not found" emits nothing.
  if (Status.empty())
    emit Searched(true);
  else if (Status == "not found")
    emit Searched(false);
}

void TFindWidget::Unloading() {
  // Read before UseClass clears the class, through which the module's name is found.
  const QString name = module();
  UseClass(nullptr, QStringLiteral("module [%1] was unloaded").arg(name));
}

int BindDataSets(QWidget& Form, std::initializer_list<db::TDataSet*> DataSets) {
  QList<TFindWidget*> widgets = Form.findChildren<TFindWidget*>();
  // findChildren searches all levels below Form but leaves out Form itself.
  if (auto* self = qobject_cast<TFindWidget*>(&Form))
    widgets.prepend(self);
  int bound = 0;
  // Each widget takes the first data set whose name equals its own setting, case included, and
  // counts once; two widgets naming the same data set give 2.
  for (TFindWidget* widget : widgets)
    for (db::TDataSet* dataSet : DataSets)
      if (dataSet != nullptr && !widget->dataSetName().isEmpty() &&
          widget->dataSetName() == Text(dataSet->Name())) {
        widget->SetDataSet(dataSet);
        ++bound;
        break;
      }
  return bound;
}

} // namespace qtfind
