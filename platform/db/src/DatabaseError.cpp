// The data-access error's anchor and the one helper that formats its messages.
#include <quorvel/db/DatabaseError.h>

#include <string>

namespace db {

EDatabaseError::~EDatabaseError() = default;

void DatabaseError(std::string_view ComponentName, std::string_view Message) {
  if (ComponentName.empty())
    throw EDatabaseError(std::string(Message));
  std::string text(ComponentName);
  text.append(": ");
  text.append(Message);
  throw EDatabaseError(std::move(text));
}

} // namespace db
