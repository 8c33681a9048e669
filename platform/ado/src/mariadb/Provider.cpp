// The MariaDB provider: connections, statements and server cursors of the engine layer behind
// the family's provider seam (see Provider.h).
#include "mariadb/Provider.h"

#include "mariadb/Handles.h"
#include "mariadb/Schema.h"
#include "mariadb/ServerCursor.h"
#include "mariadb/Values.h"

#include "provider/CatalogConnection.h"
#include "provider/CursorAdapter.h"
#include "provider/Schema.h"
#include "provider/SqlNames.h"

#include <quorvel/db/DatabaseError.h>
#include <quorvel/rtl/Message.h>
#include <quorvel/rtl/ScopeGuard.h>
#include <quorvel/rtl/Strings.h>

#include <cctype>
#include <utility>

namespace ado::mariadb {

namespace {

using provider::TFieldKind;

using provider::IdentPart;
using provider::IdentStart;

// A bookmark: the row key's values as they came (one Variant, or an array of them); integers as
// integers, everything else as its bytes, exact.
rtl::Variant BookmarkValue(const TValue& Value) {
  switch (Value.Kind) {
  case TValue::TKind::Null:
    return rtl::Variant::Null();
  case TValue::TKind::Integer:
    return rtl::Variant(Value.Int);
  case TValue::TKind::Float:
    return rtl::Variant(Value.Real);
  case TValue::TKind::Unsigned:
    // Int holds the raw bits, so a value beyond the signed range would read as negative; Int = -1
    // here becomes the text "18446744073709551615".
    return rtl::Variant(std::to_string(static_cast<uint64_t>(Value.Int)));
  default:
    // Text and Binary both end here: decimals, dates and times keep the exact characters the
    // server wrote, so a key goes back unchanged.
    return rtl::Variant(Value.Bytes);
  }
}

// ---- a statement

class TProviderCommand final : public provider::TCommand {
public:
  // Members are built in the order they are declared. Statement_ reads Who before Who_ takes it
  // over, and Context_ reads Who_, since Who has been moved from by then; reordering the fields
  // breaks this.
  TProviderCommand(TConnection& Engine, TTranslatedSql Translated, std::string Who)
      : Engine_(Engine), Statement_(Engine.Handle(), Translated.Sql, "Preparing the SQL of " + Who),
        Names_(std::move(Translated.Names)), Places_(std::move(Translated.Places)),
        Who_(std::move(Who)), Context_("Running the SQL of " + Who_) {
    // A fresh TValue is Null, so a parameter that was never bound is sent as NULL.
    Params_.resize(Names_.size());
    Decimals_.resize(Names_.size());
  }

  int ParameterCount() const override { return static_cast<int>(Names_.size()); }
  // Parameters count from 1. A number out of range and a plain "?" both give an empty name.
  std::string ParameterName(int Param) const override {
    return Param >= 1 && Param <= static_cast<int>(Names_.size()) ? Names_[size_t(Param - 1)]
                                                                  : std::string();
  }
  void Bind(int Param, const rtl::Variant& Value) override {
    // The checked access throws for a number outside 1..size (0 wraps to a huge index), so the
    // unchecked index on the next line is reached only with a valid one.
    Params_.at(static_cast<size_t>(Param - 1)) = ParamOf(Value, db::TFieldType::ftUnknown, Param);
    // Set on each Bind, so binding a non-decimal over a decimal takes Execute back to its short
    // path.
    Decimals_[static_cast<size_t>(Param - 1)] = Value.VarType() == rtl::TVarType::Decimal;
  }

  int ColumnCount() const override { return static_cast<int>(Statement_.Columns().size()); }
  std::string ColumnName(int Column) const override {
    return Statement_.Columns()[static_cast<size_t>(Column)].Name;
  }
  TFieldKind ColumnKind(int Column) const override { return Declared(Column).Kind; }
  int ColumnLength(int Column) const override { return Declared(Column).Length; }

