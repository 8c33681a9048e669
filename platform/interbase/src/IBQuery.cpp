// Data sets over statements: preparing, executing and describing a statement of the engine
// layer, filling the buffer of TIBCustomDataSet from its cursor a batch at a time, and the
// query's named parameters.
#include "interbase/IBQuery.h"

#include "client/IBConnection.h"
#include "client/IBStatement.h"
#include "client/IBTransaction.h"
#include "interbase/IBDatabase.h"

#include "db/DatabaseError.h"
#include "rtl/Exception.h"
#include "rtl/ScopeGuard.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

namespace ib {

namespace {

// The most bytes one character takes in the engine's character set CharSetId: the engine
// describes CHAR and VARCHAR lengths in bytes, fields count characters.
int BytesPerCharacter(int CharSetId) noexcept {
  switch (CharSetId) {
  case 3: // UNICODE_FSS
    return 3;
  case 4:  // UTF8
  case 69: // GB18030
    return 4;
  case 5:  // SJIS_0208
  case 6:  // EUCJ_0208
  case 44: // KSC_5601
  case 56: // BIG_5
  case 57: // GB_2312
  case 67: // GBK
  case 68: // CP943C
    return 2;
  default:
    return 1;
  }
}

// The field definition a column of the engine is read into.
db::TFieldDef FieldDefOf(const client::TSqlVarInfo& Column) {
  db::TFieldDef def;
  def.Required = !Column.Nullable;
  using T = db::TFieldType;
  switch (Column.Type) {
  case client::TSqlType::SmallInt:
    def.DataType = T::ftSmallint;
    break;
  case client::TSqlType::Integer:
    def.DataType = T::ftInteger;
    break;
  case client::TSqlType::BigInt:
    def.DataType = T::ftLargeint;
    break;
  case client::TSqlType::Numeric:
    def.DataType = T::ftBCD;
    def.Size = Column.Scale;
    break;
  case client::TSqlType::Float:
  case client::TSqlType::Double:
    def.DataType = T::ftFloat;
    break;
  case client::TSqlType::Date:
    def.DataType = T::ftDate;
    break;
  case client::TSqlType::Time:
    def.DataType = T::ftTime;
    break;
  case client::TSqlType::Timestamp:
    def.DataType = T::ftDateTime;
    break;
  case client::TSqlType::Char:
    def.DataType = T::ftFixedChar;
    def.Size = Column.Length / BytesPerCharacter(Column.CharSetId);
    break;
  case client::TSqlType::VarChar:
    def.DataType = T::ftString;
    def.Size = Column.Length / BytesPerCharacter(Column.CharSetId);
    break;
  case client::TSqlType::Blob:
    def.DataType = Column.SubType == 1 ? T::ftMemo : T::ftBlob;
    break;
  case client::TSqlType::Boolean:
    def.DataType = T::ftBoolean;
    break;
  case client::TSqlType::Null:
  case client::TSqlType::Array:
  case client::TSqlType::Unknown:
    def.DataType = T::ftUnknown;
    break;
  }
  return def;
}

// Value, a CHAR value as the engine gives it (padded to the bytes it reserves: four per
// character in UTF-8), padded only to Characters characters, as the column declares. A value
// whose text goes beyond that is left as it is.
rtl::Variant TrimPad(rtl::Variant&& Value, int Characters) {
  if (Value.VarType() != rtl::TVarType::String)
    return std::move(Value);
  const std::string_view text = Value.StringView();
  size_t at = 0;
  for (int count = 0; at < text.size() && count < Characters; ++count) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
      ++at;
  }
  if (at >= text.size() || text.find_first_not_of(' ', at) != std::string_view::npos)
    return std::move(Value);
  return rtl::Variant(text.substr(0, at));
}

bool IsIdentifierStart(char C) noexcept {
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_';
}

bool IsIdentifierChar(char C) noexcept {
  return IsIdentifierStart(C) || (C >= '0' && C <= '9') || C == '$';
}

// The closing delimiter of a q'<...>' literal opened with Open.
char QuoteCloser(char Open) noexcept {
  switch (Open) {
  case '(':
    return ')';
  case '[':
    return ']';
  case '{':
    return '}';
  case '<':
    return '>';
  default:
    return Open;
  }
}

// Copies Sql into EngineSql with every ":NAME" place outside string literals (also q'{...}'),
// quoted identifiers and comments made '?', and appends the places' names to Names in order. An
// unterminated literal or comment is copied to the end.
void FindParamPlaces(std::string_view Sql, std::string& EngineSql,
                     std::vector<std::string>& Names) {
  EngineSql.clear();
  EngineSql.reserve(Sql.size());
  const size_t n = Sql.size();
  size_t i = 0;
  // Copies Sql up to and including the first End found from From on, or to the end.
  const auto copyThrough = [&](size_t From, std::string_view End) {
    const size_t found = Sql.find(End, From);
    const size_t stop = found == std::string_view::npos ? n : found + End.size();
    EngineSql.append(Sql.substr(i, stop - i));
    i = stop;
  };
  while (i < n) {
    const char c = Sql[i];
    const char next = i + 1 < n ? Sql[i + 1] : '\0';
    if (c == '\'' || c == '"') {
      // A doubled quote inside is part of the literal: the scan just goes on after it.
      size_t j = i + 1;
      while (j < n && !(Sql[j] == c && (j + 1 >= n || Sql[j + 1] != c)))
        j += Sql[j] == c ? 2 : 1;
      const size_t stop = j < n ? j + 1 : n;
      EngineSql.append(Sql.substr(i, stop - i));
      i = stop;
    } else if (c == '-' && next == '-') {
      copyThrough(i + 2, "\n");
    } else if (c == '/' && next == '*') {
      copyThrough(i + 2, "*/");
    } else if ((c == 'q' || c == 'Q') && next == '\'' && i + 2 < n &&
               (i == 0 || !IsIdentifierChar(Sql[i - 1]))) {
      const char closer[] = {QuoteCloser(Sql[i + 2]), '\'', '\0'};
      copyThrough(i + 3, closer);
    } else if (c == ':' && IsIdentifierStart(next)) {
      size_t j = i + 1;
      while (j < n && IsIdentifierChar(Sql[j]))
        ++j;
      Names.emplace_back(Sql.substr(i + 1, j - i - 1));
      EngineSql.push_back('?');
      i = j;
    } else {
      EngineSql.push_back(c);
      ++i;
    }
  }
}

// One token of SQL text for reading its trailing ORDER BY: a word (an unquoted identifier or
// keyword, in upper case, as the engine stores it), a quoted identifier (its name), or anything
// else (a literal, a number, a sign), at its depth of parentheses.
struct TSqlToken {
  enum class TKind : uint8_t { Word, Quoted, Other } Kind;
  std::string Text; // the word or the name; the sign for Other (literals: empty)
  int Depth;        // parentheses open around it
  size_t At;        // where it starts in the text
};

// The tokens of Sql, comments and blanks left out; false when a literal, quoted identifier or
// comment does not end, or a parenthesis does not match.
bool SqlTokens(std::string_view Sql, std::vector<TSqlToken>& Tokens) {
  const size_t n = Sql.size();
  int depth = 0;
  for (size_t i = 0; i < n;) {
    const char c = Sql[i];
    const char next = i + 1 < n ? Sql[i + 1] : '\0';
    // Skips to just after End, found from From on; false when it is not there.
    const auto skipPast = [&](size_t From, std::string_view End) {
      const size_t found = Sql.find(End, From);
      i = found == std::string_view::npos ? n : found + End.size();
      return found != std::string_view::npos;
    };
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      ++i;
    } else if (c == '-' && next == '-') {
      skipPast(i + 2, "\n");
    } else if (c == '/' && next == '*') {
      if (!skipPast(i + 2, "*/"))
        return false;
    } else if (c == '\'' || c == '"') {
      std::string text;
      size_t j = i + 1;
      for (; j < n; ++j) {
        if (Sql[j] == c && (j + 1 >= n || Sql[j + 1] != c))
          break;
        text += Sql[j];
        j += Sql[j] == c ? 1 : 0;
      }
      if (j >= n)
        return false;
      Tokens.push_back({c == '"' ? TSqlToken::TKind::Quoted : TSqlToken::TKind::Other,
                        c == '"' ? text : std::string(), depth, i});
      i = j + 1;
    } else if ((c == 'q' || c == 'Q') && next == '\'' && i + 2 < n) {
      const char closer[] = {QuoteCloser(Sql[i + 2]), '\'', '\0'};
      const size_t at = i;
      if (!skipPast(i + 3, closer))
        return false;
      Tokens.push_back({TSqlToken::TKind::Other, std::string(), depth, at});
    } else if (IsIdentifierStart(c)) {
      size_t j = i;
      std::string word;
      for (; j < n && IsIdentifierChar(Sql[j]); ++j)
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(Sql[j])));
      Tokens.push_back({TSqlToken::TKind::Word, std::move(word), depth, i});
      i = j;
    } else {
      if (c == ')' && --depth < 0)
        return false;
      Tokens.push_back(
          {TSqlToken::TKind::Other, std::string(1, c), c == ')' ? depth + 1 : depth, i});
      if (c == '(')
        ++depth;
      ++i;
    }
  }
  return depth == 0;
}

