// The module frame's table, registration and entry points; compiled into each module, where
// the row file supplies ModuleRow and the generated pictures ModulePictures.
#include <quorvel/frame/Frame.h>

#include <quorvel/frame/Export.h>

#include <quorvel/vcl/Palette.h>

namespace frame {

const rtl::TModuleTable& ModuleTable() {
  static const rtl::TModuleTable Table{rtl::ModuleTableFormat, ModuleRow.Name,
                                       ModuleRow.Description,  ModuleVersion,
                                       ModuleVersion,          rtl::mfDesignTime | rtl::mfRunTime,
                                       ModuleRow.Requires,     ModuleRow.Units,
                                       ModulePictures(),       ModuleRow.Register};
  return Table;
}

// The module's version, readable from its file without mapping it.
QV_MODULE_NOTE(ModuleVersion);

void RegisterModule() {
  vcl::RegisterComponents(AdditionPage, {ModuleRow.Panel()});
  vcl::RegisterComponents(AdditionPage, {ModuleRow.Dialog()});
}

} // namespace frame

QV_MODULE_ENTRY_POINTS(QV_FRAME_EXPORT, frame::ModuleTable())
