// The ADO module's row of the module frame: its name and description, the modules it
// requires, every unit it uses in start order (its own unit QvlAdoSet last), the classes its
// Register puts on the palette, and the unit QvlAdoSet's visible Register, start-up and
// clean-up. The frame (quorvel/frame/Frame.h) does the rest; the picture label is in
// CMakeLists.txt.
#include <quorvel/QuorvelAdo7/QvlAdoSet.h>

#include "HostFamily.h"

#include <quorvel/Quorvel7/Qvldata.h>
#include <quorvel/Quorvel7/Unit.h>
#include <quorvel/ado/Unit.h>
#include <quorvel/db/Unit.h>
#include <quorvel/frame/Frame.h>
#include <quorvel/vcl/Palette.h>

namespace QvlAdoSet {

// Puts TQVAdoFindPanel and then TQVAdoFindDialog on the palette page "QV Addition".
QV_QUORVELADO7_EXPORT void Register() {
  frame::RegisterModule();
}
// The unit offers its family's opening of a user's database to the host while it is up.
QV_QUORVELADO7_EXPORT void Startup() {
  Qvldata::RegisterDatabaseFamily(hostfamily::AdoDatabases);
}
QV_QUORVELADO7_EXPORT void Cleanup() {
  Qvldata::UnregisterDatabaseFamily(hostfamily::AdoDatabases);
}

} // namespace QvlAdoSet

namespace {

constexpr std::string_view Requires[] = {"Quorvel7", "ado"};
constinit const rtl::TUnit OwnUnit{"QvlAdoSet", &QvlAdoSet::Startup, &QvlAdoSet::Cleanup};
const rtl::TUnit* const Units[] = {&rtl::RtlUnit, &vcl::VclUnit,           &db::DbUnit,
                                   &ado::AdoUnit, &Qvlindex::QvlindexUnit, &Qvlset::QvlsetUnit,
                                   &OwnUnit};

} // namespace

constinit const frame::TModuleRow frame::ModuleRow{"QuorvelAdo7",
                                                   "Quorvel Components (ADO)",
                                                   Requires,
                                                   Units,
                                                   &QvlAdoSet::TQVAdoFindPanel::ClassInfo,
                                                   &QvlAdoSet::TQVAdoFindDialog::ClassInfo,
                                                   &QvlAdoSet::Register};
