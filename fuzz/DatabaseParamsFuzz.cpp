// The InterBase database's Params lines. A marker password is planted in arbitrary lines;
// whatever the lines, only platform errors escape, no message shows the marker, and lines that
// read, written back out one per known name, read back equal.
#include "FuzzSecret.h"

#include "IBDatabaseParams.h"
#include <quorvel/rtl/Exception.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(std::string_view Text) {
  std::vector<std::string> lines;
  for (size_t at = 0;;) {
    const size_t end = Text.find('\n', at);
    lines.emplace_back(Text.substr(at, end == std::string_view::npos ? end : end - at));
    if (end == std::string_view::npos)
      return lines;
    at = end + 1;
  }
}

bool Same(const ib::TDatabaseParams& A, const ib::TDatabaseParams& B) {
  return A.Connect.UserName == B.Connect.UserName && A.Connect.Password == B.Connect.Password &&
         A.Connect.CharSet == B.Connect.CharSet && A.Connect.RoleName == B.Connect.RoleName &&
         A.PageSize == B.PageSize;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  qvfuzz::TInput in(Data, Size);
  const std::vector<std::string> lines = Lines(qvfuzz::PlantSecret(
      in, {"password", "isc_dpb_password", "PASSWORD", " Password", "password S3"},
      {"=", " = ", " ", "", "\t=", "=\r"}));
  ib::TDatabaseParams params;
  try {
    ib::ReadParams(lines, "DB", params);
  } catch (const rtl::Exception& e) {
    qvfuzz::CheckHidden(e.Message());
    return 0;
  }
  const std::vector<std::string> written = {
      "user_name=" + params.Connect.UserName, "password=" + params.Connect.Password,
      "lc_ctype=" + params.Connect.CharSet, "sql_role_name=" + params.Connect.RoleName,
      "page_size=" + std::to_string(params.PageSize)};
  ib::TDatabaseParams again;
  ib::ReadParams(written, "DB", again);
  if (!Same(params, again))
    std::abort();
  return 0;
}
