// The ADO connection: the connection string, opening and closing the database file, and the
// data sets that read through it.
#include <quorvel/ado/ADODB.h>

#include "ConnectionString.h"
#include "provider/Provider.h"

#include <quorvel/ado/ADOError.h>
#include <quorvel/db/DatabaseError.h>
#include <quorvel/rtl/Message.h>

#include <utility>

namespace ado {

namespace {

// The connection's name for messages: its component name, or its class name.
std::string Who(const TADOConnection& Connection) {
  return Connection.Name().empty() ? std::string(Connection.ClassName()) : Connection.Name();
}

} // namespace

QV_DEFINE_COMPONENT(TADOConnection, vcl::TComponent)

TADOConnection::TADOConnection(vcl::TComponent* Owner) : vcl::TComponent(Owner) {}

TADOConnection::~TADOConnection() {
  Close();
  for (TCustomADODataSet* dataSet : DataSets_)
    dataSet->Connection_ = nullptr;
  DataSets_.clear();
}

void TADOConnection::SetConnectionString(const std::string& Value) {
  if (Connected())
    db::DatabaseError(Who(*this), "cannot change the connection string of an open connection");
  ConnectionString_ = Value;
}

std::string TADOConnection::DataSource() const {
  return ParseConnectionString(ConnectionString_).Value("Data Source");
}

std::optional<std::string> TADOConnection::ConnectionValue(std::string_view Key) const {
  const provider::TConnectionParams params = ParseConnectionString(ConnectionString_);
  if (const std::string* value = params.Find(Key))
    return *value;
  return std::nullopt;
}

void TADOConnection::SetConnected(bool Value) {
  if (Value)
    Open();
  else
    Close();
}

void TADOConnection::Open() {
  if (Connected())
    return;
  std::string malformed;
  const provider::TConnectionParams params = ParseConnectionString(ConnectionString_, &malformed);
  // Whatever goes wrong, no message shows a secret of the string: the parser names keys only,
  // and every message of the provider is cleared of the string's secret pieces on its way out.
  const std::vector<std::string> secrets = SecretPieces(ConnectionString_);
  try {
    if (!malformed.empty())
      db::DatabaseError(Who(*this), malformed);
    Engine_ = provider::Open(params, Who(*this));
  } catch (const EADOError& e) {
    EADOError::TEngineFailure failure = e.Failure();
    failure.Message = WithoutSecrets(failure.Message, secrets);
    throw EADOError(WithoutSecrets(e.Message(), secrets), std::move(failure));
  } catch (const db::EDatabaseError& e) {
    throw db::EDatabaseError(WithoutSecrets(e.Message(), secrets));
  }
}

void TADOConnection::Close() {
  if (!Connected())
    return;
  // The data sets' cursors go before the file they read.
  const std::vector<TCustomADODataSet*> dataSets = DataSets_;
  for (TCustomADODataSet* dataSet : dataSets) {
    dataSet->Close();
    dataSet->Structure_.reset();
  }
  Engine_.reset();
}

provider::TConnection& TADOConnection::Engine() {
  if (!Connected())
    db::DatabaseError(Who(*this), "the connection is not open");
  return *Engine_;
}

void TADOConnection::Execute(const std::string& SQL) {
  CountStatement();
  Engine().Execute(SQL);
}

std::vector<std::string> TADOConnection::TableNames() {
  return Engine().TableNames();
}

void TADOConnection::BeginTrans() {
  CountStatement();
  Engine().BeginTrans();
}

void TADOConnection::CommitTrans() {
  CountStatement();
  Engine().CommitTrans();
}

void TADOConnection::RollbackTrans() {
  CountStatement();
  Engine().RollbackTrans();
}

bool TADOConnection::InTransaction() const noexcept {
  return Connected() && Engine_->InTransaction();
}

void TADOConnection::AddDataSet(TCustomADODataSet* DataSet) {
  if (std::find(DataSets_.begin(), DataSets_.end(), DataSet) == DataSets_.end())
    DataSets_.push_back(DataSet);
}

void TADOConnection::RemoveDataSet(TCustomADODataSet* DataSet) noexcept {
  DataSets_.erase(std::remove(DataSets_.begin(), DataSets_.end(), DataSet), DataSets_.end());
}

// ---- TParameters

void TParameters::SetValue(std::string_view Name, const rtl::Variant& Value) {
  for (auto& item : Items_)
    if (db::SameFieldName(item.first, Name)) {
      item.second = Value;
      return;
    }
  Items_.emplace_back(std::string(Name), Value);
}

const rtl::Variant* TParameters::Find(std::string_view Name) const noexcept {
  for (const auto& item : Items_)
    if (db::SameFieldName(item.first, Name))
      return &item.second;
  return nullptr;
}

} // namespace ado
