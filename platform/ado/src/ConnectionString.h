// The connection string's reader and the guard that keeps its secrets out of messages.
// TADOConnection reads its string through them when it opens; they open nothing themselves, so
// the library's tests and fuzz targets reach them directly (exported for that, not part of the
// public headers). Both are pure functions of their text, linear in its length.
#pragma once

#include "ado_export.h"

#include "provider/Provider.h"

#include <string>
#include <string_view>
#include <vector>

namespace ado {

// The keys and values of a connection string ("Key=Value;Other=..."), in the order written; a
// key is trimmed of spaces, an unquoted value too. A value may stand in double or single quotes,
// with the quote doubled inside. A malformed part is left out and, for the first one, Malformed
// (when given) says what is wrong, naming the key but never a value, nor the key itself when it
// is password-like: a quote never closed (which swallows the rest of the string), text after a
// closing quote, a value that runs into a password-like key. Raises nothing but std::bad_alloc.
QV_ADO_EXPORT provider::TConnectionParams ParseConnectionString(std::string_view Text,
                                                                std::string* Malformed = nullptr);

// The pieces of Text that may be secrets: whatever follows a password-like word up to the next
// ';' (its value, or the rest of a malformed part), without quotes and spaces around it; the
// longest first.
QV_ADO_EXPORT std::vector<std::string> SecretPieces(std::string_view Text);

// Message with every piece of Pieces shown as "***".
QV_ADO_EXPORT std::string WithoutSecrets(std::string Message,
                                         const std::vector<std::string>& Pieces);

} // namespace ado
