// The argument and environment vectors a child program is started with, as exec wants them.
#pragma once

#include <string>
#include <vector>

namespace qvtest {

// Pointers to each of Texts, then a null pointer: an argv or envp for exec. They point into
// Texts, which must outlive them and not change in the meantime.
inline std::vector<char*> ExecVector(std::vector<std::string>& Texts) {
  std::vector<char*> pointers;
  for (std::string& text : Texts)
    pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

} // namespace qvtest
