// The provider seam: the table of providers, the shared rules worded once, and the harmless
// defaults of the optional operations (see Provider.h).
#include "provider/Provider.h"

#include "mariadb/Provider.h"
#include "odbc/Provider.h"
#include "postgres/Provider.h"
#include "sqlite/Provider.h"

#include <quorvel/db/DatabaseError.h>
#include <quorvel/db/FieldDef.h>
#include <quorvel/rtl/Message.h>
#include <quorvel/rtl/Strings.h>

#include <algorithm>
#include <charconv>

namespace ado::provider {

namespace {

// The providers the library holds, the default first.
constexpr TProviderEntry Providers[] = {
    {sqlite::ProviderName, &sqlite::OpenProvider},
    {postgres::ProviderName, &postgres::OpenProvider},
    {mariadb::ProviderName, &mariadb::OpenProvider},
    {odbc::ProviderName, &odbc::OpenProvider},
};

} // namespace

// ---- TConnectionParams

const std::string* TConnectionParams::Find(std::string_view Key) const noexcept {
  // The loop runs to the end on purpose of its result: when a key is given twice, the last one
  // wins. The pointer leads into Items_, so it holds only while the items stay unchanged.
  const std::string* found = nullptr;
  for (const auto& item : Items_)
    if (db::SameFieldName(item.first, Key))
      found = &item.second;
  return found;
}

std::string TConnectionParams::Value(std::string_view Key, std::string_view Default) const {
  const std::string* value = Find(Key);
  return value ? *value : std::string(Default);
}

// Default stands in only for a key that is absent. A key that is present must hold a whole number
// from 0 up, spaces around it aside: " 30 " gives 30, while an empty value, "-1", "12x" or a
// number too large for int raises.
int TConnectionParams::Number(std::string_view Key, int Default, std::string_view Who) const {
  const std::string* text = Find(Key);
  if (text == nullptr)
    return Default;
  const std::string_view value = rtl::TrimSpaces(*text);
  int number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (error != std::errc() || end != value.data() + value.size() || number < 0)
    db::DatabaseError(Who, "the connection string's " + std::string(Key) + " is no number");
  return number;
}

// ---- the table's structure

std::string TIndexInfo::FieldNames() const {
  // Joined in key order with semicolons, as in "A;B"; an index without keys gives an empty string.
  std::string names;
  for (const TIndexColumn& key : Keys) {
    if (!names.empty())
      names.push_back(';');
    names.append(key.Name);
  }
  return names;
}

std::vector<int> TIndexInfo::KeyFields() const {
  std::vector<int> fields;
  for (const TIndexColumn& key : Keys)
    fields.push_back(key.Column);
  return fields;
}

const TIndexInfo* TTableDef::FindIndex(std::string_view Name) const noexcept {
  // The first match is returned as a pointer into Indexes, so it must not outlive the table
  // definition or a change to that vector.
  for (const TIndexInfo& index : Indexes)
    if (db::SameFieldName(index.Name, Name))
      return &index;
  return nullptr;
}

// ---- the shared rules

void CheckFollowable(bool Found, bool Partial, bool Expression, std::string_view Name,
                     std::string_view Table, std::string_view Who) {
  const std::string index = "index " + rtl::Quoted(Name);
  const std::string table(Table);
  // Existence comes first because the other two flags mean something only for an index that was
  // found. An index both partial and by expression is reported as partial.
  if (!Found)
    db::DatabaseError(Who, index + " not found in " + table);
  if (Partial)
    db::DatabaseError(Who, index + " of " + table +
                               " is partial: it does not hold every row, so it cannot order the "
                               "records");
  if (Expression)
    db::DatabaseError(Who, index + " of " + table +
                               " orders by an expression, so it cannot order the records");
}

const TIndexInfo* FollowableIndex(const TTableDef& Table, std::string_view Name,
                                  std::string_view Who) {
  // Null is the answer for the table's own order, not a failure; a name that matches no index
  // raises below instead.
  if (Name.empty())
    return nullptr;
  const TIndexInfo* index = Table.FindIndex(Name);
  // The && tests keep a null index from being read: both flags are then false and the call raises
  // "not found".
  CheckFollowable(index != nullptr, index && index->Partial, index && index->Expression, Name,
                  "table " + rtl::Quoted(Table.Name), Who);
  return index;
}

void RaiseKeyCount(size_t Given, size_t KeyCount, std::string_view Order, std::string_view Who) {
  db::DatabaseError(Who, "Seek on " + std::string(Order) + ": " + std::to_string(Given) +
                             " key values given, but the order has " + std::to_string(KeyCount) +
                             " key field" + (KeyCount == 1 ? "" : "s"));
}

// Each plan reads {Backward, Equal, Beyond}. TKeysetCursor::Seek tries the equal rows first and
// steps beyond them only when that fails. Sought 5 among 3, 5, 7, soAfterEQ stops on 5; among 3
// and 7 it goes on to 7, and soBeforeEQ to 3. In soLastEQ, Backward picks the last of several
// equal rows.
TSeekPlan PlanSeek(TSeekOption Option) noexcept {
  switch (Option) {
  case TSeekOption::soFirstEQ:
    return {false, true, false};
  case TSeekOption::soLastEQ:
    return {true, true, false};
  case TSeekOption::soAfterEQ:
    return {false, true, true};
  case TSeekOption::soAfter:
    return {false, false, true};
  case TSeekOption::soBeforeEQ:
    return {true, true, true};
  case TSeekOption::soBefore:
    return {true, false, true};
  }
  return {};
}

void RaiseStatementCount(int Count, std::string_view Who) {
  // Any count but 0 is worded as more than one, so callers must not come here with exactly one
  // statement.
  db::DatabaseError(Who, Count == 0 ? "the SQL holds no statement"
                                    : "the SQL holds more than one statement");
}

// ---- the defaults

TCommand::~TCommand() = default;
TCursor::~TCursor() = default;
TConnection::~TConnection() = default;

bool TConnection::Supports(TCapability) const noexcept {
  return false;
}

// The three default transaction calls only send SQL through Execute and record nothing here, so
// the default InTransaction does not reflect them. Whatever Execute raises reaches the caller.
void TConnection::BeginTrans() {
  Execute("BEGIN");
}

void TConnection::CommitTrans() {
  Execute("COMMIT");
}

void TConnection::RollbackTrans() {
  Execute("ROLLBACK");
}

bool TConnection::InTransaction() const noexcept {
  return false;
}

std::unique_ptr<TCursor> TConnection::OpenCursor(const TTableDef& Table, std::string_view) {
  // The raise is the whole default, so no null cursor is handed back to a caller that forgot to
  // check.
  db::DatabaseError("", "The " + std::string(ProviderName()) + " provider opens no table; read " +
                            rtl::Quoted(Table.Name) + " through SQL");
}

void TConnection::Refresh() noexcept {}

// ---- choosing the provider

std::unique_ptr<TConnection> Open(const TConnectionParams& Params, std::string_view Who) {
  // The trimmed name is copied into a string in this statement, because the temporary that Value
  // returns ends with it.
  const std::string name(rtl::TrimSpaces(Params.Value("Provider")));
  // A Provider that is absent, empty or only spaces takes the first entry, so reordering Providers
  // changes the default.
  if (name.empty())
    return Providers[0].Open(Params, Who);
  for (const TProviderEntry& entry : Providers)
    if (db::SameFieldName(entry.Name, name))
      return entry.Open(Params, Who);
  // Reached only when no entry matched; the list comes from the same table, so a new entry shows
  // up in the message by itself.
  std::string known;
  for (const TProviderEntry& entry : Providers)
    known.append(known.empty() ? "" : ", ").append(entry.Name);
  db::DatabaseError(Who, "unknown Provider " + rtl::Quoted(name) + "; the library holds " + known);
}

} // namespace ado::provider
