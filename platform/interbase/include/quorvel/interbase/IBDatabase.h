// The connection components of the InterBase family: TIBDatabase, one attachment to a Firebird
// database (a local file opened by the embedded engine, or "host:path" on a server), and
// TIBTransaction, the transaction its data sets run their statements in. The engine's handles
// stay inside the library; these components hold the family's engine layer by pointer.
#pragma once

#include <quorvel/interbase/Export.h>

#include <quorvel/vcl/Component.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ib {

namespace client {
class TConnection;
class TTransaction;
} // namespace client

class TIBTransaction;
class TIBStatementDataSet;

// One attachment to a Firebird database: a local file on the embedded engine, or host:path on
// a server.
class QV_IB_EXPORT TIBDatabase : public vcl::TComponent {
  QV_CLASS(TIBDatabase)
public:
  explicit TIBDatabase(vcl::TComponent* Owner);
  // Closes the database (see Close) and detaches its transactions and data sets from it.
  ~TIBDatabase() override;

  // A local file path (embedded engine, no server) or "host:path" / "host/port:path".
  const std::string& DatabaseName() const noexcept { return DatabaseName_; }
  // Raises db::EDatabaseError naming the database when it is connected.
  void SetDatabaseName(const std::string& Value);

  // "name=value" lines read when the database opens: user_name, password, lc_ctype (the
  // character set, UTF8 when not given), sql_role_name, page_size for CreateDatabase, and
  // connect_timeout, the seconds a server may take to answer the attach before it fails (0 or
  // none: the engine's own wait); the "isc_dpb_" prefix and letter case of names are accepted.
  // A user name or password that is not given comes from ISC_USER / ISC_PASSWORD (the user
  // defaults to SYSDBA). A password is never shown in a message.
  std::vector<std::string>& Params() noexcept { return Params_; }
  const std::vector<std::string>& Params() const noexcept { return Params_; }

  // The transaction data sets use when they name none; null when there is none. Setting one
  // also makes this database its default database when it has none.
  TIBTransaction* DefaultTransaction() const noexcept { return DefaultTransaction_; }
  void SetDefaultTransaction(TIBTransaction* Value);

  bool Connected() const noexcept;
  // Closes the client side of every attachment of the process to a server, from any thread
  // (a signal's watcher, say): a call waiting for a server that does not answer (stopped, cut
  // off) fails at once with the engine's error, and so does every later call on those
  // attachments, which are of no further use. For a program that is ending. Attachments of the
  // embedded engine are left alone.
  static void AbortServerAttachments() noexcept;
  // Open when Value is true, Close when false.
  void SetConnected(bool Value);
  // Attaches to DatabaseName with Params; does nothing when connected. Raises
  // db::EDatabaseError for an empty name or a parameter it does not know (naming the parameter,
  // never its value), EIBInterBaseError when the engine refuses (no such file, no server).
  void Open();
  // Closes every data set of the database, rolls back every transaction still active on it, and
  // detaches. Does nothing when not connected. Raises EIBInterBaseError when the engine fails to
  // detach; the database is closed afterwards in every case.
  void Close();
  // Creates the database file DatabaseName (text in the lc_ctype character set, UTF8 by
  // default) and stays connected to it. Raises as Open, and EIBInterBaseError when the file
  // exists already.
  void CreateDatabase();
  // Closes as Close does, then deletes the database and its file. Raises db::EDatabaseError when
  // not connected, EIBInterBaseError when the engine refuses (another attachment uses it).
  void DropDatabase();

  // The engine layer's attachment, for the family's transactions and data sets.
  client::TConnection& Connection() noexcept { return *Connection_; }

private:
  friend class TIBTransaction;
  friend class TIBStatementDataSet;

  void AddTransaction(TIBTransaction* Transaction);
  void RemoveTransaction(TIBTransaction* Transaction) noexcept;
  void AddDataSet(TIBStatementDataSet* DataSet);
  void RemoveDataSet(TIBStatementDataSet* DataSet) noexcept;
  // Closes the data sets and rolls back the transactions, before a detach or drop.
  void EndWork() noexcept;
  void Attach(bool CreateNew);

  std::unique_ptr<client::TConnection> Connection_; // the attachment, closed when not connected
  std::string DatabaseName_;                        // what Open attaches to
  std::vector<std::string> Params_;                 // "name=value" connection parameters
  TIBTransaction* DefaultTransaction_ = nullptr;    // for data sets that name none; not owned
  std::vector<TIBTransaction*> Transactions_;       // whose default database this is; not owned
  std::vector<TIBStatementDataSet*> DataSets_;      // whose database this is; not owned
};

// The transaction that the data sets of a database run their statements in.
class QV_IB_EXPORT TIBTransaction : public vcl::TComponent {
  QV_CLASS(TIBTransaction)
public:
  explicit TIBTransaction(vcl::TComponent* Owner);
  // Rolls back quietly when still active, and leaves its database and data sets.
  ~TIBTransaction() override;

  // The database the transaction runs on; null for none. Raises db::EDatabaseError naming the
  // transaction when it is active.
  TIBDatabase* DefaultDatabase() const noexcept { return DefaultDatabase_; }
  void SetDefaultDatabase(TIBDatabase* Value);

  // The engine's transaction options by name ("read_committed", "rec_version", "nowait",
  // "read", "lock_timeout=5", ...), read at StartTransaction; none: the engine's default
  // (concurrency, write, wait).
  std::vector<std::string>& Params() noexcept { return Params_; }
  const std::vector<std::string>& Params() const noexcept { return Params_; }

  bool InTransaction() const noexcept;
  bool Active() const noexcept { return InTransaction(); }
  // Changes at every start and end of the transaction (the retaining forms too) and is never
  // the same for two transactions of the process, so that what was read in the transaction can
  // tell whether it still holds.
  std::uint64_t Stamp() const noexcept { return Stamp_; }
  // True when the transaction reads one snapshot throughout: no "read_committed" option.
  bool ReadsSnapshot() const;

  // Starts the transaction. Raises db::EDatabaseError when it is active already, has no
  // database or its database is not connected, or an option is unknown (naming it), and
  // EIBInterBaseError when the engine refuses.
  void StartTransaction();
  // Commit and Rollback end the transaction and close every data set that runs in it (their
  // cursors end with it). The retaining forms keep the transaction and its cursors open. Each
  // raises db::EDatabaseError when the transaction is not active, EIBInterBaseError when the
  // engine refuses (a failed Commit leaves the transaction active).
  void Commit();
  void Rollback();
  void CommitRetaining();
  void RollbackRetaining();

  // The engine layer's transaction, for the family's data sets.
  client::TTransaction& Handle() noexcept { return *Handle_; }

private:
  friend class TIBDatabase;
  friend class TIBStatementDataSet;

  // A data set names this transaction or has a statement prepared in it.
  void AddUser(TIBStatementDataSet* DataSet);
  void RemoveUser(TIBStatementDataSet* DataSet) noexcept;
  // Closes the open data sets whose statements run in this transaction.
  void CloseDataSets() noexcept;
  // Its database is going away: forget it.
  void DatabaseGone() noexcept { DefaultDatabase_ = nullptr; }

  std::unique_ptr<client::TTransaction> Handle_; // the engine's transaction
  TIBDatabase* DefaultDatabase_ = nullptr;       // the database it runs on; not owned
  std::vector<std::string> Params_;              // option names
  std::uint64_t Stamp_ = 0;                      // see Stamp
  std::vector<TIBStatementDataSet*> Users_;      // data sets naming it or prepared in it
};

} // namespace ib
