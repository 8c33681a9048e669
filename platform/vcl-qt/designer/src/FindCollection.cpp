// The widget box entries of the modules' components.
#include "FindCollection.h"

#include "Pictures.h"
#include "SampleData.h"

#include <quorvel/Quorvel7/Qvlset.h>
#include <quorvel/qtfind/FindDialogWidget.h>
#include <quorvel/qtfind/FindPanelWidget.h>
#include <quorvel/rtl/Module.h>

#include <QCoreApplication>
#include <QPainter>

namespace qvdesigner {

namespace {

// Builds the widget box entries that Designer shows and the widgets they create. The collection's
// constructor first loads the modules, turning a failed load into an entry without a class, then
// makes one entry for each palette class that belongs to a module. Later createWidget chooses the
// widget from those stored facts. The entries share one sample data set through plain pointers,
// while the collection owns it and releases it after the modules.
QString Text(std::string_view Value) {
  return QString::fromUtf8(Value.data(), static_cast<qsizetype>(Value.size()));
}

// The greyed picture of an entry whose module is unavailable.
QIcon UnavailableIcon() {
  QPixmap picture(24, 24);
  picture.fill(QColor(0xC0, 0xC0, 0xC0));
  QPainter painter(&picture);
  painter.setPen(QColor(0x80, 0x80, 0x80));
  // With a one-pixel pen a width of 17 from 3 puts the far edge at 20, where the diagonals end.
  painter.drawRect(3, 3, 17, 17);
  painter.drawLine(3, 3, 20, 20);
  painter.drawLine(3, 20, 20, 3);
  painter.end();
  return QIcon(picture);
}

} // namespace

TFindEntry::TFindEntry(TEntryFacts Facts, db::TDataSet* Sample, QObject* Parent)
    : QObject(Parent), Facts_(std::move(Facts)), Sample_(Sample) {}

QWidget* TFindEntry::createWidget(QWidget* Parent) {
  qtfind::TFindWidget* widget = nullptr;
  // An entry without a class takes the panel widget merely to carry the inactive face.
  if (Facts_.Panel || Facts_.Class == nullptr) {
    widget = new qtfind::TFindPanelWidget(Parent);
  } else {
    auto* dialog = new qtfind::TFindDialogWidget(Parent);
    dialog->SetPicture(Facts_.Icon.pixmap(24, 24));
    widget = dialog;
  }
  widget->ShowAtDesignTime(Sample_);
  if (Facts_.Class != nullptr)
    widget->SetComponentClass(Facts_.Class);
  else
    widget->setModule(Facts_.Module); // inactive, with the loader's reason
  return widget;
}

// The object name drops a leading T and lowers the next letter: QuorvelAdo7Unavailable gives
// quorvelAdo7Unavailable, TDBFindDialog gives dBFindDialog. The class attribute keeps the full
// name.
QString TFindEntry::domXml() const {
  QString object = Facts_.Name;
  if (object.startsWith(QLatin1Char('T')))
    object.remove(0, 1);
  object[0] = object[0].toLower();
  return QStringLiteral("<ui language=\"c++\">\n"
                        " <widget class=\"%1\" name=\"%2\">\n"
                        "  <property name=\"module\">\n"
                        "   <string>%3</string>\n"
                        "  </property>\n"
                        " </widget>\n"
                        "</ui>\n")
      .arg(Facts_.Name, object, Facts_.Module);
}

TFindCollection::TFindCollection(QObject* Parent)
    : QObject(Parent), Modules_(std::make_unique<qtfind::TFindModules>()),
      Sample_(MakeSampleData()) {
  for (const std::string& name : qtfind::AddOnModules()) {
    // Caught per module, so one failed load still lets the others give their entries.
    try {
      Modules_->Load(name);
    } catch (const rtl::Exception& error) {
      TEntryFacts facts;
      facts.Name = Text(name) + QStringLiteral("Unavailable");
      facts.Module = Text(name);
      facts.Description = Text(error.Message());
      facts.Icon = UnavailableIcon();
      Entries_.append(new TFindEntry(std::move(facts), Sample_.get(), this));
    }
  }
  // Asked after the loads, because loading a module is what registers its components on the page.
  for (rtl::TClassRef Class : qtfind::AdditionClasses()) {
    const rtl::TModule* module = rtl::FindModuleOf(Class);
    if (module == nullptr)
      continue;
    TEntryFacts facts;
    facts.Name = Text(Class->Name);
    facts.Module = Text(module->Name());
    facts.Description = Text(module->Table().Description);
    facts.Class = Class;
    facts.Panel = Class->InheritsFrom(Qvlset::TDBCustomFindPanel::ClassInfo());
    try {
      facts.Icon = QIcon(PalettePicture(Class));
    } catch (const rtl::Exception&) {
      facts.Icon = UnavailableIcon(); // a broken picture: the component is still offered
    }
    Entries_.append(new TFindEntry(std::move(facts), Sample_.get(), this));
  }
  // Qt's widgets (the panels' windows among them) go with the application; the modules and
  // the widget set go before it does.
  if (QCoreApplication* app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, [this] { Release(); });
}

TFindCollection::~TFindCollection() {
  Release();
}

// The modules go first, so that widgets drop their components while the sample bound to them still
// exists. It runs at quit and again from the destructor, where the pointers are already null and
// nothing happens.
void TFindCollection::Release() noexcept {
  Modules_.reset();
  Sample_.reset();
}

} // namespace qvdesigner
