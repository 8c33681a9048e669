// The connection components: TIBDatabase over the engine layer's connection, TIBTransaction
// over its transaction, and the bookkeeping that closes data sets when the database closes or
// their transaction ends.
#include <quorvel/interbase/IBDatabase.h>

#include "IBDatabaseParams.h"
#include "client/IBConnection.h"
#include "client/IBTransaction.h"
#include <quorvel/interbase/IBQuery.h>

#include <quorvel/db/DatabaseError.h>
#include <quorvel/rtl/Strings.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

namespace ib {

namespace {

// Opens and closes the engine attachment, starts and ends transactions, and keeps dependent data
// sets in step. A database lists its transactions and data sets, and a transaction lists the data
// sets that use it; these are plain pointers, so whoever goes first must tell the others. Close
// and DropDatabase run EndWork while the attachment still stands, and only then let it go. Commit
// and Rollback close the data sets prepared in the transaction, while the retaining forms leave
// them open. The Params lines are parsed on each attach.
std::string_view Trimmed(std::string_view Text) noexcept {
  while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t'))
    Text.remove_prefix(1);
  while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t' || Text.back() == '\r'))
    Text.remove_suffix(1);
  return Text;
}

// Name in lower case without the "isc_dpb_" prefix.
std::string ParamName(std::string_view Name) {
  std::string lower;
  for (char c : Trimmed(Name))
    lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  // Tested after lowering the case, so "ISC_DPB_USER_NAME" also becomes "user_name".
  if (lower.starts_with("isc_dpb_"))
    lower.erase(0, 8);
  return lower;
}

// Value as a count of at least 0 that fits an int; raises db::EDatabaseError, prefixed by Who,
// "parameter line LineNo: Fault" otherwise.
int Count(std::string_view Value, const std::string& Who, int LineNo, const char* Fault) {
  int count = 0;
  const auto [end, error] = std::from_chars(Value.data(), Value.data() + Value.size(), count);
  // The whole text has to be a number: "4096k" stops at the k and is refused, as are an empty
  // value, a negative one and one too large for an int.
  if (error != std::errc() || end != Value.data() + Value.size() || count < 0)
    db::DatabaseError(Who, "parameter line " + std::to_string(LineNo) + ": " + Fault);
  return count;
}

} // namespace

void ReadParams(const std::vector<std::string>& Lines, const std::string& Who,
                TDatabaseParams& Out) {
  int lineNo = 0;
  for (const std::string& line : Lines) {
    // Blank lines count too, so the number in a message matches the line's place in Params.
    ++lineNo;
    if (Trimmed(line).empty())
      continue;
    // Only the first '=' divides the line, so a value may itself contain one: "password=a=b" gives
    // "a=b".
    const size_t equals = line.find('=');
    if (equals == std::string::npos)
      db::DatabaseError(Who, "parameter line " + std::to_string(lineNo) +
                                 " is not of the form name=value");
    const std::string name = ParamName(std::string_view(line).substr(0, equals));
    const std::string_view value = Trimmed(std::string_view(line).substr(equals + 1));
    if (name == "user_name")
      Out.Connect.UserName = value;
    else if (name == "password")
      Out.Connect.Password = value;
    else if (name == "lc_ctype")
      Out.Connect.CharSet = value;
    else if (name == "sql_role_name")
      Out.Connect.RoleName = value;
    else if (name == "page_size")
      Out.PageSize = Count(value, Who, lineNo, "[page_size] is not a page size in bytes");
    else if (name == "connect_timeout")
      Out.Connect.ConnectTimeout =
          Count(value, Who, lineNo, "[connect_timeout] is not a number of seconds");
    else
      db::DatabaseError(Who, "parameter line " + std::to_string(lineNo) +
                                 " has an unknown name (known: user_name, password, lc_ctype, "
                                 "sql_role_name, page_size, connect_timeout)");
  }
}

namespace {

// Takes out every entry equal to Item. A list without it is left as it is, so removing twice does
// no harm.
template <class T> void Erase(std::vector<T*>& List, T* Item) noexcept {
  List.erase(std::remove(List.begin(), List.end(), Item), List.end());
}

} // namespace

// ---- TIBDatabase ----------------------------------------------------------------------------

void TIBDatabase::AbortServerAttachments() noexcept {
  client::TConnection::AbortServerAttachments();
}

QV_DEFINE_COMPONENT(TIBDatabase, vcl::TComponent)

TIBDatabase::TIBDatabase(vcl::TComponent* Owner)
    : vcl::TComponent(Owner), Connection_(std::make_unique<client::TConnection>()) {}

TIBDatabase::~TIBDatabase() {
  try {
    Close();
  } catch (...) {
    // The attachment is gone whatever the engine said; a destructor has no one to tell.
  }
  // The lists are emptied before anyone is told, so a data set or transaction that removes itself
  // in reply cannot disturb the loop.
  std::vector<TIBStatementDataSet*> dataSets;
  dataSets.swap(DataSets_);
  for (TIBStatementDataSet* dataSet : dataSets)
    dataSet->DatabaseGone();
  std::vector<TIBTransaction*> transactions;
  transactions.swap(Transactions_);
  for (TIBTransaction* transaction : transactions)
    transaction->DatabaseGone();
}

void TIBDatabase::SetDatabaseName(const std::string& Value) {
  if (Connected())
    db::DatabaseError(Name(),
                      "cannot change the database name while connected to [" + DatabaseName_ + "]");
  DatabaseName_ = Value;
}

void TIBDatabase::SetDefaultTransaction(TIBTransaction* Value) {
  // A transaction without a database is adopted, which also puts it in Transactions_; one that
  // runs elsewhere is refused before DefaultTransaction_ changes. Null clears the default.
  if (Value != nullptr && Value->DefaultDatabase() == nullptr)
    Value->SetDefaultDatabase(this);
  if (Value != nullptr && Value->DefaultDatabase() != this)
    db::DatabaseError(Name(), "transaction [" + Value->Name() + "] runs on another database");
  DefaultTransaction_ = Value;
}

bool TIBDatabase::Connected() const noexcept {
  return Connection_->Connected();
}

void TIBDatabase::SetConnected(bool Value) {
  if (Value)
    Open();
  else
    Close();
}

void TIBDatabase::Open() {
  if (Connected())
    return;
  Attach(false);
}

void TIBDatabase::CreateDatabase() {
  if (Connected())
    db::DatabaseError(Name(),
                      "cannot create a database while connected to [" + DatabaseName_ + "]");
  Attach(true);
}

void TIBDatabase::Attach(bool CreateNew) {
  if (DatabaseName_.empty())
    db::DatabaseError(Name(), "no database name");
  // Read before the engine is called, so a faulty line raises without any attempt to connect. The
  // page size matters only for a new database.
  TDatabaseParams params;
  ReadParams(Params_, Name(), params);
  if (CreateNew)
    Connection_->Create(DatabaseName_, params.Connect, params.PageSize);
  else
    Connection_->Attach(DatabaseName_, params.Connect);
}

// Statements are released first, then each transaction's data sets are closed, and only then is it
// rolled back. A rollback that fails does not keep the remaining transactions from being ended.
void TIBDatabase::EndWork() noexcept {
  for (TIBStatementDataSet* dataSet : DataSets_)
    dataSet->Unprepare();
  for (TIBTransaction* transaction : Transactions_) {
    transaction->CloseDataSets();
    if (!transaction->InTransaction())
      continue;
    try {
      transaction->Handle().Rollback();
    } catch (...) {
      // A transaction the engine cannot roll back is lost with the attachment all the same.
    }
  }
}

void TIBDatabase::Close() {
  if (!Connected())
    return;
  EndWork();
  Connection_->Detach();
}

void TIBDatabase::DropDatabase() {
  // Comes before EndWork, so that a refusal leaves data sets and transactions as they are.
  Connection_->RequireConnected("drop database [" + DatabaseName_ + "]");
  EndWork();
  Connection_->Drop();
}

void TIBDatabase::AddTransaction(TIBTransaction* Transaction) {
  if (std::find(Transactions_.begin(), Transactions_.end(), Transaction) == Transactions_.end())
    Transactions_.push_back(Transaction);
}

void TIBDatabase::RemoveTransaction(TIBTransaction* Transaction) noexcept {
  Erase(Transactions_, Transaction);
  // The default must not outlive its transaction, whose destructor comes through here.
  if (DefaultTransaction_ == Transaction)
    DefaultTransaction_ = nullptr;
}

void TIBDatabase::AddDataSet(TIBStatementDataSet* DataSet) {
  if (std::find(DataSets_.begin(), DataSets_.end(), DataSet) == DataSets_.end())
    DataSets_.push_back(DataSet);
}

void TIBDatabase::RemoveDataSet(TIBStatementDataSet* DataSet) noexcept {
  Erase(DataSets_, DataSet);
}

// ---- TIBTransaction -------------------------------------------------------------------------

QV_DEFINE_COMPONENT(TIBTransaction, vcl::TComponent)

TIBTransaction::TIBTransaction(vcl::TComponent* Owner)
    : vcl::TComponent(Owner), Handle_(std::make_unique<client::TTransaction>()) {}

TIBTransaction::~TIBTransaction() {
  // Data sets are closed while the transaction still exists. Users_ is then emptied before the
  // calls to TransactionGone, so a RemoveUser made from one of them finds nothing to change.
  CloseDataSets();
  std::vector<TIBStatementDataSet*> users;
  users.swap(Users_);
  for (TIBStatementDataSet* user : users)
    user->TransactionGone(this);
  if (DefaultDatabase_ != nullptr)
    DefaultDatabase_->RemoveTransaction(this);
  // Handle_ rolls back quietly when still active.
}

void TIBTransaction::SetDefaultDatabase(TIBDatabase* Value) {
  if (Value == DefaultDatabase_)
    return;
  if (InTransaction())
    db::DatabaseError(Name(), "cannot change the database of an active transaction");
  // Statements prepared in this transaction belong to the old database's attachment.
  const std::vector<TIBStatementDataSet*> users = Users_;
  // Walks a copy, as Unprepare may alter Users_. A user whose statement was prepared in another
  // transaction keeps it.
  for (TIBStatementDataSet* user : users)
    if (user->PreparedIn_ == this)
      user->Unprepare();
  // The old database also drops this transaction as its default if it was one.
  if (DefaultDatabase_ != nullptr)
    DefaultDatabase_->RemoveTransaction(this);
  DefaultDatabase_ = Value;
  if (Value != nullptr)
    Value->AddTransaction(this);
}

namespace {
// The last stamp a transaction took; constant-initialized, counted up on the one thread.
constinit std::uint64_t LastStamp = 0;
} // namespace

// Anything but read committed counts as a snapshot, including empty Params. The option is
// recognized in any case, with or without its prefix.
bool TIBTransaction::ReadsSnapshot() const {
  return std::none_of(Params_.begin(), Params_.end(), [](const std::string& Option) {
    return rtl::SameAsciiText(Option, "read_committed") ||
           rtl::SameAsciiText(Option, "isc_tpb_read_committed");
  });
}

bool TIBTransaction::InTransaction() const noexcept {
  return Handle_->Active();
}

void TIBTransaction::StartTransaction() {
  // One counter serves all transactions, so no two share a stamp: if one starts (1), another
  // starts (2) and the first commits, the first holds 3. The stamp moves on even when the start is
  // then refused.
  Stamp_ = ++LastStamp;
  if (DefaultDatabase_ == nullptr)
    db::DatabaseError(Name(), "cannot start a transaction without a database");
  if (!DefaultDatabase_->Connected())
    db::DatabaseError(Name(), "cannot start a transaction: database [" +
                                  DefaultDatabase_->DatabaseName() + "] is not open");
  Handle_->Start(DefaultDatabase_->Connection(), Params_);
}

void TIBTransaction::Commit() {
  Stamp_ = ++LastStamp;
  Handle_->Commit();
  // Reached only when the engine has committed; if Commit raises, the data sets stay open.
  CloseDataSets();
}

void TIBTransaction::Rollback() {
  Stamp_ = ++LastStamp;
  // Closes the data sets on leaving the method, also when the engine's rollback raises, unlike
  // Commit. CloseDataSets is noexcept, so it cannot throw while another exception is under way.
  struct TCloseAfter {
    TIBTransaction& Self;
    ~TCloseAfter() { Self.CloseDataSets(); }
  } closeAfter{*this};
  Handle_->Rollback();
}

void TIBTransaction::CommitRetaining() {
  // The data sets stay open here, so the new stamp is the only mark in this object that a commit
  // took place.
  Stamp_ = ++LastStamp;
  Handle_->CommitRetaining();
}

void TIBTransaction::RollbackRetaining() {
  Stamp_ = ++LastStamp;
  Handle_->RollbackRetaining();
}

void TIBTransaction::AddUser(TIBStatementDataSet* DataSet) {
  if (std::find(Users_.begin(), Users_.end(), DataSet) == Users_.end())
    Users_.push_back(DataSet);
}

void TIBTransaction::RemoveUser(TIBStatementDataSet* DataSet) noexcept {
  Erase(Users_, DataSet);
}

void TIBTransaction::CloseDataSets() noexcept {
  // Closing may change Users_, so a copy is walked. Users prepared in another transaction or
  // already closed are skipped, and closing takes nobody off the list by itself here.
  const std::vector<TIBStatementDataSet*> users = Users_;
  for (TIBStatementDataSet* user : users) {
    if (user->PreparedIn_ != this || !user->Active())
      continue;
    try {
      user->Close();
    } catch (...) {
      // Closing a read-only cursor fails only in the engine, which has ended it already.
    }
  }
}

} // namespace ib