bool IsWord(const TSqlToken& Token, std::string_view Word) {
  return Token.Kind == TSqlToken::TKind::Word && Token.Text == Word;
}

// Where Sql's trailing ORDER BY starts, when Sql is one SELECT whose rows a derived table holds
// with the same meaning once that ORDER BY is gone: it starts with SELECT (no WITH), has no
// UNION, and neither FIRST, SKIP, ROWS, OFFSET nor FETCH at its top (they choose rows by the
// order) nor a window function anywhere (OVER: its values follow the rows around). npos
// otherwise, or without an ORDER BY.
size_t KeyableOrderByAt(std::string_view Sql) {
  std::vector<TSqlToken> tokens;
  if (!SqlTokens(Sql, tokens) || tokens.empty() || !IsWord(tokens.front(), "SELECT"))
    return std::string_view::npos;
  size_t at = std::string_view::npos;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const TSqlToken& t = tokens[i];
    if (IsWord(t, "OVER"))
      return std::string_view::npos;
    if (t.Depth != 0)
      continue;
    for (const char* word : {"UNION", "FIRST", "SKIP", "ROWS", "OFFSET", "FETCH"})
      if (IsWord(t, word))
        return std::string_view::npos;
    if (i + 1 < tokens.size() && IsWord(t, "ORDER") && IsWord(tokens[i + 1], "BY"))
      at = t.At;
  }
  return at;
}

