// A fresh folder under the system's temporary folder for one test's files, removed with
// everything in it when the object goes. Its name holds a space and non-ASCII letters, so that
// every path a test uses exercises UTF-8 file names too.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace qvtest {

class TTempFolder {
public:
  TTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv tést-dätä-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("cannot make a temporary folder from " + pattern);
    Path_ = pattern;
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;
  ~TTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(Path_, ignored);
  }

  const std::filesystem::path& Path() const noexcept { return Path_; }
  // The path of a file called Name inside the folder.
  std::string File(const std::string& Name) const { return (Path_ / Name).string(); }

private:
  std::filesystem::path Path_; // the folder, absolute
};

} // namespace qvtest
