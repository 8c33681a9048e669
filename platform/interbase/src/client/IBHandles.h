// RAII guards for the engine's handles: each owns one handle and releases it when it goes, on
// every path, so that an exception between two engine calls leaks nothing in the engine.
// Releasing in a destructor cannot report a failure, so it is quiet; the owners release
// explicitly (Detach, Commit, Rollback, Free) where a failure must be seen.
#pragma once

#include <quorvel/rtl/ScopeGuard.h>

#include <ibase.h>

#include <utility>

namespace ib::client {

// Owns one engine handle of type Handle, released by Release::operator()(Handle*) (quietly, the
// handle set back to 0). Move-only; a moved-from guard owns nothing.
template <class Handle, class Release> class THandleGuard {
public:
  THandleGuard() noexcept = default;
  THandleGuard(const THandleGuard&) = delete;
  THandleGuard& operator=(const THandleGuard&) = delete;
  THandleGuard(THandleGuard&& Other) noexcept : Handle_(std::exchange(Other.Handle_, 0)) {}
  THandleGuard& operator=(THandleGuard&& Other) noexcept {
    if (this != &Other) {
      Reset();
      Handle_ = std::exchange(Other.Handle_, 0);
    }
    return *this;
  }
  ~THandleGuard() { Reset(); }

  // The handle's address, for the engine calls that fill or clear it.
  Handle* Ref() noexcept { return &Handle_; }
  Handle Get() const noexcept { return Handle_; }
  explicit operator bool() const noexcept { return Handle_ != 0; }

  // Releases the handle quietly when there is one; afterwards the guard owns nothing.
  void Reset() noexcept {
    if (Handle_ != 0)
      Release()(&Handle_);
    Handle_ = 0;
  }

private:
  Handle Handle_ = 0; // the engine's handle, 0 for none
};

// Detaches from the database, ignoring a failure (a lost connection cannot be detached twice).
struct TQuietDetach {
  void operator()(isc_db_handle* Handle) const noexcept {
    ISC_STATUS_ARRAY status;
    if (isc_detach_database(status, Handle) != 0)
      *Handle = 0;
  }
};

// Rolls back a transaction still open: work that was not committed is never kept by accident.
struct TQuietRollback {
  void operator()(isc_tr_handle* Handle) const noexcept {
    ISC_STATUS_ARRAY status;
    if (isc_rollback_transaction(status, Handle) != 0)
      *Handle = 0;
  }
};

// Drops a prepared statement and its cursor.
struct TQuietDropStatement {
  void operator()(isc_stmt_handle* Handle) const noexcept {
    ISC_STATUS_ARRAY status;
    if (isc_dsql_free_statement(status, Handle, DSQL_drop) != 0)
      *Handle = 0;
  }
};

// Cancels a blob: one being written is discarded, one being read is closed.
struct TQuietCancelBlob {
  void operator()(isc_blob_handle* Handle) const noexcept {
    ISC_STATUS_ARRAY status;
    if (isc_cancel_blob(status, Handle) != 0)
      *Handle = 0;
  }
};

// Forgets a handle only after the exception that reports its failure has been built from the
// status vector.
using rtl::TScopeExit;

using TDatabaseHandle = THandleGuard<isc_db_handle, TQuietDetach>;
using TTransactionHandle = THandleGuard<isc_tr_handle, TQuietRollback>;
using TStatementHandle = THandleGuard<isc_stmt_handle, TQuietDropStatement>;
using TBlobHandle = THandleGuard<isc_blob_handle, TQuietCancelBlob>;

} // namespace ib::client
