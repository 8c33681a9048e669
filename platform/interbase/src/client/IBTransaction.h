// One transaction of the engine on one connection: start, commit, roll back, and commit keeping
// the transaction's context (cursors stay open). Its parameters are the engine's transaction
// options by name, as a data-access component lists them ("read_committed", "rec_version",
// "nowait").
#pragma once

#include <quorvel/interbase/Export.h>

#include "IBHandles.h"

#include <ibase.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ib::client {

class TConnection;

class QV_IB_EXPORT TTransaction {
public:
  TTransaction() noexcept = default;
  TTransaction(const TTransaction&) = delete;
  TTransaction& operator=(const TTransaction&) = delete;
  // Rolls back quietly when still active: work not committed is never kept by accident.
  ~TTransaction();

  // Starts a transaction on Connection, which must outlive it. Params are option names, each
  // optionally prefixed "isc_tpb_" and case-insensitive: concurrency, consistency,
  // read_committed, rec_version, no_rec_version, wait, nowait, read, write, no_auto_undo,
  // ignore_limbo, autocommit, restart_requests, and "lock_timeout=<seconds>". No option takes
  // the engine's default (concurrency, write, wait). Raises db::EDatabaseError naming an
  // unknown option, when already active or when the connection is closed, and EIBInterBaseError
  // when the engine refuses.
  void Start(TConnection& Connection, std::span<const std::string> Params = {});

  // Each ends (or, for the retaining forms, keeps) the transaction as the engine does. Raise
  // db::EDatabaseError when not active, EIBInterBaseError when the engine refuses; a failed
  // Commit leaves the transaction active so that it can still be rolled back, a failed Rollback
  // leaves it ended (the engine has already lost it).
  void Commit();
  void CommitRetaining();
  void Rollback();
  void RollbackRetaining();

  bool Active() const noexcept { return static_cast<bool>(Handle_); }
  // The engine handle, for statement and blob calls; 0 inside when not active.
  isc_tr_handle* Handle() noexcept { return Handle_.Ref(); }

  // Raises db::EDatabaseError "Cannot <Action>: the transaction is not active" when not active.
  void RequireActive(std::string_view Action) const;

  // The statements executed in this transaction so far (counted up by each execute, whether
  // the engine accepts it or not): in a snapshot, what the transaction sees is the same while
  // the count is.
  uint64_t Executions() const noexcept { return Executions_; }
  void CountExecution() noexcept { ++Executions_; }

private:
  TTransactionHandle Handle_; // the engine's transaction, empty when not active
  uint64_t Executions_ = 0;   // see Executions
};

// The transaction parameter block for Params as Start reads them (version byte first). Raises
// db::EDatabaseError naming the first option it does not know or whose value is not a number.
QV_IB_EXPORT std::string BuildTransactionParams(std::span<const std::string> Params);

} // namespace ib::client
