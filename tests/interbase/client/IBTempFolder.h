// A fresh temporary folder for one test's databases, removed with everything in it. Its name is
// not plain ASCII, so that every database test also exercises UTF-8 file names.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace ibtest {

// A new folder under the system's temporary folder, removed with everything in it.
class TTempFolder {
public:
  TTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-ib-dätä-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("cannot create a temporary folder from " + pattern);
    Path_ = pattern;
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;
  ~TTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(Path_, ignored);
  }
  const std::filesystem::path& Path() const { return Path_; }

private:
  std::filesystem::path Path_; // the folder, absolute
};

} // namespace ibtest
