// The one place that turns the engine's status vector into an EIBInterBaseError. Every engine
// call of the client layer hands its status vector here when it fails, so that every failure
// carries the engine's own text and codes in the same form.
#pragma once

#include <ibase.h>

#include <string_view>

namespace ib::client {

// The status vector every engine call fills: element 1 is non-zero after a failure.
struct TStatusVector {
  ISC_STATUS_ARRAY Vector{}; // the engine's clusters: code, arguments, ..., isc_arg_end

  ISC_STATUS* Get() noexcept { return Vector; }
  bool Failed() const noexcept { return Vector[0] == 1 && Vector[1] != 0; }
};

// Raises EIBInterBaseError for a failed call. The message is Context (what we tried, naming the
// database, the column or the parameter, never a password), ": ", then the engine's lines
// joined by "; ". SQLCode is isc_sqlcode of the vector, IBErrorCode its first status code.
// A vector that reports no failure still raises, saying the engine gave no reason.
[[noreturn]] void RaiseStatus(const ISC_STATUS* Status, std::string_view Context);

// Raises as RaiseStatus when Status reports a failure; returns normally otherwise.
inline void CheckStatus(const TStatusVector& Status, std::string_view Context) {
  if (Status.Failed())
    RaiseStatus(Status.Vector, Context);
}

} // namespace ib::client
