// What every provider's reader of a table's structure shares: how its statements and failures
// name the table, which index is the primary key, the part of the seam's description of an
// index that every engine fills alike, and the table read last, kept for the cursor after it.
// The readers themselves (sqlite/Schema.h, postgres/Schema.h) ask their engines' catalogs; only
// the wording and the copying live here.
#pragma once

#include "provider/Provider.h"

#include <quorvel/db/FieldDef.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ado::provider {

// The context of the statements that read the structure of table Name in Database (as the
// connection describes it, see TConnection::Describe): "Reading the structure of table [T] in
// database [D]".
std::string StructureContext(std::string_view Name, std::string_view Database);

// Raises db::EDatabaseError naming table Name and Database: there is no such table or view.
[[noreturn]] void RaiseTableNotFound(std::string_view Name, std::string_view Database);

// The index of Indexes (an engine's own descriptions, each with a bool Primary) that is the
// table's primary key, or null when the table has none. Costs a walk of the list.
template <class TEngineIndex>
const TEngineIndex* PrimaryIndex(const std::vector<TEngineIndex>& Indexes) noexcept {
  for (const TEngineIndex& index : Indexes)
    if (index.Primary)
      return &index;
  return nullptr;
}

// The index of Indexes (an engine's own descriptions, each with a Name) called Name: the one of
// exactly that name, else the first whose name equals it with ASCII case ignored; null when
// there is none. Costs two walks of the list at most.
template <class TEngineIndex>
const TEngineIndex* FindNamedIndex(const std::vector<TEngineIndex>& Indexes,
                                   std::string_view Name) noexcept {
  for (const TEngineIndex& index : Indexes)
    if (index.Name == Name)
      return &index;
  for (const TEngineIndex& index : Indexes)
    if (db::SameFieldName(index.Name, Name))
      return &index;
  return nullptr;
}

// The seam's description of an engine's index (with Name, Primary, Unique and Partial) but for
// its key columns, which the provider adds; Expression says whether a key is an expression.
template <class TEngineIndex> TIndexInfo DescribeIndex(const TEngineIndex& Index, bool Expression) {
  TIndexInfo info;
  info.Name = Index.Name;
  info.Primary = Index.Primary;
  info.Unique = Index.Unique;
  info.Partial = Index.Partial;
  info.Expression = Expression;
  return info;
}

// The engine's description of the table a connection's ReadTable read last, kept for the
// cursor that usually follows, so that opening it reads the table's structure only once.
template <class TEngineTable> class TLastTable {
public:
  // Keeps Table, and answers it.
  const TEngineTable& Keep(TEngineTable Table) {
    Last_ = std::move(Table);
    return Last_;
  }
  // The kept table when it is the one called Name (the table takes it; nothing stays kept),
  // else what Read(Name) reads.
  template <class TRead> TEngineTable Take(const std::string& Name, TRead&& Read) {
    TEngineTable table = Last_.Name == Name ? std::move(Last_) : Read(Name);
    Last_ = {};
    return table;
  }

private:
  TEngineTable Last_;
};

} // namespace ado::provider