// The one table or view Sql's top FROM names, as stored (a quoted name as written, else in upper
// case), where that is all it selects from: FROM NAME [[AS] ALIAS] and then WHERE, GROUP,
// HAVING, PLAN, ORDER or the end, so that each row of the statement is at most one row of it.
// Empty for a join, a list, a derived table, a procedure, or text that does not scan.
std::string SingleRelationOf(std::string_view Sql) {
  std::vector<TSqlToken> tokens;
  if (!SqlTokens(Sql, tokens))
    return std::string();
  size_t i = 0;
  while (i < tokens.size() && !(tokens[i].Depth == 0 && IsWord(tokens[i], "FROM")))
    ++i;
  if (++i >= tokens.size() || tokens[i].Kind == TSqlToken::TKind::Other)
    return std::string();
  const std::string relation = tokens[i++].Text;
  const auto ends = [&](size_t At) {
    if (At == tokens.size())
      return true;
    for (const char* word : {"WHERE", "GROUP", "HAVING", "PLAN", "ORDER"})
      if (IsWord(tokens[At], word))
        return true;
    return false;
  };
  if (i < tokens.size() && IsWord(tokens[i], "AS"))
    ++i;
  if (!ends(i) && tokens[i].Kind != TSqlToken::TKind::Other)
    ++i; // the alias
  return ends(i) ? relation : std::string();
}

} // namespace

