// Exact decimals on write. A decimal that no float holds exactly is bound as its exact text
// (see AssignVariant), which a TEXT or untyped column keeps as it is; but a column of numeric,
// integer or real affinity turns text that reads as a number into a float, and
// "12345678901234.5678" would be stored as 12345678901234.568: a different number, silently.
// The guard watches one statement's run: before the engine writes a row it reports the row's
// new values (the engine's pre-update hook), and a number that is what the engine made of one
// of the decimal texts bound means that decimal was changed. The run then takes place inside a
// savepoint, which is rolled back: the write is refused, naming the value and the column, and
// nothing of it stays.
//
// Cost: nothing for a statement without such a decimal (the guard is not even made); with one,
// a savepoint and a look at each written row's values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace ado::sqlite {

class TConnection;
class TStatement;

class TDecimalGuard {
public:
  // Texts are the decimal texts bound to the statement that is about to run on Connection.
  TDecimalGuard(TConnection& Connection, std::vector<std::string> Texts) noexcept
      : Connection_(Connection), Texts_(std::move(Texts)) {}
  TDecimalGuard(const TDecimalGuard&) = delete;
  TDecimalGuard& operator=(const TDecimalGuard&) = delete;

  // Runs Statement to its end, discarding rows, and answers the rows it changed. Raises
  // db::EDatabaseError naming Who, the decimal and the column when a decimal would be stored
  // as a different number, EADOError when the engine fails; either way nothing of the
  // statement stays.
  int64_t Run(TStatement& Statement, std::string_view Who);

private:
  struct TChanged {
    std::string Database, Table; // where the row went
    int Column = -1;             // the column that holds the changed number
    size_t Text = 0;             // which of Texts_
    double Stored = 0;           // the number the engine made of it
  };
  static void OnWrite(void* Self, ::sqlite3* Db, int Op, const char* Database, const char* Table,
                      long long, long long);
  std::string ColumnName(const TChanged& Changed) const;

  TConnection& Connection_;
  std::vector<std::string> Texts_; // the decimal texts bound
  std::vector<TChanged> Changed_;  // what the engine changed, in the order written
};

} // namespace ado::sqlite
