// The PostgreSQL provider: connections, statements and server cursors of the engine layer
// behind the family's provider seam (see Provider.h).
#include "postgres/Provider.h"

#include "postgres/Handles.h"
#include "postgres/LibPq.h"
#include "postgres/Schema.h"
#include "postgres/ServerCursor.h"
#include "postgres/Values.h"

#include "provider/CatalogConnection.h"
#include "provider/CursorAdapter.h"
#include "provider/Schema.h"
#include "provider/SqlNames.h"

#include <quorvel/db/DatabaseError.h>
#include <quorvel/rtl/Strings.h>

#include <cctype>
#include <utility>

namespace ado::postgres {

namespace {

using provider::TFieldKind;

using provider::IdentPart;
using provider::IdentStart;

// A bookmark: the server's text of the locator's values, exact (a String, or an array of them).
db::TBookmark LocatorBookmark(std::span<const TParam> Locator) {
  // The order of the locator's values is kept and NULL stays distinct from an empty text, because
  // GotoBookmark below turns the same sequence back into parameters.
  std::vector<rtl::Variant> values;
  for (const TParam& p : Locator)
    values.push_back(p.Null ? rtl::Variant::Null() : rtl::Variant(p.Text));
  return provider::LocatorBookmark(std::move(values));
}

// ---- a statement

class TProviderCommand final : public provider::TCommand {
public:
  // The slots for bound values are counted from the server's description of the prepared
  // statement, not from Names, so a statement that writes $1 itself gets a slot although it has no
  // name. The body reads Description_, so Prepared.Description must already have been moved there.
  TProviderCommand(TConnection& Engine, TConnection::TPrepared Prepared,
                   std::vector<std::string> Names, std::string Who)
      : Engine_(Engine), Name_(std::move(Prepared.Name)), Names_(std::move(Names)),
        Context_("Running the SQL of " + Who), Description_(std::move(Prepared.Description)) {
    Params_.resize(static_cast<size_t>(LibPq().PQnparams(Description_.Handle())));
  }
  // Uses the connection one last time, so the connection must outlive each command prepared on it.
  ~TProviderCommand() override { Engine_.Deallocate(Name_); }

  int ParameterCount() const override { return static_cast<int>(Params_.size()); }
  std::string ParameterName(int Param) const override {
    return Param >= 1 && Param <= static_cast<int>(Names_.size()) ? Names_[size_t(Param - 1)]
                                                                  : std::string();
  }
  void Bind(int Param, const rtl::Variant& Value) override {
    // Param counts from 1 while libpq and Params_ count from 0: parameter 1 is type 0 and slot 0.
    // The value is converted for the type the server reports for the parameter, with -1 as a
    // parameter has no type modifier. A number outside the statement's parameters makes at() throw
    // instead of writing past the slots.
    const uint32_t type = LibPq().PQparamtype(Description_.Handle(), Param - 1);
    Params_.at(static_cast<size_t>(Param - 1)) = ParamOf(Value, MapType(type, -1).Kind.Type, Param);
  }

  int ColumnCount() const override { return Description_.Columns(); }
  std::string ColumnName(int Column) const override {
    // Column counts from 0 and must be below ColumnCount(): PQfname returns null outside that
    // range, and a std::string cannot be built from null.
    return LibPq().PQfname(Description_.Handle(), Column);
  }
  TFieldKind ColumnKind(int Column) const override { return Declared(Column).Kind; }
  int ColumnLength(int Column) const override { return Declared(Column).Length; }

  size_t ReadRows(std::vector<TFieldKind>& Kinds, std::vector<rtl::Variant>& Values) override {
    TResult result = Engine_.RunPrepared(Name_, Params_, Context_);
    const int width = result.Columns();
    // Kinds is read and written: a kind the caller has already chosen is kept, and ftUnknown is
    // replaced by the declared one, so the caller sees which kind each value was converted to.
    for (int c = 0; c < width && c < static_cast<int>(Kinds.size()); ++c)
      if (Kinds[size_t(c)].Type == db::TFieldType::ftUnknown)
        Kinds[size_t(c)] = Declared(c).Kind;
    // Values are laid out row after row: with 3 columns, row 1, column 2 is at 1 * 3 + 2 = 5. They
    // are gathered in a local vector, so a conversion that throws leaves the caller's Values as it
    // was.
    std::vector<rtl::Variant> values;
    values.reserve(static_cast<size_t>(result.Rows()) * static_cast<size_t>(width));
    for (int r = 0; r < result.Rows(); ++r)
      for (int c = 0; c < width; ++c)
        values.push_back(VariantOf(result, r, c, Kinds[size_t(c)]));
    Values = std::move(values);
    return static_cast<size_t>(result.Rows());
  }