std::vector<TIBOrderColumn> TrailingOrderBy(std::string_view Sql) {
  std::vector<TSqlToken> tokens;
  if (!SqlTokens(Sql, tokens))
    return {};
  // The last ORDER BY outside parentheses, in a statement that is one SELECT (no UNION).
  size_t at = tokens.size();
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].Depth != 0)
      continue;
    if (IsWord(tokens[i], "UNION"))
      return {};
    if (i + 1 < tokens.size() && IsWord(tokens[i], "ORDER") && IsWord(tokens[i + 1], "BY"))
      at = i + 2;
  }
  // NAME [ASC | ASCENDING | DESC | DESCENDING], ... up to the end (or a closing ';').
  std::vector<TIBOrderColumn> order;
  for (size_t i = at; i < tokens.size();) {
    const TSqlToken& name = tokens[i++];
    if (name.Kind == TSqlToken::TKind::Other || name.Text.empty())
      return {};
    TIBOrderColumn column{name.Text, false};
    if (i < tokens.size() && (IsWord(tokens[i], "ASC") || IsWord(tokens[i], "ASCENDING"))) {
      ++i;
    } else if (i < tokens.size() &&
               (IsWord(tokens[i], "DESC") || IsWord(tokens[i], "DESCENDING"))) {
      column.Descending = true;
      ++i;
    }
    order.push_back(std::move(column));
    if (i == tokens.size())
      break;
    if (tokens[i].Kind != TSqlToken::TKind::Other)
      return {};
    if (tokens[i].Text == ";" && i + 1 == tokens.size())
      break;
    if (tokens[i].Text != ",")
      return {};
    ++i;
    if (i == tokens.size())
      return {};
  }
  return order;
}

// ---- TIBStatementDataSet --------------------------------------------------------------------

QV_DEFINE_CLASS(TIBStatementDataSet, TIBCustomDataSet)

TIBStatementDataSet::TIBStatementDataSet(vcl::TComponent* Owner)
    : TIBStatementDataSet(Owner, TIBCursorMode::cmBuffered) {}

TIBStatementDataSet::TIBStatementDataSet(vcl::TComponent* Owner, TIBCursorMode Mode)
    : TIBCustomDataSet(Owner), CursorMode_(Mode) {}

TIBStatementDataSet::~TIBStatementDataSet() {
  Unprepare();
  SetTransaction(nullptr);
  SetDatabase(nullptr);
}

void TIBStatementDataSet::SetDatabase(TIBDatabase* Value) {
  if (Value == Database_)
    return;
  Unprepare();
  if (Database_ != nullptr)
    Database_->RemoveDataSet(this);
  Database_ = Value;
  if (Value != nullptr)
    Value->AddDataSet(this);
}

void TIBStatementDataSet::SetTransaction(TIBTransaction* Value) {
  if (Value == Transaction_)
    return;
  Unprepare();
  TIBTransaction* old = Transaction_;
  Transaction_ = Value;
  if (old != nullptr && old != PreparedIn_)
    old->RemoveUser(this);
  if (Value != nullptr)
    Value->AddUser(this);
}

bool TIBStatementDataSet::Prepared() const noexcept {
  return Statement_ != nullptr && Statement_->Prepared();
}

void TIBStatementDataSet::Unprepare() noexcept {
  try {
    Close();
  } catch (...) {
    // Closing a read-only cursor cannot fail but in the engine, which has ended it already.
  }
  Statement_.reset();
  PreparedSql_.clear();
  ForgetPreparedIn();
}

void TIBStatementDataSet::ForgetPreparedIn() noexcept {
  TIBTransaction* old = PreparedIn_;
  PreparedIn_ = nullptr;
  if (old != nullptr && old != Transaction_)
    old->RemoveUser(this);
}

void TIBStatementDataSet::DatabaseGone() noexcept {
  Unprepare();
  Database_ = nullptr;
}

void TIBStatementDataSet::TransactionGone(TIBTransaction* Gone) noexcept {
  if (PreparedIn_ == Gone) {
    Unprepare();
    PreparedIn_ = nullptr;
  }
  if (Transaction_ == Gone)
    Transaction_ = nullptr;
}

TIBDatabase& TIBStatementDataSet::ConnectedDatabase() {
  if (Database_ == nullptr)
    db::DatabaseError(DisplayName(), "no database");
  if (!Database_->Connected())
    db::DatabaseError(DisplayName(), "database [" + Database_->DatabaseName() + "] is not open");
  return *Database_;
}

TIBTransaction& TIBStatementDataSet::ActiveTransaction() {
  TIBDatabase& database = ConnectedDatabase();
  TIBTransaction* transaction =
      Transaction_ != nullptr ? Transaction_ : database.DefaultTransaction();
  if (transaction == nullptr)
    db::DatabaseError(DisplayName(), "no transaction");
  if (transaction->DefaultDatabase() != &database)
    db::DatabaseError(DisplayName(),
                      "transaction [" + transaction->Name() + "] runs on another database");
  if (!transaction->InTransaction())
    transaction->StartTransaction();
  return *transaction;
}

