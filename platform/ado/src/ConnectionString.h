// The connection string's reader and the guard that keeps its secrets out of messages.
// TADOConnection reads its string through them when it opens; they open nothing themselves, so
// the library's tests and fuzz targets reach them directly (exported for that, not part of the
// public headers; the display of a string, ShownConnectionString, is public in
// quorvel/ado/ADODB.h). All are pure functions of their text, linear in its length.
#pragma once

#include <quorvel/ado/Export.h>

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

// The pieces of Text that may be secrets, each once: of every password-like key, its value as
// read and as written (with and without its quotes) and whatever follows the secret word in the
// key itself ("hush" of "Password hush="); of every malformed part, its value as written (it
// may have swallowed a password-like key). Spaces around a piece are left out.
QV_ADO_EXPORT std::vector<std::string> SecretPieces(std::string_view Text);

// Message with every place of a piece of Pieces shown as "***" (provider::WithoutSecrets).
QV_ADO_EXPORT std::string WithoutSecrets(std::string_view Message,
                                         const std::vector<std::string>& Pieces);

} // namespace ado
