// Each data-access family's opening of a user's database and making of its sample customers,
// as the family's module registers it for a host (Qvldata::RegisterDatabaseFamily). Each lives
// in a library of its own that links only its family, and only the family's module links it.
#pragma once

#include <quorvel/Quorvel7/Qvldata.h>

namespace hostfamily {

// A Firebird database on the embedded engine or on a server ("interbase").
extern const Qvldata::TDatabaseFamily InterBaseDatabases;
// An SQLite file, or any ADO connection string, on a server cursor ("ado").
extern const Qvldata::TDatabaseFamily AdoDatabases;
// A client data set file holding one table ("clientdata").
extern const Qvldata::TDatabaseFamily ClientDatabases;

} // namespace hostfamily
