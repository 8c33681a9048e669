// The module frame: what makes an add-on module a loadable module. One implementation,
// compiled into each of the three modules (QuorvelIB7, QuorvelAdo7, QuorvelClient7) and filled
// from the module's row, a constant TModuleRow the module's folder defines beside its unit.
// The frame answers the module's table (name, description, version 1.14.0.0, design-time and
// run-time flags, required modules, units in start order, the palette pictures, Register) and
// provides the entry points QvModuleTable, Initialize and Finalize. It reports nothing of its
// own and catches nothing: a unit's start-up failure or a registration failure travels to the
// host unchanged.
#pragma once

#include <quorvel/rtl/Class.h>
#include <quorvel/rtl/Module.h>

#include <span>
#include <string_view>

namespace frame {

// One module's values; the frame is the same for all three modules.
struct TModuleRow {
  std::string_view Name;                      // e.g. "QuorvelIB7"
  std::string_view Description;               // e.g. "Quorvel Components (InterBase)"
  std::span<const std::string_view> Requires; // "Quorvel7", then the family's data-access module
  std::span<const rtl::TUnit* const> Units;   // every unit used, in start order, own unit last
  rtl::TClassRef (*Panel)();                  // the find panel's class, registered first
  rtl::TClassRef (*Dialog)();                 // the find dialog's class, registered second
  void (*Register)();                         // the unit's Register, which calls RegisterModule
};

// The palette page all three modules register on.
inline constexpr std::string_view AdditionPage = "QV Addition";
// File and product version of every module.
inline constexpr rtl::TModuleVersion ModuleVersion{1, 14, 0, 0};

// The row of the module being built; defined once in the module's row file.
extern const TModuleRow ModuleRow;
// The module's palette pictures, compiled in from the generator's output (qv_module_pictures).
std::span<const rtl::TResource> ModulePictures() noexcept;

// The module's table, built from ModuleRow and ModulePictures on first use and constant after.
const rtl::TModuleTable& ModuleTable();

// Registers the module's components: RegisterComponents(AdditionPage, {Panel}) and then
// RegisterComponents(AdditionPage, {Dialog}). A failure of either travels on unchanged; when
// the second fails the panel stays registered.
void RegisterModule();

} // namespace frame
