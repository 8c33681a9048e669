// Choosing the index of a data set of each family.
#include "IndexChoice.h"

#include "ado/ADODB.h"
#include "clientdata/ClientDataSet.h"
#include "interbase/IBCustomDataSet.h"

namespace qvform {

// Reads index names through the common data set interface, but sets one through the concrete
// family class, found by trying a cast to each in turn. The first match takes the name and ends
// the search; a data set matching none raises through DatabaseError.
std::vector<std::string> IndexNames(db::TDataSet& DataSet) {
  std::vector<std::string> names;
  if (const db::TIndexDefs* defs = DataSet.CurrentIndexDefs())
    for (const db::TIndexDef& def : *defs)
      names.push_back(def.Name);
  return names;
}

void UseIndex(db::TDataSet& DataSet, const std::string& Name) {
  if (auto* ib = rtl::DynCast<ib::TIBCustomDataSet>(&DataSet))
    return ib->SetIndexName(Name);
  if (auto* ado = rtl::DynCast<ado::TCustomADODataSet>(&DataSet))
    return ado->SetIndexName(Name);
  if (auto* client = rtl::DynCast<cds::TCustomClientDataSet>(&DataSet))
    return client->SetIndexName(Name);
  db::DatabaseError(DataSet.ClassName(), "no index can be chosen by name for this data set");
}

} // namespace qvform
