// The anchor of the ADO family's engine error: its constructor and destructor live here so
// that its type information exists once, in this library, for every catcher.
#include "ado/ADOError.h"

#include <utility>

namespace ado {

EADOError::EADOError(std::string Message, int EngineCode, int ExtendedCode,
                     std::string EngineMessage, std::string SqlState)
    : db::EDatabaseError(std::move(Message)), EngineCode_(EngineCode), ExtendedCode_(ExtendedCode),
      EngineMessage_(std::move(EngineMessage)), SqlState_(std::move(SqlState)) {}

EADOError::~EADOError() = default;

} // namespace ado
