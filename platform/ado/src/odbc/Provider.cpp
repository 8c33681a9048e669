// The ODBC provider: connections, statements and server cursors of the engine layer behind the
// family's provider seam (see Provider.h).
#include "odbc/Provider.h"

#include "odbc/Handles.h"
#include "odbc/Schema.h"
#include "odbc/ServerCursor.h"
#include "odbc/Values.h"

#include "postgres/Provider.h"
#include "provider/CatalogConnection.h"
#include "provider/CursorAdapter.h"
#include "provider/Schema.h"
#include "provider/Secrets.h"

#include <quorvel/db/DatabaseError.h>
#include <quorvel/db/FieldDef.h>
#include <quorvel/rtl/ScopeGuard.h>
#include <quorvel/rtl/Strings.h>

#include <optional>
#include <utility>

namespace ado::odbc {

namespace {

using provider::TFieldKind;

// ---- a statement

class TProviderCommand final : public provider::TCommand {
  // Ends the statement's result when the scope ends, so that it runs again.
  auto Closer() {
    return rtl::TScopeExit([this]() noexcept { Statement_.Close(); });
  }
  // Runs the statement with each parameter's value at each of its places.
  void Run() {
    std::vector<TValue> values;
    for (const size_t use : Uses_)
      values.push_back(Params_[use]);
    Statement_.Execute(values, Context_);
  }

public:
  TProviderCommand(TConnection& Engine, postgres::TTranslatedSql Sql, const std::string& Who)
      : Statement_(Engine), Names_(std::move(Sql.Names)), Uses_(std::move(Sql.Uses)),
        Context_("Running the SQL of " + Who) {
    Statement_.Prepare(Sql.Sql, "Preparing the SQL of " + Who);
    Params_.resize(Names_.size());
    // Each parameter binds as the driver says its first place takes, where it can tell.
    Hints_.resize(Names_.size());
    for (size_t i = 0; i < Uses_.size(); ++i) {
      TSqlType type;
      if (!Hints_[Uses_[i]] && Statement_.ParameterType(static_cast<int>(i + 1), type))
        Hints_[Uses_[i]] = type;
    }
  }

  int ParameterCount() const override { return static_cast<int>(Names_.size()); }
  std::string ParameterName(int Param) const override {
    return Param >= 1 && Param <= static_cast<int>(Names_.size()) ? Names_[size_t(Param - 1)]
                                                                  : std::string();
  }
  void Bind(int Param, const rtl::Variant& Value) override {
    const std::optional<TSqlType>& hint = Hints_.at(static_cast<size_t>(Param - 1));
    Params_[static_cast<size_t>(Param - 1)] = ValueOf(Value, hint ? &*hint : nullptr, Param);
  }

  int ColumnCount() const override { return Statement_.ColumnCount(); }
  std::string ColumnName(int Column) const override { return Statement_.ColumnName(Column); }
  TFieldKind ColumnKind(int Column) const override {
    return MapType(Statement_.ColumnType(Column)).Kind;
  }
  int ColumnLength(int Column) const override {
    return MapType(Statement_.ColumnType(Column)).Length;
  }

  size_t ReadRows(std::vector<TFieldKind>& Kinds, std::vector<rtl::Variant>& Values) override {
    const auto close = Closer();
    Run();
    const int width = Statement_.ColumnCount();
    std::vector<TFieldKind> kinds = Kinds;
    kinds.resize(static_cast<size_t>(width));
    for (int c = 0; c < width; ++c)
      if (kinds[size_t(c)].Type == db::TFieldType::ftUnknown)
        kinds[size_t(c)] = ColumnKind(c);
    std::vector<rtl::Variant> values;
    size_t rows = 0;
    TValue value;
    while (Statement_.Fetch(Context_)) {
      for (int c = 0; c < width; ++c) {
        Statement_.Get(c, value, Context_);
        values.push_back(VariantOf(value, kinds[size_t(c)]));
      }
      ++rows;
    }
    for (size_t c = 0; c < Kinds.size() && c < kinds.size(); ++c)
      Kinds[c] = kinds[c];
    Values = std::move(values);
    return rows;
  }

