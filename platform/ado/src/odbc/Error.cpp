#include "odbc/Error.h"
#include "odbc/LibOdbc.h"
#include "odbc/Provider.h"

#include "provider/Secrets.h"
#include <quorvel/ado/ADOError.h>
#include <quorvel/rtl/Message.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace ado::odbc {

void RaiseEngineError(short HandleType, void* Handle, std::string_view Context,
                      const std::vector<std::string>& Secrets) {
  std::string state;
  int native = 0;
  std::string message;
  if (Handle != nullptr) {
    for (SQLSMALLINT record = 1;; ++record) {
      SQLCHAR code[6] = {};
      SQLINTEGER number = 0;
      SQLCHAR text[SQL_MAX_MESSAGE_LENGTH] = {};
      SQLSMALLINT length = 0;
      const SQLRETURN rc = LibOdbc().SQLGetDiagRec(HandleType, Handle, record, code, &number, text,
                                                   sizeof text, &length);
      if (!SQL_SUCCEEDED(rc))
        break;
      std::string line(reinterpret_cast<const char*>(text));
      while (!line.empty() && (line.back() == '\n' || line.back() == ' '))
        line.pop_back();
      std::replace(line.begin(), line.end(), '\n', ' ');
      // The code is the first error's: a warning ("01...") before it only says more.
      const auto warning = [](std::string_view Code) { return Code.substr(0, 2) == "01"; };
      const std::string_view thisCode(reinterpret_cast<const char*>(code));
      if (state.empty() || (warning(state) && !warning(thisCode))) {
        state = reinterpret_cast<const char*>(code);
        native = static_cast<int>(number);
      }
      if (!line.empty())
        message += (message.empty() ? "" : "; ") + line;
    }
  }
  if (message.empty())
    message = "the driver gave no reason";
  message = provider::WithoutSecrets(message, Secrets);
  std::string text = std::string(Context) + ": " + message;
  if (!state.empty())
    text += " (SQLSTATE " + state + ", native code " + std::to_string(native) + ")";
  throw EADOError(std::move(text), {std::string(ProviderName), std::move(state), native, native,
                                    std::move(message)});
}

void RaiseNotLoaded(std::string_view Library, const std::string& Reason) {
  std::string text = "The ODBC provider cannot load " + rtl::Quoted(Library) + ": " + Reason +
                     " (SQLSTATE " + std::string(ConnectFailedState) + ")";
  throw EADOError(std::move(text),
                  {std::string(ProviderName), std::string(ConnectFailedState), 0, 0, Reason});
}

} // namespace ado::odbc
