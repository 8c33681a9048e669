// Persistent objects: objects that can copy their state from one another (Assign) and take
// part in streaming (DefineProperties). Components and find indexes build on it.
#pragma once

#include <quorvel/vcl/Export.h>

#include <quorvel/rtl/Class.h>

namespace vcl {

class TFiler; // the streaming system's reader/writer base; streaming passes it through
class TReader;
class TWriter;

// An object that can copy its state from another (Assign) and take part in streaming.
class QV_VCL_EXPORT TPersistent : public rtl::TObject {
  QV_CLASS(TPersistent)
public:
  TPersistent() = default;
  ~TPersistent() override;

  // Copies Source's state into this object. The default asks Source to AssignTo this object;
  // raises rtl::EConvertError when neither knows how ("cannot assign a TA to a TB").
  virtual void AssignTo(TPersistent* Dest) const;
  virtual void DefineProperties(TFiler& Filer);
  virtual void Assign(const TPersistent* Source);
};

} // namespace vcl
