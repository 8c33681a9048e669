/*
 * Builds the exception for a PostgreSQL failure from whatever libpq can still tell.
 * RaiseEngineError prefers the result's fields, then the connection's message, then a fixed
 * sentence; RaiseNotLoaded serves failures that come before any connection exists. Both put the
 * full sentence in the exception's text and the bare reason beside it.
 */
#include "postgres/Error.h"
#include "postgres/LibPq.h"
#include "postgres/Provider.h"

#include "provider/Secrets.h"
#include <quorvel/ado/ADOError.h>
#include <quorvel/rtl/Message.h>

#include <string>

namespace ado::postgres {

namespace {

// Messages from libpq usually end in a newline, which would split the composed sentence. Null
// gives an empty string, which sends the caller to its next source.
std::string Trimmed(const char* Text) {
  std::string s = Text == nullptr ? std::string() : std::string(Text);
  while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
    s.pop_back();
  return s;
}

} // namespace

void RaiseEngineError(pg_conn* Conn, pg_result* Result, std::string_view Context,
                      std::string_view Password) {
  std::string state;
  std::string message;
  if (Result != nullptr) {
    if (const char* code = LibPq().PQresultErrorField(Result, PG_DIAG_SQLSTATE))
      state = code;
    message = Trimmed(LibPq().PQresultErrorField(Result, PG_DIAG_MESSAGE_PRIMARY));
    if (const char* detail = LibPq().PQresultErrorField(Result, PG_DIAG_MESSAGE_DETAIL))
      message += " (" + Trimmed(detail) + ")";
    if (message.empty())
      message = Trimmed(LibPq().PQresultErrorMessage(Result));
  }
  if (message.empty() && Conn != nullptr)
    message = Trimmed(LibPq().PQerrorMessage(Conn));
  if (message.empty())
    message = "the server gave no reason";
  // A missing state is replaced only when there is no working connection. With a live one it stays
  // empty and the SQLSTATE suffix is left out.
  if (state.empty() && (Conn == nullptr || LibPq().PQstatus(Conn) != CONNECTION_OK))
    state = ConnectFailedState;
  // Runs before the text is composed, because message goes into the exception twice.
  if (!Password.empty())
    message = provider::WithoutSecrets(message, {std::string(Password)});
  std::string text = std::string(Context) + ": " + message;
  if (!state.empty())
    text += " (SQLSTATE " + state + ")";
  throw EADOError(std::move(text),
                  {std::string(ProviderName), std::move(state), 0, 0, std::move(message)});
}

void RaiseNotLoaded(std::string_view Library, const std::string& Reason) {
  std::string text = "The PostgreSQL provider cannot load " + rtl::Quoted(Library) + ": " + Reason +
                     " (SQLSTATE " + std::string(ConnectFailedState) + ")";
  throw EADOError(std::move(text),
                  {std::string(ProviderName), std::string(ConnectFailedState), 0, 0, Reason});
}

} // namespace ado::postgres
