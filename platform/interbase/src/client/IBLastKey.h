// The far end of an index's keys found by probes of the index, never by reading the table: each
// probe asks the engine for the first key at or after a guess, one lookup on an ascending walk;
// the last probe, for a key after the best one found, finds none. The engine's answers decide;
// the guesses only decide how many probes it takes. Integers are found by halves of their range;
// text is built character by character, each next character searched upward from the best key's
// own in an alphabet whose order the collation keeps (TTextOrder).
#pragma once

#include <quorvel/interbase/Export.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace ib::client {

// The probes a search of text keys makes at most before it gives up (the caller then asks the
// engine another way): a character of digits or letters takes two or three where it is the
// first or the last of its class, some dozen elsewhere, so a few hundred cover keys of dozens
// of characters; a collation whose order differs from the alphabet's misleads the guesses, and
// the cap bounds what that costs.
constexpr size_t LastTextKeyProbes = 300;

// The greatest key of integers at or below Top, given Best, a key held: each step asks
// AtOrBeyond for the first key at or beyond a value (none: no key there), halving the range
// between the best key found and the values known to hold none. Keys of an index that runs the
// other way are searched mirrored (~Value) by the caller.
QV_IB_EXPORT int64_t
FarIntegerKey(int64_t Best, int64_t Top,
              const std::function<std::optional<int64_t>(int64_t Guess)>& AtOrBeyond);

// The order a text search guesses the characters in: the code points' (binary collations),
// or digits, then letters without case, then the rest by code point (the UNICODE collations,
// which order letters of one script by their base letter, case and accents coming after).
enum class TTextOrder { CodePoints, Letters };

// The last text key in the engine's order, its characters guessed in Order. Probe(Key, After)
// answers one probe: the first key after Key (After) or at or after it, or none. The result is a
// key the engine holds and after which it holds none; nullopt where the engine holds no key at or
// after the least guess, or the probes reach LastTextKeyProbes.
QV_IB_EXPORT std::optional<std::string> LastTextKey(
    const std::function<std::optional<std::string>(const std::string& Key, bool After)>& Probe,
    TTextOrder Order);

} // namespace ib::client
