// Transactions through the engine's transaction parameter block.
#include "IBTransaction.h"

#include "IBConnection.h"
#include "IBStatus.h"

#include <quorvel/db/DatabaseError.h>

#include <charconv>
#include <cstdint>
#include <string>

namespace ib::client {

namespace {

struct TTransactionOption {
  std::string_view Name; // the option's name without the "isc_tpb_" prefix
  char Tag;              // its byte in the parameter block
};

constexpr TTransactionOption Options[] = {
    {"consistency", isc_tpb_consistency},
    {"concurrency", isc_tpb_concurrency},
    {"read_committed", isc_tpb_read_committed},
    {"rec_version", isc_tpb_rec_version},
    {"no_rec_version", isc_tpb_no_rec_version},
    {"wait", isc_tpb_wait},
    {"nowait", isc_tpb_nowait},
    {"read", isc_tpb_read},
    {"write", isc_tpb_write},
    {"no_auto_undo", isc_tpb_no_auto_undo},
    {"ignore_limbo", isc_tpb_ignore_limbo},
    {"autocommit", isc_tpb_autocommit},
    {"restart_requests", isc_tpb_restart_requests},
};

// Name in lower case without surrounding spaces and without the "isc_tpb_" prefix.
std::string NormalisedName(std::string_view Name) {
  while (!Name.empty() && Name.front() == ' ')
    Name.remove_prefix(1);
  while (!Name.empty() && Name.back() == ' ')
    Name.remove_suffix(1);
  std::string lower;
  lower.reserve(Name.size());
  for (char c : Name)
    lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  if (lower.starts_with("isc_tpb_"))
    lower.erase(0, 8);
  return lower;
}

// One database of a transaction, as isc_start_multiple reads it (the engine's own layout; the
// public header does not declare it).
struct TTransactionElement {
  isc_db_handle* Database; // the attachment the transaction runs on
  int ParamsLength;        // bytes of Params, 0 for the engine's default
  const char* Params;      // the transaction parameter block, or null
};

[[noreturn]] void FailOption(std::string_view Option) {
  throw db::EDatabaseError("Unknown transaction parameter [" + std::string(Option) + "]");
}

} // namespace

std::string BuildTransactionParams(std::span<const std::string> Params) {
  std::string tpb(1, static_cast<char>(isc_tpb_version3));
  if (Params.empty())
    return tpb;
  for (const std::string& option : Params) {
    const size_t equals = option.find('=');
    const std::string name = NormalisedName(std::string_view(option).substr(0, equals));
    if (name.empty())
      continue;
    if (name == "lock_timeout") {
      if (equals == std::string::npos)
        FailOption(option);
      std::string_view text = std::string_view(option).substr(equals + 1);
      while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
      uint32_t seconds = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
      if (error != std::errc() || end != text.data() + text.size())
        FailOption(option);
      tpb.push_back(static_cast<char>(isc_tpb_lock_timeout));
      tpb.push_back(4);
      for (int i = 0; i < 4; ++i)
        tpb.push_back(static_cast<char>((seconds >> (8 * i)) & 0xff));
      continue;
    }
    bool known = false;
    for (const TTransactionOption& candidate : Options) {
      if (candidate.Name != name)
        continue;
      tpb.push_back(candidate.Tag);
      known = true;
      break;
    }
    if (!known || equals != std::string::npos)
      FailOption(option);
  }
  return tpb;
}

TTransaction::~TTransaction() = default;

void TTransaction::Start(TConnection& Connection, std::span<const std::string> Params) {
  if (Active())
    throw db::EDatabaseError("Cannot start a transaction: it is active already");
  Connection.RequireConnected("start a transaction");
  const std::string tpb = BuildTransactionParams(Params);
  // A block of the version byte alone would ask for nothing; the engine's default is no block.
  const bool useDefault = tpb.size() == 1;
  TTransactionElement element{Connection.Handle(), useDefault ? 0 : static_cast<int>(tpb.size()),
                              useDefault ? nullptr : tpb.data()};
  TStatusVector status;
  if (isc_start_multiple(status.Get(), Handle_.Ref(), 1, &element) != 0)
    RaiseStatus(status.Vector,
                "Cannot start a transaction on database [" + Connection.DatabaseName() + "]");
}

void TTransaction::Commit() {
  RequireActive("commit");
  TStatusVector status;
  if (isc_commit_transaction(status.Get(), Handle_.Ref()) != 0)
    RaiseStatus(status.Vector, "Cannot commit the transaction");
}

void TTransaction::CommitRetaining() {
  RequireActive("commit");
  TStatusVector status;
  if (isc_commit_retaining(status.Get(), Handle_.Ref()) != 0)
    RaiseStatus(status.Vector, "Cannot commit the transaction");
}

void TTransaction::Rollback() {
  RequireActive("roll back");
  TStatusVector status;
  if (isc_rollback_transaction(status.Get(), Handle_.Ref()) != 0) {
    // The engine has lost the transaction: forget it once the error is built.
    const TScopeExit forget([this]() noexcept { Handle_.Reset(); });
    RaiseStatus(status.Vector, "Cannot roll back the transaction");
  }
}

void TTransaction::RollbackRetaining() {
  RequireActive("roll back");
  TStatusVector status;
  if (isc_rollback_retaining(status.Get(), Handle_.Ref()) != 0)
    RaiseStatus(status.Vector, "Cannot roll back the transaction");
}

void TTransaction::RequireActive(std::string_view Action) const {
  if (!Active())
    throw db::EDatabaseError("Cannot " + std::string(Action) + ": the transaction is not active");
}

} // namespace ib::client
