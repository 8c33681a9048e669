// The client data set module's row of the module frame: its name and
// description, the modules it requires, every unit it uses in start order (its
// own unit QvlClientSet last), the classes its Register puts on the palette,
// and the unit QvlClientSet's visible Register, start-up and clean-up. The
// frame (quorvel/frame/Frame.h) does the rest; the picture label is in CMakeLists.txt.
#include <quorvel/QuorvelClient7/QvlClientSet.h>

#include "HostFamily.h"

#include <quorvel/Quorvel7/Qvldata.h>
#include <quorvel/Quorvel7/Unit.h>
#include <quorvel/clientdata/Unit.h>
#include <quorvel/db/Unit.h>
#include <quorvel/frame/Frame.h>
#include <quorvel/vcl/Palette.h>

namespace QvlClientSet {

// Puts TQVClientFindPanel and then TQVClientFindDialog on the palette page "QV
// Addition".
QV_QUORVELCLIENT7_EXPORT void Register() {
  frame::RegisterModule();
}
// The unit offers its family's opening of a user's database to the host while it is up.
QV_QUORVELCLIENT7_EXPORT void Startup() {
  Qvldata::RegisterDatabaseFamily(hostfamily::ClientDatabases);
}
QV_QUORVELCLIENT7_EXPORT void Cleanup() {
  Qvldata::UnregisterDatabaseFamily(hostfamily::ClientDatabases);
}

} // namespace QvlClientSet

namespace {

constexpr std::string_view Requires[] = {"Quorvel7", "clientdata"};
constinit const rtl::TUnit OwnUnit{"QvlClientSet", &QvlClientSet::Startup, &QvlClientSet::Cleanup};
const rtl::TUnit* const Units[] = {
    &rtl::RtlUnit,           &vcl::VclUnit,       &db::DbUnit, &cds::ClientDataUnit,
    &Qvlindex::QvlindexUnit, &Qvlset::QvlsetUnit, &OwnUnit};

} // namespace

constinit const frame::TModuleRow frame::ModuleRow{"QuorvelClient7",
                                                   "Quorvel Components (Client)",
                                                   Requires,
                                                   Units,
                                                   &QvlClientSet::TQVClientFindPanel::ClassInfo,
                                                   &QvlClientSet::TQVClientFindDialog::ClassInfo,
                                                   &QvlClientSet::Register};