client::TStatement& TIBStatementDataSet::PreparedStatement(const std::string& Sql) {
  TIBTransaction& transaction = ActiveTransaction();
  if (Statement_ != nullptr && PreparedIn_ == &transaction && PreparedSql_ == Sql)
    return *Statement_;
  Statement_.reset();
  PreparedSql_.clear();
  ForgetPreparedIn();
  auto statement =
      std::make_unique<client::TStatement>(Database_->Connection(), transaction.Handle());
  statement->Prepare(Sql);
  Statement_ = std::move(statement);
  PreparedSql_ = Sql;
  PreparedIn_ = &transaction;
  transaction.AddUser(this);
  return *Statement_;
}

void TIBStatementDataSet::BindParams(client::TStatement&) {}

bool TIBStatementDataSet::EngineOrdersAsThePlatform(db::TFieldType Type) noexcept {
  return !db::IsStringType(Type) && Type != db::TFieldType::ftBlob &&
         Type != db::TFieldType::ftBoolean && Type != db::TFieldType::ftUnknown;
}

int TIBStatementDataSet::OrderColumnField(const TIBOrderColumn& Column) const {
  if (Statement_ == nullptr)
    return -1;
  // The one field that is that column of a table under its own name; no other field may take
  // the name as an alias, which the ORDER BY could mean instead.
  int field = -1;
  for (int i = 0; i < Statement_->ColumnCount(); ++i) {
    const client::TSqlVarInfo& info = Statement_->ColumnInfo(i);
    const bool named = info.Name == Column.Name && !info.Relation.empty() &&
                       (info.Alias.empty() || info.Alias == info.Name);
    if (named || info.Alias == Column.Name) {
      if (!named || field >= 0)
        return -1;
      field = i;
    }
  }
  return field < FieldDefs().Count() ? field : -1;
}

std::vector<TIBCustomDataSet::TOrderKey>
TIBStatementDataSet::OrderOfColumns(const std::vector<TIBOrderColumn>& Columns) const {
  std::vector<TOrderKey> order;
  for (const TIBOrderColumn& c : Columns) {
    const int field = OrderColumnField(c);
    if (field < 0 || !EngineOrdersAsThePlatform(FieldDefs().Items(field).DataType))
      return order;
    order.push_back({static_cast<size_t>(field), false, c.Descending});
  }
  return order;
}

const client::TSqlVarInfo& TIBStatementDataSet::ColumnInfo(int Field) const {
  return Statement_->ColumnInfo(Field);
}

void TIBStatementDataSet::OpenCursor() {
  SetKeyColumns({}, {});
  Probes_.clear();
  client::TStatement& statement = PreparedStatement(StatementText());
  if (statement.ColumnCount() == 0)
    db::DatabaseError(DisplayName(), "the statement gives no rows; run it with ExecSQL");
  BindParams(statement);
  statement.Execute();
  // A failure while the columns are described leaves no cursor open.
  rtl::TScopeExit close([&statement]() noexcept { statement.CloseCursor(); });
  FieldDefs().Clear();
  const int count = statement.ColumnCount();
  for (int i = 0; i < count; ++i) {
    const client::TSqlVarInfo& column = statement.ColumnInfo(i);
    const db::TFieldDef def = FieldDefOf(column);
    // Two columns of one name (a join) become NAME and NAME_1, as fields need their own.
    std::string name = column.Alias.empty() ? column.Name : column.Alias;
    if (name.empty())
      name = "F_" + std::to_string(i + 1);
    const std::string base = name;
    for (int k = 1; FieldDefs().IndexOf(name) >= 0; ++k)
      name = base + "_" + std::to_string(k);
    FieldDefs().Add(
        name, def.DataType == db::TFieldType::ftUnknown ? db::TFieldType::ftString : def.DataType,
        def.Size, def.Required);
  }
  Row_.assign(static_cast<size_t>(count), rtl::Null());
  PaddedColumns_.clear();
  for (int i = 0; i < count; ++i) {
    const client::TSqlVarInfo& column = statement.ColumnInfo(i);
    if (column.Type == client::TSqlType::Char && BytesPerCharacter(column.CharSetId) > 1)
      PaddedColumns_.push_back(
          {static_cast<size_t>(i), column.Length / BytesPerCharacter(column.CharSetId)});
  }
  close.Release();
}

