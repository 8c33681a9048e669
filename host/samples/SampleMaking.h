// How a family's sample file is made: under a hidden name of this process beside it, given its
// own name only once whole and closed; and the one conversion of a family's failure into
// ESampleError. Shared by the families' sample files.
#pragma once

#include "SampleCustomers.h"

#include <memory>
#include <string>

namespace samples {

// A sample file made under its making name: whole under FileName once Publish is called, and
// removed on every other way out, so that no half made file ever bears FileName.
class TMaking {
public:
  explicit TMaking(std::string FileName);
  ~TMaking();
  TMaking(const TMaking&) = delete;
  TMaking& operator=(const TMaking&) = delete;

  // Where the file is made.
  const std::string& Name() const noexcept { return Name_; }
  // Gives the made file (closed by then) its own name; raises ESampleError naming both.
  void Publish();

private:
  std::string FileName_;
  std::string Name_;
  bool Published_ = false;
};

// Opens the sample of Family in FileName with Open (told whether to make the file first), as
// OpenSample says: the folder is made when the file is not there, and a failure of the family
// raises ESampleError naming the family and the file.
std::unique_ptr<TSample>
OpenSampleWith(TSampleFamily Family, const std::string& FileName,
               std::unique_ptr<TSample> (*Open)(const std::string& FileName, bool Create));

} // namespace samples
