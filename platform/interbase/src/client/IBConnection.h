// One attachment to a database of the InterBase family: attach, create, drop and detach, with
// the user, password, character set and role of the connection. A plain path is opened by the
// embedded engine inside this process; "host:path" goes to a server.
#pragma once

#include <quorvel/interbase/Export.h>

#include "IBHandles.h"

#include <ibase.h>

#include <string>
#include <string_view>

namespace ib::client {

// What a connection is opened with. Empty strings take the engine's conventions: the user from
// ISC_USER, else SYSDBA; the password from ISC_PASSWORD, else none (the embedded engine needs
// none). The password is never copied into a message.
struct TConnectParams {
  std::string UserName;         // the user to attach as; empty: ISC_USER, else SYSDBA
  std::string Password;         // empty: ISC_PASSWORD, else none
  std::string CharSet = "UTF8"; // the character set text travels in; empty: UTF8
  std::string RoleName;         // the SQL role to take; empty: none
  int ConnectTimeout = 0;       // seconds a server may take to answer the attach; 0: the engine's
};

class QV_IB_EXPORT TConnection {
public:
  TConnection() noexcept = default;
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;
  // Detaches quietly when still attached; a transaction still open on it is rolled back by the
  // engine.
  ~TConnection();

  // Attaches to the existing database DatabaseName. Raises db::EDatabaseError when already
  // attached or a parameter is too long for the engine, EIBInterBaseError with the engine's
  // codes when the engine refuses (no such file, wrong password, no server). On failure the
  // connection stays closed.
  void Attach(std::string_view DatabaseName, const TConnectParams& Params);

  // Creates the database DatabaseName, whose text defaults to the connection's character set,
  // and stays attached to it. PageSize 0 takes the engine's default. Fails as Attach, and with
  // EIBInterBaseError when the file exists already.
  void Create(std::string_view DatabaseName, const TConnectParams& Params, int PageSize = 0);

  // Detaches; does nothing when not attached. Transactions still open on the connection are
  // rolled back (their own Commit or Rollback then fails with the engine's "connection
  // shutdown"). Raises EIBInterBaseError when the engine fails otherwise (a lost server); the
  // connection is closed afterwards in every case.
  void Detach();

  // Deletes the attached database and its file; the connection is closed afterwards. Raises
  // db::EDatabaseError when not attached, EIBInterBaseError when the engine refuses (another
  // attachment uses it), in which case the connection stays attached.
  void Drop();

  bool Connected() const noexcept { return static_cast<bool>(Handle_); }
  // The name attached to (as given), empty when closed.
  const std::string& DatabaseName() const noexcept { return DatabaseName_; }

  // The engine handle, for the transaction, statement and blob calls; 0 inside when closed.
  isc_db_handle* Handle() noexcept { return Handle_.Ref(); }

  // Raises db::EDatabaseError "Cannot <Action>: the database is not open" when not attached.
  void RequireConnected(std::string_view Action) const;

  // Closes the client side of every attachment of the process to a server, from any thread:
  // a call waiting for a server that does not answer (stopped, cut off) fails at once with the
  // engine's "connection lost", and so does every later call on the attachment, which is of no
  // further use. For a program that ends on a signal. Attachments of the embedded engine are
  // left alone.
  static void AbortServerAttachments() noexcept;

private:
  void Open(std::string_view DatabaseName, const TConnectParams& Params, bool CreateNew,
            int PageSize);

  // Enters or leaves the process's list of attachments to servers (see
  // AbortServerAttachments); Handle_ changes only while the connection is not in it.
  void Enlist() noexcept;
  void Delist() noexcept;

  TDatabaseHandle Handle_;   // the attachment, empty when closed
  std::string DatabaseName_; // the name attached to, empty when closed
  bool Enlisted_ = false;    // attached to a server, and in the process's list of them
};

} // namespace ib::client