  int64_t Execute() override {
    const auto close = Closer();
    Run();
    return Statement_.ChangedRows();
  }

private:
  TStatement Statement_;
  std::vector<std::string> Names_; // the parameters' names, by number
  std::vector<size_t> Uses_;       // for each "?", its parameter
  std::string Context_;
  std::vector<TValue> Params_;                 // the bound values, by number
  std::vector<std::optional<TSqlType>> Hints_; // the types the driver gave them, by number
};

// ---- a server cursor

// A bookmark: the driver's values of the locator (one Variant, or an array of them).
class TProviderCursor final
    : public provider::TCursorAdapter<TProviderCursor, TServerCursor, TValue> {
public:
  TProviderCursor(TConnection& Engine, TCatalogTable Table, std::string_view Index)
      : TCursorAdapter(odbc::Describe(Table), Engine, Table, Index) {}

  rtl::Variant FieldValue(const TValue& Raw, const TFieldKind& Kind) const {
    return VariantOf(Raw, Kind);
  }
  db::TBookmark BookmarkOf(std::span<const TValue> Locator) const {
    std::vector<rtl::Variant> values;
    const std::span<const int> columns = Cursor().LocatorColumns();
    for (size_t i = 0; i < Locator.size(); ++i)
      values.push_back(VariantOf(Locator[i], Fields()[size_t(columns[i])]));
    return provider::LocatorBookmark(std::move(values));
  }
  bool GotoBookmark(const db::TBookmark& Bookmark) override {
    const std::span<const int> columns = Cursor().LocatorColumns();
    return Cursor().GotoLocator(
        provider::LocatorOf<TValue>(Bookmark, [&](const rtl::Variant& Value, size_t i) {
          if (i >= columns.size())
            return TValue(); // one value too many: names no row
          return ValueOf(Value, &Cursor().Table().Columns[size_t(columns[i])].Type,
                         static_cast<int>(i + 1));
        }));
  }
};

// ---- a connection

class TProviderConnection final
    : public provider::TCatalogConnection<TConnection, TCatalogTable, TProviderCursor> {
public:
  TProviderConnection(const std::string& ConnectString, std::string Description,
                      std::vector<std::string> Secrets)
      : TCatalogConnection(ConnectString, std::move(Description), std::move(Secrets)) {}

  std::string_view ProviderName() const noexcept override { return odbc::ProviderName; }
  // No catalog function tells a key's collation; SQLite's driver names every key ascending.
  bool Supports(provider::TCapability Capability) const noexcept override {
    switch (Capability) {
    case provider::TCapability::DescendingKeys:
      return Engine().Dialect().Database != "SQLite";
    case provider::TCapability::CaseInsensitiveKeys:
      return false;
    default:
      return true;
    }
  }

  void Execute(std::string_view Sql) override {
    const postgres::TTranslatedSql translated = postgres::TranslateSql(Sql, true);
    std::vector<std::string> statements;
    for (const auto& [start, end] : translated.Spans)
      statements.emplace_back(Sql.substr(start, end - start));
    Engine().Execute(statements, "Running SQL on database " + Engine().Describe());
  }
  void BeginTrans() override { Engine().BeginTrans(); }
  void CommitTrans() override { Engine().EndTrans(true); }
  void RollbackTrans() override { Engine().EndTrans(false); }

  std::unique_ptr<provider::TCommand> Prepare(std::string_view Sql, std::string_view Who) override {
    postgres::TTranslatedSql translated = postgres::TranslateSql(Sql, true);
    if (translated.Statements != 1)
      provider::RaiseStatementCount(translated.Statements, Who);
    return std::make_unique<TProviderCommand>(Engine(), std::move(translated), std::string(Who));
  }
};

// Whether Value is already one value in braces as ODBC writes it ("{PostgreSQL Unicode}"): it
// starts with '{', ends with the one '}' that is not doubled.
bool InBraces(std::string_view Value) {
  if (Value.size() < 2 || Value.front() != '{' || Value.back() != '}')
    return false;
  const std::string_view inside = Value.substr(1, Value.size() - 2);
  for (size_t i = 0; i < inside.size(); ++i)
    if (inside[i] == '}' && (i + 1 == inside.size() || inside[++i] != '}'))
      return false;
  return true;
}

bool NeedsBraces(std::string_view Value) {
  return !InBraces(Value) && (Value.find_first_of(";{}") != std::string_view::npos ||
                              (!Value.empty() && (Value.front() == ' ' || Value.back() == ' ')));
}

} // namespace

std::string DriverConnectString(const provider::TConnectionParams& Params) {
  std::string out;
  const auto& items = Params.Items();
  for (size_t i = 0; i < items.size(); ++i) {
    const auto& [key, value] = items[i];
    const auto later = [&, &key = key] {
      for (size_t j = i + 1; j < items.size(); ++j)
        if (db::SameFieldName(items[j].first, key))
          return true;
      return false;
    };
    if (db::SameFieldName(key, "Provider") || later())
      continue;
    out += key + "=";
    if (NeedsBraces(value)) {
      out += "{";
      for (const char c : value)
        out += c == '}' ? std::string("}}") : std::string(1, c);
      out += "}";
    } else {
      out += value;
    }
    out += ";";
  }
  return out;
}

std::unique_ptr<provider::TConnection> OpenProvider(const provider::TConnectionParams& Params,
                                                    std::string_view Who) {
  const std::string* dsn = Params.Find("DSN");
  const std::string* driver = Params.Find("Driver");
  if ((dsn == nullptr || rtl::TrimSpaces(*dsn).empty()) &&
      (driver == nullptr || rtl::TrimSpaces(*driver).empty()))
    db::DatabaseError(Who, "the connection string names no DSN or Driver");
  // The data source in messages: its DSN or driver, and the database it names.
  std::string description = dsn != nullptr ? "DSN=" + *dsn : "Driver=" + *driver;
  for (const char* key : {"Database", "Server", "Port"})
    if (const std::string* value = Params.Find(key))
      description += std::string(";") + key + "=" + *value;
  std::vector<std::string> secrets;
  for (const auto& [key, value] : Params.Items())
    if (provider::IsSecretKey(key) && !value.empty())
      secrets.push_back(value);
  description = "[" + provider::WithoutSecrets(description, secrets) + "]";
  return std::make_unique<TProviderConnection>(DriverConnectString(Params), std::move(description),
                                               std::move(secrets));
}

} // namespace ado::odbc
