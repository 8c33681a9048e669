// The ADO connection: the connection string, opening and closing the database file, and the
// data sets that read through it.
#include "ado/ADODB.h"

#include "provider/Provider.h"

#include "db/DatabaseError.h"

#include <algorithm>
#include <utility>

namespace ado {

namespace {

std::string_view Trim(std::string_view Text) {
  const size_t first = Text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos)
    return {};
  const size_t last = Text.find_last_not_of(" \t\r\n");
  return Text.substr(first, last - first + 1);
}

// The keys and values of a connection string ("Key=Value;Other=..."), in the order written. A
// value may stand in double or single quotes, with the quote doubled inside.
provider::TConnectionParams ParseConnectionString(std::string_view Text) {
  std::vector<std::pair<std::string, std::string>> items;
  size_t at = 0;
  while (at < Text.size()) {
    const size_t equals = Text.find('=', at);
    const size_t semicolon = Text.find(';', at);
    if (equals == std::string_view::npos ||
        (semicolon != std::string_view::npos && semicolon < equals)) {
      // A part without '=': nothing to read; go on after it.
      if (semicolon == std::string_view::npos)
        break;
      at = semicolon + 1;
      continue;
    }
    const std::string_view name = Trim(Text.substr(at, equals - at));
    size_t pos = equals + 1;
    while (pos < Text.size() && (Text[pos] == ' ' || Text[pos] == '\t'))
      ++pos;
    std::string value;
    if (pos < Text.size() && (Text[pos] == '"' || Text[pos] == '\'')) {
      const char quote = Text[pos++];
      while (pos < Text.size()) {
        if (Text[pos] == quote) {
          if (pos + 1 < Text.size() && Text[pos + 1] == quote) {
            value.push_back(quote);
            pos += 2;
            continue;
          }
          ++pos;
          break;
        }
        value.push_back(Text[pos++]);
      }
      const size_t end = Text.find(';', pos);
      at = end == std::string_view::npos ? Text.size() : end + 1;
    } else {
      const size_t end = Text.find(';', pos);
      value = std::string(Trim(
          Text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos)));
      at = end == std::string_view::npos ? Text.size() : end + 1;
    }
    items.emplace_back(std::string(name), std::move(value));
  }
  return provider::TConnectionParams(std::move(items));
}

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

void TADOConnection::SetConnected(bool Value) {
  if (Value)
    Open();
  else
    Close();
}

void TADOConnection::Open() {
  if (Connected())
    return;
  Engine_ = provider::Open(ParseConnectionString(ConnectionString_), Who(*this));
}

void TADOConnection::Close() {
  if (!Connected())
    return;
  // The data sets' cursors go before the file they read.
  const std::vector<TCustomADODataSet*> dataSets = DataSets_;
  for (TCustomADODataSet* dataSet : dataSets)
    dataSet->Close();
  Engine_.reset();
}

provider::TConnection& TADOConnection::Engine() {
  if (!Connected())
    db::DatabaseError(Who(*this), "the connection is not open");
  return *Engine_;
}

void TADOConnection::Execute(const std::string& SQL) {
  Engine().Execute(SQL);
}

std::vector<std::string> TADOConnection::TableNames() {
  return Engine().TableNames();
}

void TADOConnection::BeginTrans() {
  Engine().BeginTrans();
}

void TADOConnection::CommitTrans() {
  Engine().CommitTrans();
}

void TADOConnection::RollbackTrans() {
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
