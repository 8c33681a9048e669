// The add-on modules that a Qt application's find widgets come from. A TFindModules is the
// stand of the find widgets in a program: while it lives, widgets may name their module
// ("QuorvelAdo7") instead of being given a class reference; it loads each module once, starts
// its units and calls its Register, so that the module's components are on the palette page
// "QV Addition", and it installs the Qt widget set when no widget set is installed. A module
// name is searched in the folders of QUORVEL_MODULE_PATH (colon-separated), then in the
// installed modules folder beside this library, then in this library's own folder (the build
// tree keeps the modules beside the libraries).
//
// Make one after the QApplication and let it outlive the windows holding find widgets; when it
// goes, the widgets made from its modules drop their components first (they show an inactive
// face) and the modules it loaded are finalized and unloaded in reverse order.
//
// Everything runs on the thread that drives the user interface.
#pragma once

#include <quorvel/qtfind/Export.h>

#include <quorvel/rtl/Class.h>
#include <quorvel/rtl/Exception.h>
#include <quorvel/rtl/Module.h>

#include <QObject>

#include <memory>
#include <string>
#include <vector>

namespace vclqt {
class TQtWidgetSet;
}

namespace qtfind {

// The palette page the modules register their components on.
inline constexpr const char* AdditionPage = "QV Addition";

// A module that cannot be found, loaded or started, or registers no component of the kind
// asked for. The message names the module (and the folders searched or the loader's words).
class QV_QTFIND_EXPORT EFindModuleError : public rtl::Exception {
public:
  using rtl::Exception::Exception;
  ~EFindModuleError() override;
};

// The three add-on modules, in the order the palette shows them.
QV_QTFIND_EXPORT const std::vector<std::string>& AddOnModules();

// The folders a module name is searched in, in order (none is tested for existence).
QV_QTFIND_EXPORT std::vector<std::string> ModuleFolders();

// The classes on the page AdditionPage, in their order; empty when the palette is not up.
QV_QTFIND_EXPORT std::vector<rtl::TClassRef> AdditionClasses();

// The class on the page AdditionPage that Module registered and that derives from Base, or
// null when there is none.
QV_QTFIND_EXPORT rtl::TClassRef ComponentClass(const rtl::TModule& Module, rtl::TClassRef Base);

// True when DataSetClass belongs to the family Module serves: a class of its chain is defined
// in one of the data-access libraries the module requires (those other than the base module).
// False for a null class.
QV_QTFIND_EXPORT bool ServesClass(const rtl::TModule& Module, rtl::TClassRef DataSetClass);

// The add-on modules a program's find widgets come from, each loaded, started and registered
// once while this lives.
class QV_QTFIND_EXPORT TFindModules final : public QObject {
  Q_OBJECT
public:
  // Becomes the current one (the one before comes back when this one goes); installs a Qt
  // widget set when none is installed.
  TFindModules();
  ~TFindModules() override;

  // The TFindModules made last and not yet destroyed, or null.
  static TFindModules* Current() noexcept;

  // The module called Name, loaded, started and registered: one already loaded (by this or by
  // the program) is used as it is. Raises EFindModuleError naming the module and the folders
  // searched when no folder holds it, or with the loader's or the start-up's message; nothing
  // stays loaded then.
  const rtl::TModule& Load(const std::string& Name);
  // True when Module is one this object loaded (and unloads when it goes).
  bool Owns(const rtl::TModule* Module) const noexcept;
  // The widget set installed by this object, or null when one was installed already.
  vclqt::TQtWidgetSet* OwnWidgetSet() const noexcept;

signals:
  // Sent first thing in the destructor: the widgets drop the components of its modules.
  void Unloading();

private:
  struct TState;
  std::unique_ptr<TState> State_; // the modules loaded, the widget set, the one before
};

} // namespace qtfind
