// What the embedded engine needs from the process before it opens a local database file, and
// how a database name tells a local file from a database on a server.
//
// As installed, the engine keeps its lock files in a folder that only root may write, so for any
// other user the first attach fails with an operating-system error on that folder. The engine
// reads the folder from FIREBIRD_LOCK; when the environment does not give it, we point it at a
// folder private to the user before the engine starts.
//
// Every process of the user shares that folder, and through it the engine's lock tables: as
// installed, the engine opens a database for one process alone and refuses a second one, so
// the processes that share the folder also share settings (in the folder) under which each
// opens a database shared and coordinates with the others through the folder.
#pragma once

#include <quorvel/interbase/Export.h>

#include <string>
#include <string_view>

namespace ib::client {

// True when DatabaseName names a database on a server: "host:path", "host/port:path" or a
// protocol URL ("inet://host/path", "xnet://name"). False for a plain path (absolute or
// relative) or an alias, which the embedded engine opens in this process.
QV_IB_EXPORT bool IsServerName(std::string_view DatabaseName) noexcept;

// The lock folder this process's engine uses or will use: FIREBIRD_LOCK when the environment
// gives it, else DefaultLockFolder().
QV_IB_EXPORT std::string EmbeddedLockFolder();

// The folder chosen when the environment gives none: "$XDG_RUNTIME_DIR/qv-firebird" when that
// runtime folder is set, absolute and the user's own, else "/tmp/qv-firebird-<uid>".
QV_IB_EXPORT std::string DefaultLockFolder();

// Makes sure FIREBIRD_LOCK is set before the engine's first attach or create. When the
// environment already gives it, nothing is done. Otherwise the folder of DefaultLockFolder is
// created with mode 0700 (or, when it exists, checked to be a real folder owned by this user and
// made private), and FIREBIRD_LOCK is set to it. Then, unless the environment gives the engine's
// root (FIREBIRD), the folder "engine" in the lock folder becomes it (FIREBIRD is set): links to
// the installed root's entries and a firebird.conf that includes the installed one and sets
// ServerMode = SuperClassic. The first success also arranges for the engine to shut down when the
// process exits (fb_shutdown, before the client library's own clean-up).
// The work is done once per process; a call after success returns at once. Raises
// db::EDatabaseError naming the folder (or the file in it) when it cannot be created, is not a
// folder, or belongs to another user; a later call tries again.
QV_IB_EXPORT void PrepareEmbeddedEngine();

} // namespace ib::client
