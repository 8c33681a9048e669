// How the engine's description of a statement's column becomes a field of the data set, and
// how its CHAR values are read back to the length the column declares.
#pragma once

#include "client/IBSqlda.h"

#include <quorvel/db/FieldDef.h>
#include <quorvel/rtl/Variant.h>

namespace ib {

// The most bytes one character takes in the engine's character set CharSetId: the engine
// describes CHAR and VARCHAR lengths in bytes, fields count characters.
int BytesPerCharacter(int CharSetId) noexcept;

// The field definition a column of the engine is read into.
db::TFieldDef FieldDefOf(const client::TSqlVarInfo& Column);

// Value, a CHAR value as the engine gives it (padded to the bytes it reserves: four per
// character in UTF-8), padded only to Characters characters, as the column declares. A value
// whose text goes beyond that is left as it is.
rtl::Variant TrimPad(rtl::Variant&& Value, int Characters);

} // namespace ib
