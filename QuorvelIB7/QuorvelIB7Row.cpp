// The InterBase module's row of the module frame: its name and description, the modules it
// requires, every unit it uses in start order (its own unit QvlIBSet last), the classes its
// Register puts on the palette, and the unit QvlIBSet's visible Register, start-up and
// clean-up. The frame (quorvel/frame/Frame.h) does the rest; the picture label is in
// CMakeLists.txt.
#include <quorvel/QuorvelIB7/QvlIBSet.h>

#include "HostFamily.h"

#include <quorvel/Quorvel7/Qvldata.h>
#include <quorvel/Quorvel7/Unit.h>
#include <quorvel/db/Unit.h>
#include <quorvel/frame/Frame.h>
#include <quorvel/interbase/Unit.h>
#include <quorvel/vcl/Palette.h>

namespace QvlIBSet {

// Puts TQVIBFindPanel and then TQVIBFindDialog on the palette page "QV Addition".
QV_QUORVELIB7_EXPORT void Register() {
  frame::RegisterModule();
}
// The unit offers its family's opening of a user's database to the host while it is up.
QV_QUORVELIB7_EXPORT void Startup() {
  Qvldata::RegisterDatabaseFamily(hostfamily::InterBaseDatabases);
}
QV_QUORVELIB7_EXPORT void Cleanup() {
  Qvldata::UnregisterDatabaseFamily(hostfamily::InterBaseDatabases);
}

} // namespace QvlIBSet

namespace {

constexpr std::string_view Requires[] = {"Quorvel7", "interbase"};
constinit const rtl::TUnit OwnUnit{"QvlIBSet", &QvlIBSet::Startup, &QvlIBSet::Cleanup};
const rtl::TUnit* const Units[] = {&rtl::RtlUnit, &vcl::VclUnit,           &db::DbUnit,
                                   &ib::IBUnit,   &Qvlindex::QvlindexUnit, &Qvlset::QvlsetUnit,
                                   &OwnUnit};

} // namespace

constinit const frame::TModuleRow frame::ModuleRow{"QuorvelIB7",
                                                   "Quorvel Components (InterBase)",
                                                   Requires,
                                                   Units,
                                                   &QvlIBSet::TQVIBFindPanel::ClassInfo,
                                                   &QvlIBSet::TQVIBFindDialog::ClassInfo,
                                                   &QvlIBSet::Register};
