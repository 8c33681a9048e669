// Opening the sample customers of any family, for the programs that link every family.
#include "SampleCustomers.h"

namespace samples {

std::unique_ptr<TSample> OpenSample(TSampleFamily Family, const std::string& FileName) {
  switch (Family) {
  case TSampleFamily::InterBase:
    return OpenIBSample(FileName);
  case TSampleFamily::Ado:
    return OpenAdoSample(FileName);
  case TSampleFamily::Client:
    break;
  }
  return OpenClientSample(FileName);
}

} // namespace samples
