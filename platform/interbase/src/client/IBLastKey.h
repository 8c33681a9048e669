// The far end of an index's keys found by probes of the index, never by reading the table: each
// probe asks the engine for the first key after the best one known that reaches a guess, one
// lookup on an ascending walk. The engine's answers decide; the guesses only decide how many
// probes it takes. Integers are found by halves of their range; text is built character by
// character, each next character's code point searched by halves above the known prefix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace ib::client {

// The probes a search of text keys makes at most before it gives up (the caller then asks the
// engine another way): the text of a binary collation needs some seven a character of digits
// or letters, a few hundred cover keys of dozens of characters; a collation whose order differs
// from the code points' misleads the guesses, and the cap bounds what that costs.
constexpr size_t LastTextKeyProbes = 300;

// The greatest key of integers at or below Top, given Best, a key held: each step asks
// AtOrBeyond for the first key at or beyond a value (none: no key there), halving the range
// between the best key found and the values known to hold none. Keys of an index that runs the
// other way are searched mirrored (~Value) by the caller.
int64_t FarIntegerKey(int64_t Best, int64_t Top,
                      const std::function<std::optional<int64_t>(int64_t Guess)>& AtOrBeyond);

// The last text key in the engine's order. After(Best, Guess) answers one probe: the first key
// after Best (none given: any key) that is at or after Guess, or none. The result is a key the
// engine holds and after which it holds none; nullopt where the engine holds no key at or after
// the least guess, or the probes reach LastTextKeyProbes.
std::optional<std::string>
LastTextKey(const std::function<std::optional<std::string>(const std::optional<std::string>& Best,
                                                           const std::string& Guess)>& After);

} // namespace ib::client
