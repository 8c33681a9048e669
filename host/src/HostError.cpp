// The host's failures and their exit statuses.
#include "HostError.h"

#include <quorvel/rtl/Module.h>

namespace host {

// Defines the exception destructors out of line and picks an exit status for a caught exception by
// testing its dynamic type.
EHostError::~EHostError() = default;
EUsageError::~EUsageError() = default;
EModuleError::~EModuleError() = default;
EInterrupted::~EInterrupted() = default;

int ExitCodeOf(const std::exception& Error) noexcept {
  if (dynamic_cast<const EUsageError*>(&Error) != nullptr)
    return ExitUsage;
  if (dynamic_cast<const EModuleError*>(&Error) != nullptr ||
      dynamic_cast<const rtl::EPackageError*>(&Error) != nullptr)
    return ExitModule;
  if (dynamic_cast<const EInterrupted*>(&Error) != nullptr)
    return ExitInterrupted;
  // A plain EHostError and any exception not tested above end here with status 3.
  return ExitData;
}

} // namespace host
