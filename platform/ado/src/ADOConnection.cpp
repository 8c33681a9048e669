// The ADO connection: the connection string, opening and closing the database file, and the
// data sets that read through it.
#include "ado/ADODB.h"

#include "ConnectionString.h"
#include "provider/Provider.h"

#include "ado/ADOError.h"
#include "db/DatabaseError.h"
#include "rtl/Message.h"

#include <algorithm>
#include <cctype>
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

// How a key is named in a message: quoted, unless it is password-like, whose name may hold the
// password itself ("Password S3cret=x").
std::string KeyForMessage(std::string_view Key) {
  return provider::IsSecretKey(Key) ? std::string("a password-like key") : rtl::Quoted(Key);
}

// True when Value holds the start of a password-like key ("...;Password=" with the ';'
// missing, or swallowed by a quote; spaces before the '=' too, "... Password = "), so that the
// value is another key's text.
bool RunsIntoSecretKey(std::string_view Value) {
  for (size_t equals = Value.find('='); equals != std::string_view::npos;
       equals = Value.find('=', equals + 1)) {
    std::string_view before = Value.substr(0, equals);
    while (!before.empty() && (before.back() == ' ' || before.back() == '\t'))
      before.remove_suffix(1);
    const size_t start = before.find_last_of(";\"' \t");
    if (provider::IsSecretKey(before.substr(start == std::string_view::npos ? 0 : start + 1)))
      return true;
  }
  return false;
}

} // namespace

provider::TConnectionParams ParseConnectionString(std::string_view Text, std::string* Malformed) {
  std::vector<std::pair<std::string, std::string>> items;
  auto fault = [&](std::string_view Key, const char* What) {
    if (Malformed != nullptr && Malformed->empty())
      *Malformed = "the connection string's value of " + KeyForMessage(Key) + " " + What;
  };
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
      bool closed = false;
      while (pos < Text.size()) {
        if (Text[pos] == quote) {
          if (pos + 1 < Text.size() && Text[pos + 1] == quote) {
            value.push_back(quote);
            pos += 2;
            continue;
          }
          ++pos;
          closed = true;
          break;
        }
        value.push_back(Text[pos++]);
      }
      if (!closed) {
        fault(name, "opens a quote that is never closed");
        break;
      }
      const size_t end = Text.find(';', pos);
      const std::string_view after = Trim(
          Text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
      at = end == std::string_view::npos ? Text.size() : end + 1;
      if (!after.empty()) {
        fault(name, "has text after its closing quote");
        continue;
      }
    } else {
      const size_t end = Text.find(';', pos);
      value = std::string(Trim(
          Text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos)));
      at = end == std::string_view::npos ? Text.size() : end + 1;
    }
    if (RunsIntoSecretKey(value)) {
      fault(name, "runs into a password-like key; is a ';' missing?");
      continue;
    }
    items.emplace_back(std::string(name), std::move(value));
  }
  return provider::TConnectionParams(std::move(items));
}

std::vector<std::string> SecretPieces(std::string_view Text) {
  std::vector<std::string> pieces;
  std::string lower(Text);
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::string_view word : {"password", "pwd", "secret", "token"})
    for (size_t at = lower.find(word); at != std::string::npos; at = lower.find(word, at + 1)) {
      const size_t from = at + word.size();
      const size_t end = std::min(Text.find(';', from), Text.size());
      std::string_view rest = Text.substr(from, end - from);
      // Both the rest of the part and, when the part has a value, the value alone.
      for (std::string_view piece : {rest, rest.substr(std::min(rest.find('='), rest.size()))}) {
        while (!piece.empty() &&
               std::string_view(" \t\r\n=\"'").find(piece.front()) != std::string_view::npos)
          piece.remove_prefix(1);
        while (!piece.empty() &&
               std::string_view(" \t\r\n\"'").find(piece.back()) != std::string_view::npos)
          piece.remove_suffix(1);
        if (!piece.empty())
          pieces.emplace_back(piece);
      }
    }
  // The longest first, so that a piece inside another is not left half shown.
  std::sort(pieces.begin(), pieces.end(),
            [](const std::string& A, const std::string& B) { return A.size() > B.size(); });
  return pieces;
}

std::string WithoutSecrets(std::string Message, const std::vector<std::string>& Pieces) {
  for (const std::string& piece : Pieces)
    for (size_t at = Message.find(piece); at != std::string::npos; at = Message.find(piece, at + 3))
      Message.replace(at, piece.size(), "***");
  return Message;
}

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
    throw EADOError(WithoutSecrets(e.Message(), secrets), e.EngineCode(), e.ExtendedCode(),
                    WithoutSecrets(e.EngineMessage(), secrets), e.SqlState());
  } catch (const db::EDatabaseError& e) {
    throw db::EDatabaseError(WithoutSecrets(e.Message(), secrets));
  }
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
