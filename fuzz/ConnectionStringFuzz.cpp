// The ADO connection string's reader. A marker password is planted in arbitrary text; whatever
// the text, only platform errors escape, no message shows the marker (neither the reader's own
// account of a malformed part, nor the connection's open error, nor a provider's message that
// echoes an ordinary key's value once the connection has cleared it of secrets), and what the
// reader accepts, written back out with every value quoted, reads back equal.
#include "FuzzSecret.h"

#include "ConnectionString.h"
#include <quorvel/ado/ADODB.h>
#include <quorvel/rtl/Exception.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Password-like the way a reader of the string would take it.
bool SecretName(std::string_view Name) {
  std::string lower(Name);
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::string_view word : {"password", "pwd", "secret", "token"})
    if (lower.find(word) != std::string::npos)
      return true;
  return false;
}

std::string Written(const ado::provider::TConnectionParams& Params) {
  std::string text;
  for (const auto& [name, value] : Params.Items()) {
    text.append(name).append("=\"");
    for (char c : value)
      text.append(c == '"' ? 2 : 1, c);
    text.append("\";");
  }
  return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  qvfuzz::TInput in(Data, Size);
  const std::string text =
      qvfuzz::PlantSecret(in, {"Password", "pwd", "PWD", "User Secret", "Token", "password "},
                          {"=", " = ", "=\"", "='", " =  '", "=\t"});
  std::string malformed;
  const ado::provider::TConnectionParams params = ado::ParseConnectionString(text, &malformed);
  qvfuzz::CheckHidden(malformed);

  // A provider may echo an ordinary key's value (the file it could not open); the connection
  // clears its messages of the string's secret pieces.
  const std::vector<std::string> secrets = ado::SecretPieces(text);
  for (const auto& [name, value] : params.Items())
    if (!SecretName(name))
      qvfuzz::CheckHidden(ado::WithoutSecrets("cannot open [" + value + "]", secrets));

  // The connection's own open error, on a provider that opens nothing (the last Provider wins).
  {
    ado::TADOConnection connection(nullptr);
    connection.SetConnectionString(text + ";Provider=QvNone");
    try {
      connection.Open();
      std::abort();
    } catch (const rtl::Exception& e) {
      qvfuzz::CheckHidden(e.Message());
    }
  }

  // Written back out, it reads back the same.
  if (malformed.empty()) {
    std::string again;
    if (ado::ParseConnectionString(Written(params), &again).Items() != params.Items() ||
        !again.empty()) {
      std::fprintf(stderr, "written back as %s, read otherwise\n", Written(params).c_str());
      std::abort();
    }
  }
  return 0;
}
