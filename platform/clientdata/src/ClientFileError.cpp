// The anchor of the client data set file error: its constructor and destructor live here so
// that its type information exists once, in this library, for every catcher.
#include <quorvel/clientdata/ClientFileError.h>

#include <utility>

namespace cds {

EClientFileError::EClientFileError(std::string Message, std::string FileName, int64_t Offset)
    : db::EDatabaseError(std::move(Message)), FileName_(std::move(FileName)), Offset_(Offset) {}

EClientFileError::~EClientFileError() = default;

} // namespace cds