  // Values is one flat list, row after row: the value of row r, column c is at r * width + c. Both
  // outputs are built in locals and moved at the end, so a failure halfway leaves the caller's
  // vectors as they were.
  size_t ReadRows(std::vector<TFieldKind>& Kinds, std::vector<rtl::Variant>& Values) override {
    Run();
    const size_t width = Statement_.Columns().size();
    std::vector<TFieldKind> kinds = Kinds;
    // A kind the caller already knows wins; only unknown ones are filled from the server's
    // metadata. Columns beyond the end of Kinds are converted with a default kind.
    for (size_t c = 0; c < width && c < kinds.size(); ++c)
      if (kinds[c].Type == db::TFieldType::ftUnknown)
        kinds[c] = Declared(static_cast<int>(c)).Kind;
    std::vector<rtl::Variant> values;
    std::vector<TValue> row;
    size_t rows = 0;
    while (Statement_.Fetch(row, Context_)) {
      for (size_t c = 0; c < width; ++c)
        values.push_back(VariantOf(row[c], c < kinds.size() ? kinds[c] : TFieldKind{}));
      ++rows;
    }
    Kinds = std::move(kinds);
    Values = std::move(values);
    return rows;
  }

  // A decimal the server would keep as another number (rounded to the column's scale: the
  // server only notes it) is refused: with a decimal bound, the statement runs inside a
  // savepoint (or a transaction of its own), which is undone when the server noted a truncated
  // or out-of-range value.
  int64_t Execute() override {
    std::string decimals;
    for (size_t i = 0; i < Params_.size(); ++i)
      if (Decimals_[i])
        decimals += (decimals.empty() ? "" : ", ") + rtl::Quoted(Params_[i].Bytes);
    // With no decimal bound there is nothing to check, so the extra round trips for the savepoint
    // and the warnings are spared.
    if (decimals.empty()) {
      Run();
      Statement_.Release();
      return Statement_.ChangedRows();
    }
    // START TRANSACTION inside an open transaction would commit it implicitly, so within the
    // application's transaction a savepoint is used and only this statement can be undone.
    const bool own = !Engine_.InTransaction();
    Engine_.Execute(own ? "START TRANSACTION" : "SAVEPOINT qv_exact_decimals", Context_);
    // Armed only once the transaction or savepoint exists. It fires on every throw below: a failed
    // run, a refused decimal or a failed commit.
    rtl::TScopeExit undo([this, own]() noexcept {
      Engine_.ExecuteQuietly(own ? "ROLLBACK" : "ROLLBACK TO SAVEPOINT qv_exact_decimals");
    });
    Run();
    Statement_.Release();
    const int64_t changed = Statement_.ChangedRows();
    // The warnings belong to the last statement, so they are read before anything else is sent.
    // They are all fetched before the loop body starts, which lets NumericColumn run its own
    // query. For example, 1.005 stored in a DECIMAL(10,2) column leaves code 1265 and is refused.
    for (const TConnection::TWarning& warning : Engine_.Warnings(Context_))
      if ((warning.Code == TruncatedCode || warning.Code == OutOfRangeCode) &&
          NumericColumn(warning.Message))
        db::DatabaseError(Who_, "decimal " + decimals + " cannot be stored exactly: " +
                                    warning.Message + "; nothing was written");
    // The guard is released only after this succeeds, so a failing COMMIT still leads to the
    // ROLLBACK.
    Engine_.Execute(own ? "COMMIT" : "RELEASE SAVEPOINT qv_exact_decimals", Context_);
    undo.Release();
    return changed;
  }

private:
  TColumnType Declared(int Column) const {
    return MapType(Statement_.Columns()[static_cast<size_t>(Column)]);
  }
  // Spreads the values by parameter over the "?" places. For ":a, :b, :a" Places_ is {0, 1, 0}, so
  // the first value is sent twice. Params_ is left intact, and a second run reuses what was bound.
  void Run() {
    std::vector<TValue> places;
    places.reserve(Places_.size());
    for (const size_t name : Places_)
      places.push_back(Params_[name]);
    Statement_.Run(places, Context_);
  }

