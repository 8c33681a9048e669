// An ADO table opened the way the family's tests open one, on the SQLite provider and on
// PostgreSQL alike.
#pragma once

#include <quorvel/ado/ADODB.h>

#include <memory>
#include <string>

namespace qvtest {

// The table called Table of Connection on a cursor at Location, in the order of the index
// called Index (empty: the table's own order), open. Raises what TADOTable::Open raises.
inline std::unique_ptr<ado::TADOTable> OpenAdoTable(ado::TADOConnection& Connection,
                                                    const std::string& Table,
                                                    ado::TCursorLocation Location,
                                                    const std::string& Index = "") {
  auto table = std::make_unique<ado::TADOTable>(nullptr);
  table->SetConnection(&Connection);
  table->SetTableName(Table);
  table->SetCursorLocation(Location);
  table->SetIndexName(Index);
  table->Open();
  return table;
}

} // namespace qvtest
