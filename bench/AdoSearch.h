// The ADO search every server benchmark's case runs, on whichever provider its connection
// string names: the suite's keyed search through the ADO find index of a find panel.
#pragma once

#include "KeyProbes.h"

#include <quorvel/QuorvelAdo7/QvlAdoSet.h>
#include <quorvel/ado/ADODB.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace qvbench {

// Searches Keys (key arrays of one element) as the suite does, on the connection
// ConnectionString opens: through the ADO find index of a find panel, on a TADOTable of Table
// with a server cursor opened table-direct on Index (FindKey seeks soFirstEQ), the row read
// into the data set's fields.
inline void AdoFindKeys(benchmark::State& State, const std::string& ConnectionString,
                        const std::string& Table, const std::string& Index,
                        const std::vector<rtl::Variant>& Keys) {
  ado::TADOConnection connection(nullptr);
  connection.SetConnectionString(ConnectionString);
  connection.Open();
  ado::TADOTable table(nullptr);
  table.SetConnection(&connection);
  table.SetTableName(Table);
  table.SetCursorLocation(ado::TCursorLocation::clUseServer);
  table.SetIndexName(Index);
  table.Open();
  QvlAdoSet::TQVAdoFindPanel panel(nullptr);
  panel.SetDataSet(&table);
  Qvlset::TQVFindIndex& index = panel.FindIndex();
  const size_t found =
      SearchProbes(State, Keys, [&](const rtl::Variant& Key) { return index.FindKey(Key); });
  State.counters["found_share"] = static_cast<double>(found) / State.iterations();
}

} // namespace qvbench