void TIBStatementDataSet::ReopenCursor() {
  // Only this statement's cursor: CloseCursor lets go of more (the keyed cursor's statements
  // and state), which an open data set keeps.
  if (Statement_ != nullptr)
    Statement_->CloseCursor();
  RestartBuffer();
  client::TStatement& statement = PreparedStatement(StatementText());
  BindParams(statement);
  statement.Execute();
}

void TIBStatementDataSet::CloseCursor() {
  SetKeyColumns({}, {});
  Probes_.clear();
  if (Statement_ != nullptr)
    Statement_->CloseCursor();
}

bool TIBStatementDataSet::FetchRows(size_t MaxRows) {
  if (Statement_ == nullptr || !Statement_->CursorOpen())
    return false;
  for (size_t n = 0; n < MaxRows; ++n) {
    if (!Statement_->FetchRow(Row_))
      return false;
    for (const TPaddedColumn& column : PaddedColumns_)
      Row_[column.Index] = TrimPad(std::move(Row_[column.Index]), column.Characters);
    AppendRow(Row_);
  }
  return true;
}

// ---- TIBParams ------------------------------------------------------------------------------

TIBParam& TIBParams::Items(int Index) {
  rtl::CheckListIndex(Index, Count(), "query parameters");
  return Items_[static_cast<size_t>(Index)];
}

const TIBParam& TIBParams::Items(int Index) const {
  rtl::CheckListIndex(Index, Count(), "query parameters");
  return Items_[static_cast<size_t>(Index)];
}

TIBParam* TIBParams::FindParam(std::string_view Name) noexcept {
  for (TIBParam& param : Items_)
    if (db::SameFieldName(param.Name, Name))
      return &param;
  return nullptr;
}

TIBParam& TIBParams::ParamByName(std::string_view Name) {
  TIBParam* param = FindParam(Name);
  if (param == nullptr)
    throw db::EDatabaseError("Parameter '" + std::string(Name) + "' not found");
  return *param;
}

// ---- TIBQuery -------------------------------------------------------------------------------

QV_DEFINE_COMPONENT(TIBQuery, TIBStatementDataSet)

TIBQuery::TIBQuery(vcl::TComponent* Owner) : TIBStatementDataSet(Owner) {}

TIBQuery::~TIBQuery() {
  // The hooks of this class end here; close while they still exist.
  Unprepare();
}

TIBParam& TIBQuery::ParamByName(std::string_view Name) {
  TIBParam* param = Params_.FindParam(Name);
  if (param == nullptr)
    db::DatabaseError(DisplayName(), "parameter '" + std::string(Name) + "' not found");
  return *param;
}

void TIBQuery::SetSQL(const std::string& Value) {
  Unprepare();
  SQL_ = Value;
  ParseParams();
}

void TIBQuery::SetParamCheck(bool Value) {
  if (Value == ParamCheck_)
    return;
  Unprepare();
  ParamCheck_ = Value;
  ParseParams();
}

void TIBQuery::ParseParams() {
  std::vector<TIBParam> old;
  old.swap(Params_.Items_);
  Places_.clear();
  if (!ParamCheck_) {
    EngineSql_ = SQL_;
    return;
  }
  std::vector<std::string> names;
  FindParamPlaces(SQL_, EngineSql_, names);
  for (const std::string& name : names) {
    TIBParam* param = Params_.FindParam(name);
    if (param == nullptr) {
      TIBParam made{name, rtl::Null()};
      for (const TIBParam& before : old)
        if (db::SameFieldName(before.Name, name))
          made.Value = before.Value;
      Params_.Items_.push_back(std::move(made));
      param = &Params_.Items_.back();
    }
    Places_.push_back(static_cast<int>(param - Params_.Items_.data()));
  }
}

void TIBQuery::OpenCursor() {
  Source_.clear();
  OpenParams_.clear();
  TIBStatementDataSet::OpenCursor();
  const std::vector<TIBOrderColumn> order = TrailingOrderBy(EngineSql_);
  SetBufferOrder(OrderOfColumns(order));
  if (CursorMode() == TIBCursorMode::cmKeyed && !order.empty())
    OpenKeyed(order);
}

