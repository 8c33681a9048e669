// Which values of a connection string are secrets, and the one way a message is cleared of
// them. Every message of the family that may hold a piece of a connection string passes
// through WithoutSecrets: the connection's, each provider's, and the display of a connection
// string (ShownConnectionString, built on the same key list).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ado::provider {

// Where the first secret word ("password", "pwd", "secret", "token", ASCII case ignored) of Key
// ends; npos when Key holds none. The one list of the family's secret words.
size_t SecretWordEnd(std::string_view Key) noexcept;

// True for a key whose value is a secret: Password, Pwd, and any key whose name holds one of
// the secret words (SecretWordEnd). Such a value never goes into a message, an exception or a
// log line.
inline bool IsSecretKey(std::string_view Key) noexcept {
  return SecretWordEnd(Key) != std::string_view::npos;
}

// Message with every place where a piece of Pieces stands (ASCII case ignored) shown as "***";
// places that overlap or touch become one "***". One pass over the message per piece: the cost
// is linear in the message and in the pieces, and nothing written is searched again, so a piece
// that shares letters with the mask ("*", "**") is cleared like any other. Empty pieces are
// ignored.
std::string WithoutSecrets(std::string_view Message, const std::vector<std::string>& Pieces);

} // namespace ado::provider
