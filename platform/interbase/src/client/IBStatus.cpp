// Reads the engine's status vector with fb_interpret (bounded, unlike isc_interprete) and
// isc_sqlcode, and raises the family's error from it.
#include "IBStatus.h"

#include <quorvel/interbase/IBError.h>

#include <string>

namespace ib::client {

void RaiseStatus(const ISC_STATUS* Status, std::string_view Context) {
  std::string message(Context);
  const bool failed = Status[0] == 1 && Status[1] != 0;
  if (!failed) {
    message.append(": the engine reported a failure without a reason");
    throw EIBInterBaseError(std::move(message), 0, 0);
  }
  const int32_t sqlCode = static_cast<int32_t>(isc_sqlcode(Status));
  const int32_t errorCode = static_cast<int32_t>(Status[1]);
  // fb_interpret advances the pointer cluster by cluster, one line per call.
  char line[1024];
  const ISC_STATUS* cursor = Status;
  const char* separator = ": ";
  while (fb_interpret(line, sizeof line, &cursor) > 0) {
    message.append(separator);
    message.append(line);
    separator = "; ";
  }
  throw EIBInterBaseError(std::move(message), sqlCode, errorCode);
}

} // namespace ib::client