  // Whether the column a note names ("... for column 'c' at row 1") is a number in some table
  // of the database: such a note means a number changed (a time column notes a date it drops).
  bool NumericColumn(const std::string& Message) {
    // The 8 is the length of "column '". In "Data truncated for column 'price' at row 1" start is
    // 19 and the closing quote is at 32, so the name is the 32 - 19 - 8 = 5 characters from 27. A
    // missing start is passed on as npos, so 8 is never added to it.
    const size_t start = Message.find("column '");
    const size_t end = start == std::string::npos ? start : Message.find('\'', start + 8);
    if (end == std::string::npos)
      return true; // a note that names no column: refused, to be sure
    TValue name;
    name.Kind = TValue::TKind::Text;
    name.Bytes = Message.substr(start + 8, end - start - 8);
    std::vector<std::vector<TValue>> rows;
    Engine_.Query("SELECT 1 FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                  "AND COLUMN_NAME = ? AND DATA_TYPE IN ('decimal', 'float', 'double', "
                  "'tinyint', 'smallint', 'mediumint', 'int', 'bigint') LIMIT 1",
                  std::span(&name, 1), rows, Context_);
    return !rows.empty();
  }

  // The server's notes of a value it changed to store it.
  static constexpr int TruncatedCode = 1265;  // "Data truncated for column ..."
  static constexpr int OutOfRangeCode = 1264; // "Out of range value for column ..."

  // Held by reference: the connection must outlive the command.
  TConnection& Engine_;
  TStatement Statement_;
  std::vector<std::string> Names_; // the parameters' names, by number
  std::vector<size_t> Places_;     // the parameter each "?" binds
  std::string Who_;
  std::string Context_;
  std::vector<TValue> Params_; // the bound values, by number
  std::vector<bool> Decimals_; // which of them are decimals
};

// ---- a server cursor

class TProviderCursor final
    : public provider::TCursorAdapter<TProviderCursor, TServerCursor, TValue> {
public:
  TProviderCursor(TConnection& Engine, TCatalogTable Table, std::string_view Index)
      : TCursorAdapter(mariadb::Describe(Table), Engine, Table, Index) {}

  // The same conversion ReadRows uses, so a column gives the same Variant through a cursor as
  // through a command.
  rtl::Variant FieldValue(const TValue& Raw, const TFieldKind& Kind) const {
    return VariantOf(Raw, Kind);
  }
  db::TBookmark BookmarkOf(std::span<const TValue> Locator) const {
    std::vector<rtl::Variant> values;
    for (const TValue& v : Locator)
      values.push_back(BookmarkValue(v));
    return provider::LocatorBookmark(std::move(values));
  }
  // The reverse of BookmarkOf. Bookmarks hold most keys as plain text, so the type of the
  // locator's column is passed as a hint for turning each value back into a parameter.
  bool GotoBookmark(const db::TBookmark& Bookmark) override {
    const std::span<const int> columns = Cursor().LocatorColumns();
    return Cursor().GotoLocator(
        provider::LocatorOf<TValue>(Bookmark, [&](const rtl::Variant& Value, size_t i) {
          const db::TFieldType hint = i < columns.size()
                                          ? Fields()[static_cast<size_t>(columns[i])].Type
                                          : db::TFieldType::ftUnknown;
          return ParamOf(Value, hint, static_cast<int>(i) + 1);
        }));
  }
};

// ---- a connection

class TProviderConnection final
    : public provider::TCatalogConnection<TConnection, TCatalogTable, TProviderCursor> {
public:
  explicit TProviderConnection(const TConnectOptions& Options) : TCatalogConnection(Options) {}

  std::string_view ProviderName() const noexcept override { return mariadb::ProviderName; }
  bool Supports(provider::TCapability) const noexcept override { return true; }

  void Execute(std::string_view Sql) override {
    Engine().Execute(Sql, "Running SQL on database " + Engine().Describe());
  }
  // The flag follows the statement, so a START TRANSACTION that fails leaves it unset.
  // TProviderCommand::Execute relies on it to choose between a savepoint and its own transaction.
  void BeginTrans() override {
    Execute("START TRANSACTION");
    Engine().SetInTransaction(true);
  }
  void CommitTrans() override {
    // If this raises, the flag stays set and the transaction still counts as open.
    Execute("COMMIT");
    Engine().SetInTransaction(false);
  }
  void RollbackTrans() override {
    Execute("ROLLBACK");
    Engine().SetInTransaction(false);
  }

  std::unique_ptr<provider::TCommand> Prepare(std::string_view Sql, std::string_view Who) override {
    TTranslatedSql translated = TranslateSql(Sql);
    // Refuses text with no statement (empty or only comments) as well as text with several, since
    // a prepared statement holds exactly one.
    if (translated.Statements != 1)
      provider::RaiseStatementCount(translated.Statements, Who);
    return std::make_unique<TProviderCommand>(Engine(), std::move(translated), std::string(Who));
  }
};

} // namespace

// One pass, in which each branch consumes a whole token and moves i past it, so quotes and
// comments are never searched for parameters. "a = :x OR b = :x OR c = ?" gives "a = ? OR b = ? OR
// c = ?", Names {"x", ""} and Places {0, 0, 1}.
TTranslatedSql TranslateSql(std::string_view Sql) {
  TTranslatedSql out;
  bool content = false; // the current statement holds something but comments and spaces
  size_t i = 0;
  const size_t n = Sql.size();
  const auto copyUntil = [&](size_t End) {
    out.Sql.append(Sql.substr(i, End - i));
    i = End;
  };
  while (i < n) {
    const char c = Sql[i];
    if ((c == '-' && i + 2 < n && Sql[i + 1] == '-' &&
         std::isspace(static_cast<unsigned char>(Sql[i + 2]))) ||
        c == '#') {
      // Comments are copied without setting content, so "SELECT 1; -- done" still counts as one
      // statement. The newline is left for the next turn.
      const size_t end = Sql.find('\n', i);
      copyUntil(end == std::string_view::npos ? n : end);
    } else if (c == '/' && i + 1 < n && Sql[i + 1] == '*') {
      const size_t end = Sql.find("*/", i + 2);
      copyUntil(end == std::string_view::npos ? n : end + 2);
    } else if (c == '\'' || c == '"' || c == '`') {
      // A doubled quote is the quote itself; in strings a backslash escapes the next character.
      size_t j = i + 1;
      while (j < n) {
        // Backticks have no backslash escape, so there a backslash is an ordinary character.
        if (c != '`' && Sql[j] == '\\') {
          j += 2;
        } else if (Sql[j] == c) {
          if (j + 1 < n && Sql[j + 1] == c)
            j += 2;
          else
            break;
        } else {
          ++j;
        }
      }
      content = true;
      // An unclosed quote leaves j at n, or at n + 1 after a trailing backslash; the minimum keeps
      // the copy inside the text.
      copyUntil(std::min(j + 1, n));
    } else if (c == ':' && i + 1 < n && IdentStart(Sql[i + 1]) &&
               (i == 0 || !IdentPart(Sql[i - 1]))) {
      // A colon directly after an identifier character does not get here and is copied as it
      // stands.
      size_t j = i + 1;
      while (j < n && IdentPart(Sql[j]))
        ++j;
      const std::string name(Sql.substr(i + 1, j - i - 1));
      size_t number = 0;
      // Names are compared exactly, so ":Id" and ":ID" are two parameters. The empty names of
      // plain "?" places never match, as a name here has at least one character.
      while (number < out.Names.size() && out.Names[number] != name)
        ++number;
      if (number == out.Names.size())
        out.Names.push_back(name);
      out.Places.push_back(number);
      out.Sql += "?";
      content = true;
      i = j;
    } else if (c == '?') {
      // The index is taken before the name is added, so it points at the new entry. Each "?" is a
      // parameter of its own.
      out.Places.push_back(out.Names.size());
      out.Names.emplace_back(); // a place without a name
      content = true;
      copyUntil(i + 1);
    } else if (c == ';') {
      // Empty statements do not count: "SELECT 1;;" holds one.
      if (content)
        ++out.Statements;
      content = false;
      copyUntil(i + 1);
    } else {
      // The cast matters for UTF-8 text: isspace is undefined for negative char values.
      if (!std::isspace(static_cast<unsigned char>(c)))
        content = true;
      copyUntil(i + 1);
    }
  }
  // The last statement needs no closing semicolon.
  if (content)
    ++out.Statements;
  if (out.Statements > 2)
    out.Statements = 2;
  return out;
}

std::unique_ptr<provider::TConnection> OpenProvider(const provider::TConnectionParams& Params,
                                                    std::string_view Who) {
  TConnectOptions options;
  options.Database = Params.Value("Database");
  // A name of spaces only is refused like a missing one; otherwise the value is used as written,
  // untrimmed.
  if (rtl::TrimSpaces(options.Database).empty())
    db::DatabaseError(Who, "the connection string names no Database");
  options.Host = Params.Value("Host", "localhost");
  options.Port = Params.Number("Port", 3306, Who);
  options.Socket = Params.Value("Socket");
  options.User = Params.Value("User ID");
  // Find tells a missing key from an empty one: "Password=" sets an empty password, while no key
  // leaves the option unset and MYSQL_PWD applies.
  if (const std::string* password = Params.Find("Password"))
    options.Password = *password;
  options.ConnectTimeoutSeconds = Params.Number("Connect Timeout", 10, Who);
  return std::make_unique<TProviderConnection>(options);
}

} // namespace ado::mariadb
