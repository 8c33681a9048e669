// TPersistent's assignment protocol: Assign asks the source, the source's AssignTo refuses.
#include <quorvel/vcl/Persistent.h>

#include <quorvel/rtl/Exception.h>

#include <string>

namespace vcl {

// Hands an assignment to the source object and turns one that cannot be done into an EConvertError
// naming the classes involved.
QV_DEFINE_CLASS(TPersistent, rtl::TObject)

TPersistent::~TPersistent() = default;

void TPersistent::AssignTo(TPersistent* Dest) const {
  // Dest may be null here: the message then says "nil" instead of asking for its class name.
  throw rtl::EConvertError("cannot assign a " + std::string(ClassName()) + " to a " +
                           (Dest ? std::string(Dest->ClassName()) : std::string("nil")));
}

void TPersistent::DefineProperties(TFiler&) {}

void TPersistent::Assign(const TPersistent* Source) {
  if (Source == nullptr)
    throw rtl::EConvertError("cannot assign nil to a " + std::string(ClassName()));
  Source->AssignTo(this);
}

} // namespace vcl
