// The anchor of the ADO family's engine error: its constructor and destructor live here so
// that its type information exists once, in this library, for every catcher.
#include <quorvel/ado/ADOError.h>

#include <utility>

namespace ado {

EADOError::EADOError(std::string Message, TEngineFailure Failure)
    : db::EDatabaseError(std::move(Message)), Failure_(std::move(Failure)) {}

EADOError::~EADOError() = default;

} // namespace ado