void TIBQuery::OpenKeyed(const std::vector<TIBOrderColumn>& Order) {
  const size_t orderAt = KeyableOrderByAt(EngineSql_);
  if (orderAt == std::string::npos)
    return;
  // The order's columns, each the one output column of its name, with the facts of the table
  // or view column it comes from (read once per relation).
  std::map<std::string, std::vector<TColumnFacts>> relations;
  std::vector<TKeyColumn> keys;
  for (const TIBOrderColumn& c : Order) {
    const int field = OrderColumnField(c);
    if (field < 0)
      return;
    const client::TSqlVarInfo& info = ColumnInfo(field);
    auto facts = relations.find(info.Relation);
    if (facts == relations.end())
      facts = relations.emplace(info.Relation, ReadColumnFacts(info.Relation)).first;
    const auto column = std::find_if(facts->second.begin(), facts->second.end(),
                                     [&](const TColumnFacts& f) { return f.Name == info.Name; });
    keys.push_back(MakeKeyColumn("Q.C" + std::to_string(field + 1), field, c.Descending,
                                 column == facts->second.end() ? nullptr : &*column));
  }
  // The query's rows as a derived table whose columns are named by their place, so that
  // expressions and columns of equal names need no name of their own.
  std::string columns;
  for (int i = 0; i < FieldDefs().Count(); ++i)
    columns += (i == 0 ? "C" : ", C") + std::to_string(i + 1);
  Source_ = "(\n" + EngineSql_.substr(0, orderAt) + "\n) Q (" + columns + ")";
  // Rows of an equal key are told apart by the primary key where the query reads one table
  // and holds every column of its primary key.
  std::vector<int> primary;
  const std::string relation = SingleRelationOf(EngineSql_.substr(0, orderAt));
  for (const std::string& column :
       relation.empty() ? std::vector<std::string>() : ReadPrimaryKey(relation)) {
    int field = -1;
    for (int i = 0; field < 0 && i < FieldDefs().Count(); ++i)
      if (ColumnInfo(i).Relation == relation && ColumnInfo(i).Name == column)
        field = i;
    primary.push_back(field);
  }
  OpenParams_ = PlaceValues();
  SetKeyColumns(std::move(keys), std::move(primary));
  if (!WindowsWalkAnIndex()) {
    SetKeyColumns({}, {});
    return;
  }
  // From here on every window comes from the same kind of statement, whose rows of an equal
  // key come in one order.
  ReopenCursor();
}

std::string TIBQuery::StatementText() {
  if (SQL_.empty())
    db::DatabaseError(DisplayName(), "no SQL");
  return KeyedCursor() ? WindowStatement() : EngineSql_;
}

std::string TIBQuery::KeyedSource() const {
  return Source_;
}

void TIBQuery::SourceParams(std::vector<rtl::Variant>& Params) const {
  Params.insert(Params.end(), OpenParams_.begin(), OpenParams_.end());
}

std::vector<rtl::Variant> TIBQuery::PlaceValues() const {
  std::vector<rtl::Variant> values;
  values.reserve(Places_.size());
  for (const int place : Places_)
    values.push_back(Params_.Items_[static_cast<size_t>(place)].Value);
  return values;
}

void TIBQuery::BindParams(client::TStatement& Statement) {
  if (KeyedCursor()) {
    BindWindowParams(Statement);
    return;
  }
  if (!ParamCheck_)
    return;
  if (Statement.ParamCount() != static_cast<int>(Places_.size()))
    db::DatabaseError(DisplayName(),
                      "the statement takes " + std::to_string(Statement.ParamCount()) +
                          " parameters but its SQL names " + std::to_string(Places_.size()));
  Statement.SetParams(PlaceValues());
}

void TIBQuery::Prepare() {
  PreparedStatement(StatementText());
}

void TIBQuery::ExecSQL() {
  Close();
  client::TStatement& statement = PreparedStatement(StatementText());
  BindParams(statement);
  statement.Execute();
  RowsAffected_ = statement.RowsAffected();
  statement.CloseCursor();
}

} // namespace ib
