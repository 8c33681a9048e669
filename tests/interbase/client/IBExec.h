// One statement without rows run through the family's components and committed: what the
// tests' database fixtures and the Firebird benchmarks' set-up share.
#pragma once

#include <quorvel/interbase/IBDatabase.h>
#include <quorvel/interbase/IBQuery.h>

#include <string>
#include <utility>
#include <vector>

namespace ibtest {

using TNamedValues = std::vector<std::pair<std::string, rtl::Variant>>;

// Runs Sql on Db in Tr with the named parameter values and commits Tr. Without ParamCheck the
// text is sent as written (for EXECUTE BLOCK, whose ":NAME" are its own variables). Raises what
// the query raises; nothing is committed then.
inline void ExecSql(ib::TIBDatabase& Db, ib::TIBTransaction& Tr, const std::string& Sql,
                    const TNamedValues& Params = {}, bool ParamCheck = true) {
  ib::TIBQuery query(nullptr);
  query.SetDatabase(&Db);
  query.SetTransaction(&Tr);
  query.SetParamCheck(ParamCheck);
  query.SetSQL(Sql);
  for (const auto& [name, value] : Params)
    query.ParamByName(name).Value = value;
  query.ExecSQL();
  Tr.Commit();
}

} // namespace ibtest
