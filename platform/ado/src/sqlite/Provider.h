// The SQLite provider: the engine layer of this folder behind the family's provider seam
// (provider/Provider.h). A connection is one database file; its cursors are server cursors
// (ServerCursor.h) that seek on the file's own indexes; its statements bind the family's
// Variants as Values.h says. The only code of the family that speaks the SQLite API is here.
//
// Connection-string keys:
//   Data Source=PATH  the database file (required); a name starting with "file:" is a path too.
//   Mmap Size=BYTES   how much of the file the engine maps into memory for reading, instead of
//                     copying its pages through the page cache: 268435456 (256 MiB) unless
//                     given; 0 turns mapping off. Mapping is for reading only: writes go
//                     through the engine's journal as ever, and a file bigger than the mapping
//                     reads its remaining pages the usual way.
// Every other key is the seam's (Provider) or ignored (Password, User ID, ...).
#pragma once

#include "provider/Provider.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace ado::sqlite {

// The provider's name, as "Provider=" names it and its errors say.
inline constexpr std::string_view ProviderName = "SQLite";

struct TSchemaTable;

// The mapping size used when the connection string gives none: 256 MiB.
inline constexpr int64_t DefaultMmapSize = int64_t(256) << 20;

// Opens the file of "Data Source=" (see the keys above) as a provider connection. Raises
// db::EDatabaseError naming Who when the string names no file or gives a Mmap Size that is no
// whole number of bytes (naming the key, never its value); EADOError naming the file when the
// engine cannot open it.
std::unique_ptr<provider::TConnection> OpenProvider(const provider::TConnectionParams& Params,
                                                    std::string_view Who);

// The seam's description of a table the engine layer read: field kinds from the declared types,
// NOCASE keys as case-insensitive, the rowid primary key under its reserved name.
provider::TTableDef Describe(const TSchemaTable& Table);

} // namespace ado::sqlite