  int64_t Execute() override { return Engine_.RunPrepared(Name_, Params_, Context_).ChangedRows(); }

private:
  // Answers from the description obtained at prepare time, so column kinds and lengths are known
  // before the statement has run.
  TColumnType Declared(int Column) const {
    return MapType(LibPq().PQftype(Description_.Handle(), Column),
                   LibPq().PQfmod(Description_.Handle(), Column));
  }

  TConnection& Engine_;
  std::string Name_;               // the prepared statement's name
  std::vector<std::string> Names_; // the parameters' names, by number
  std::string Context_;
  TResult Description_;        // its parameter and column types
  std::vector<TParam> Params_; // the bound values, by number
};

// ---- a server cursor

// The server's text of each value, converted for the field (see provider/CursorAdapter.h).
class TProviderCursor final
    : public provider::TCursorAdapter<TProviderCursor, TServerCursor, TParam> {
public:
  TProviderCursor(TConnection& Engine, TCatalogTable Table, std::string_view Index)
      : TCursorAdapter(postgres::Describe(Table), Engine, Table, Index) {}

  rtl::Variant FieldValue(const TParam& Raw, const TFieldKind& Kind) const {
    return VariantOf(Raw, Kind);
  }
  db::TBookmark BookmarkOf(std::span<const TParam> Locator) const {
    return LocatorBookmark(Locator);
  }
  bool GotoBookmark(const db::TBookmark& Bookmark) override {
    // Every bookmark value is turned back as a string, whatever its column's type, matching the
    // text that LocatorBookmark stored.
    return Cursor().GotoLocator(
        provider::LocatorOf<TParam>(Bookmark, [](const rtl::Variant& Value, size_t) {
          return ParamOf(Value, db::TFieldType::ftString, 1);
        }));
  }
};

// ---- a connection

class TProviderConnection final
    : public provider::TCatalogConnection<TConnection, TCatalogTable, TProviderCursor> {
public:
  explicit TProviderConnection(const TConnectOptions& Options) : TCatalogConnection(Options) {}

  std::string_view ProviderName() const noexcept override { return postgres::ProviderName; }
  bool Supports(provider::TCapability) const noexcept override { return true; }

  void Execute(std::string_view Sql) override {
    // The text goes to the engine without TranslateSql, so ":Name" is not replaced here and
    // several statements may be given.
    Engine().Execute(Sql, "Running SQL on database " + Engine().Describe());
  }

  std::unique_ptr<provider::TCommand> Prepare(std::string_view Sql, std::string_view Who) override {
    TTranslatedSql translated = TranslateSql(Sql);
    // Refuses an empty text (0) and several statements (2) before anything is sent to the server.
    if (translated.Statements != 1)
      provider::RaiseStatementCount(translated.Statements, Who);
    const std::string who(Who);
    return std::make_unique<TProviderCommand>(
        Engine(), Engine().Prepare(translated.Sql, "Preparing the SQL of " + who),
        std::move(translated.Names), who);
  }
};

} // namespace

// Scans the text once from left to right. Each pass recognises one token at i and moves i past it,
// copying it unchanged unless it is a parameter. Quotes, comments and dollar quotes are taken
// whole, which is why a ':' or ';' inside them has no effect.
TTranslatedSql TranslateSql(std::string_view Sql, bool Positional) {
  TTranslatedSql out;
  bool content = false; // the current statement holds something but comments and spaces
  size_t start = 0;     // where the current statement starts
  size_t i = 0;
  const size_t n = Sql.size();
  const auto copyUntil = [&](size_t End) {
    out.Sql.append(Sql.substr(i, End - i));
    i = End;
  };
  while (i < n) {
    const char c = Sql[i];
    if (c == '-' && i + 1 < n && Sql[i + 1] == '-') {
      // The newline itself is left for the next pass, and content is not set, so a text of
      // comments alone counts as no statement.
      const size_t end = Sql.find('\n', i);
      copyUntil(end == std::string_view::npos ? n : end);
    } else if (c == '/' && i + 1 < n && Sql[i + 1] == '*') {
      size_t j = i + 2;
      for (int depth = 1; j < n && depth > 0; ++j) {
        if (Sql[j] == '/' && j + 1 < n && Sql[j + 1] == '*')
          ++depth, ++j;
        else if (Sql[j] == '*' && j + 1 < n && Sql[j + 1] == '/')
          --depth, ++j;
      }
      copyUntil(std::min(j, n));
    } else if (c == '\'' || c == '"') {
      // E'...' strings take backslash escapes; elsewhere a doubled quote is the quote itself.
      const bool escapes = c == '\'' && i > 0 && (Sql[i - 1] == 'E' || Sql[i - 1] == 'e') &&
                           (i < 2 || !IdentPart(Sql[i - 2]));
      size_t j = i + 1;
      while (j < n) {
        if (escapes && Sql[j] == '\\') {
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
      // j is on the closing quote, hence the + 1. In an unclosed literal j is already n, or n + 1
      // after a final backslash, so the end is clamped.
      copyUntil(std::min(j + 1, n));
    } else if (c == '$' && i + 1 < n && !std::isdigit(static_cast<unsigned char>(Sql[i + 1])) &&
               (i == 0 || !IdentPart(Sql[i - 1]))) {
      // A dollar quote $tag$...$tag$ (the tag may be empty).
      size_t j = i + 1;
      while (j < n && IdentPart(Sql[j]) && Sql[j] != '$')
        ++j;
      if (j < n && Sql[j] == '$') {
        // The tag includes both dollar signs, so "$fn$" is closed only by the next "$fn$", and a
        // "$$" inside the body is plain text.
        const std::string_view tag = Sql.substr(i, j - i + 1);
        const size_t close = Sql.find(tag, j + 1);
        content = true;
        copyUntil(close == std::string_view::npos ? n : close + tag.size());
      } else {
        content = true;
        copyUntil(i + 1);
      }
    } else if (c == ':' && i + 1 < n && Sql[i + 1] == ':') {
      content = true;
      // Both colons are taken together; otherwise the second one in "x::int" would start a
      // parameter named "int".
      copyUntil(i + 2);
    } else if ((c == ':' || c == '@') && i + 1 < n && IdentStart(Sql[i + 1])) {
      size_t j = i + 1;
      while (j < n && IdentPart(Sql[j]))
        ++j;
      const std::string name(Sql.substr(i + 1, j - i - 1));
      // A repeated name reuses its first number, compared case-sensitively: ":a + :b + :a" becomes
      // "$1 + $2 + $1" with Names {a, b}. Positional gives "? + ? + ?" with Uses {0, 1, 0}.
      size_t number = 0;
      while (number < out.Names.size() && out.Names[number] != name)
        ++number;
      if (number == out.Names.size())
        out.Names.push_back(name);
      if (Positional) {
        out.Sql += "?";
        out.Uses.push_back(number);
      } else {
        out.Sql += "$" + std::to_string(number + 1);
      }
      content = true;
      i = j;
    } else if (c == ';') {
      // Spans are offsets into the given Sql, not out.Sql, whose length changes with each
      // parameter. The end leaves out the ';': "a; ;b" gives (0, 1) and (4, 5), and the blank
      // middle part is not counted.
      if (content) {
        ++out.Statements;
        out.Spans.emplace_back(start, i);
      }
      content = false;
      copyUntil(i + 1);
      // Must follow copyUntil, which has moved i past the ';'.
      start = i;
    } else {
      if (!std::isspace(static_cast<unsigned char>(c)))
        content = true;
      copyUntil(i + 1);
    }
  }
  // The last statement needs no ';' to count.
  if (content) {
    ++out.Statements;
    out.Spans.emplace_back(start, n);
  }
  // Only the count is capped: three statements give Statements 2 but three Spans.
  if (out.Statements > 2)
    out.Statements = 2;
  return out;
}

std::unique_ptr<provider::TConnection> OpenProvider(const provider::TConnectionParams& Params,
                                                    std::string_view Who) {
  TConnectOptions options;
  options.Database = Params.Value("Database");
  if (rtl::TrimSpaces(options.Database).empty())
    db::DatabaseError(Who, "the connection string names no Database");
  options.Host = Params.Value("Host", "localhost");
  // Read as a number first, so a malformed port is reported under Who before any connection is
  // tried, then turned back into text for the options.
  options.Port = std::to_string(Params.Number("Port", 5432, Who));
  options.User = Params.Value("User ID");
  options.Password = Params.Value("Password");
  options.ConnectTimeoutSeconds = Params.Number("Connect Timeout", 10, Who);
  return std::make_unique<TProviderConnection>(options);
}

} // namespace ado::postgres
