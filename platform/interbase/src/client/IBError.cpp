// The engine error's constructor and the anchor of its type information in this library.
#include <quorvel/interbase/IBError.h>

#include <utility>

namespace ib {

EIBInterBaseError::EIBInterBaseError(std::string Message, int32_t SQLCode, int32_t IBErrorCode)
    : db::EDatabaseError(std::move(Message)), SQLCode_(SQLCode), IBErrorCode_(IBErrorCode) {}

EIBInterBaseError::~EIBInterBaseError() = default;

} // namespace ib
