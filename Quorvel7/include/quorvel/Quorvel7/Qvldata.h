// The opening of a user's own database, as a module offers it for its data-access family: a
// host that has loaded the module asks it by the family's name and so never links a family or
// its engine itself. A module registers its family in its unit's start-up and unregisters it in
// the clean-up; while the unit is up, FindDatabaseFamily answers it.
#pragma once

#include <quorvel/Quorvel7/Export.h>

#include <quorvel/db/DataSet.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Qvldata {

// True when Database names a database on a Firebird server ("host:path", "host/port:path"): a
// ':' comes before any '/'. Such a name is never looked up as a local file.
QV_QUORVEL7_EXPORT bool IsServerName(const std::string& Database) noexcept;

// True when Database is an ADO connection string ("Provider=...;Data Source=..."): it starts
// with a key name followed by '='.
QV_QUORVEL7_EXPORT bool IsConnectionString(const std::string& Database) noexcept;

// The names of DataSet's field definitions, in record order.
QV_QUORVEL7_EXPORT std::vector<std::string> DefinedFieldNames(const db::TDataSet& DataSet);

// Orders Table (of a family that orders by any fields) by the index Index, or when that is
// empty by the fields IndexFields (empty: the table's own order).
template <class TTable>
void OrderBy(TTable& Table, const std::string& Index, const std::string& IndexFields) {
  if (!Index.empty())
    Table.SetIndexName(Index);
  else
    Table.SetIndexFieldNames(IndexFields);
}

// What a family needs to connect to one database. The host has checked that a local file is
// there before it asks.
struct TConnectOptions {
  std::string Database;    // file, "host[/port]:path" (InterBase), connection string (ADO)
  std::string User;        // a Firebird server's user; empty: ISC_USER, else SYSDBA
  int ConnectTimeout = 10; // seconds a Firebird server may take to answer the attach; 0: no limit
  // Told the rows read so far while the table opens and the search fetches (the InterBase
  // family, which fetches in batches); may raise to stop the work. Empty: nobody is told.
  std::function<void(int64_t Rows)> FetchProgress;
  // Asks the user for a password with the prompt given and answers it; empty when there is
  // nobody to ask (no terminal), and then no password is asked for.
  std::function<std::string(const std::string& Prompt)> ReadPassword;
};

// One user database, connected, with one table of it bound to a data set of the family.
class QV_QUORVEL7_EXPORT TUserDatabase {
public:
  virtual ~TUserDatabase();
  TUserDatabase(const TUserDatabase&) = delete;
  TUserDatabase& operator=(const TUserDatabase&) = delete;

  // The database as messages show it (never a password).
  const std::string& Name() const noexcept { return Name_; }

  // The database's tables, in the engine's order. A client data set file holds one table,
  // named after the file.
  virtual std::vector<std::string> TableNames() = 0;
  // Binds the data set to Table (a name TableNames answered) and reads its index definitions;
  // the data set may be opened for that (a client data set file is read here).
  virtual void BindTable(const std::string& Table) = 0;
  // The fields of the table bound by BindTable, in record order.
  virtual std::vector<std::string> FieldNames() = 0;
  // True when the family orders a table by any of its fields; false when only by an index.
  virtual bool OrdersByAnyFields() const noexcept = 0;
  // Orders the bound table by the index Index or, when that is empty, by the fields
  // IndexFields (only where OrdersByAnyFields), or in the table's own order when both are
  // empty, and opens it on its first record. Raises the platform's error naming an index or
  // field the table lacks.
  virtual void OpenTable(const std::string& Index, const std::string& IndexFields) = 0;
  // The data set: bound by BindTable, open after OpenTable.
  virtual db::TDataSet& DataSet() noexcept = 0;
  // The index definitions of the bound table.
  virtual db::TIndexDefs& IndexDefs() noexcept = 0;
  // The table bound by BindTable.
  const std::string& Table() const noexcept { return Table_; }

protected:
  explicit TUserDatabase(std::string Name) : Name_(std::move(Name)) {}
  std::string Table_; // as bound

private:
  std::string Name_;
};

// One family's way of opening databases and making its sample file, constant data in the
// module that registers it.
struct TDatabaseFamily {
  std::string_view Name; // the family's data-access module: "interbase", "ado", "clientdata"
  // Connects to Options.Database, creating nothing; raises the platform's error naming the
  // database when the engine cannot open it.
  std::unique_ptr<TUserDatabase> (*Connect)(const TConnectOptions& Options);
  // Database as messages show it, secrets shown as "***"; null: as it is.
  std::string (*ShownName)(const std::string& Database);
  // Opens the family's sample customers in FileName, making the file first when it is not
  // there, and closes it again; answers true when this made it. The file appears whole or not
  // at all.
  bool (*MakeSample)(const std::string& FileName);
  // Makes every call waiting on a server fail at once; called on another thread than the
  // work's, while the family is registered. Null when the family has no servers.
  void (*AbortServerWork)() noexcept;
};

// Enters Family (constant data that outlives its registration) under its name. Raises
// EDatabaseError naming the family when another one of that name is registered.
QV_QUORVEL7_EXPORT void RegisterDatabaseFamily(const TDatabaseFamily& Family);
// Takes Family out again, after any AbortServerWork still calling into it has returned;
// nothing happens when it is not registered.
QV_QUORVEL7_EXPORT void UnregisterDatabaseFamily(const TDatabaseFamily& Family) noexcept;
// The family registered under Name, null when none is.
QV_QUORVEL7_EXPORT const TDatabaseFamily* FindDatabaseFamily(std::string_view Name) noexcept;
// Calls AbortServerWork of every registered family that has one; safe on another thread than
// the one that registers.
QV_QUORVEL7_EXPORT void AbortServerWork() noexcept;

} // namespace Qvldata
