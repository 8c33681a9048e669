// Building the indexes of a client data set's records.
#include "ClientData.h"

#include <quorvel/db/DatabaseError.h>

#include <algorithm>
#include <quorvel/rtl/Message.h>

namespace cds {

// Searches the definitions' indexes only, so the nameless field list index is never found here; of
// two equal names the first wins.
TClientIndex* TClientData::FindIndex(std::string_view Name) const noexcept {
  for (const auto& index : Indexes)
    if (db::SameFieldName(index->Name(), Name))
      return index.get();
  return nullptr;
}

std::vector<TClientIndex*> TClientData::AllIndexes() const {
  std::vector<TClientIndex*> all;
  all.reserve(Indexes.size() + 1);
  for (const auto& index : Indexes)
    all.push_back(index.get());
  if (FieldList)
    all.push_back(FieldList.get());
  return all;
}

size_t TClientData::MemoryUsage() const noexcept {
  // Capacity, not size, is counted: the pointer array occupies its slack too.
  size_t bytes = Store.MemoryUsage() + Indexes.capacity() * sizeof(Indexes[0]);
  for (const auto& index : Indexes)
    bytes += index->MemoryUsage();
  if (FieldList)
    bytes += FieldList->MemoryUsage();
  return bytes;
}

// Build answers with a row whose key repeats, if there is one; that row supplies the key for the
// message, and the index is dropped as the exception leaves.
std::unique_ptr<TClientIndex> BuildIndex(const TClientData& Data, const db::TFieldDefs& Fields,
                                         const db::TIndexDef& Def, std::string_view Who) {
  std::unique_ptr<TClientIndex> index = MakeIndex(Fields, Def, Who);
  if (const auto repeated = index->Build(Data.Store))
    db::DatabaseError(Who, "unique index " + rtl::Quoted(Def.Name) + " would hold key " +
                               index->KeyOfRow(Data.Store, *repeated).Display() +
                               " more than once");
  return index;
}

void BuildIndexes(TClientData& Data, const db::TFieldDefs& Fields,
                  const std::vector<db::TIndexDef>& Defs, const std::string& IndexName,
                  const std::string& IndexFieldNames, std::string_view Who,
                  std::vector<std::unique_ptr<TClientIndex>> Built,
                  std::unique_ptr<TClientIndex> FieldList) {
  // Current points into Indexes or FieldList, so it is nulled before they are destroyed.
  Data.Current = nullptr;
  Data.Indexes.clear();
  Data.FieldList.reset();
  // Pads with nulls, so Built[i] exists for each definition: with none given and 3 definitions,
  // all three are built below.
  Built.resize(Defs.size());
  for (size_t i = 0; i < Defs.size(); ++i)
    Data.Indexes.push_back(Built[i] ? std::move(Built[i]) : BuildIndex(Data, Fields, Defs[i], Who));
  if (FieldList)
    Data.FieldList = std::move(FieldList);
  else if (!IndexFieldNames.empty())
    Data.FieldList = BuildIndex(Data, Fields, db::TIndexDef{{}, IndexFieldNames, {}, {}, {}}, Who);
  // IndexName wins over the field list, which stays built and maintained even when it is not the
  // order.
  if (!IndexName.empty()) {
    Data.Current = Data.FindIndex(IndexName);
    if (Data.Current == nullptr)
      db::DatabaseError(Who, "index " + rtl::Quoted(IndexName) + " not found");
  } else {
    // Null when there is no field list, which means natural order.
    Data.Current = Data.FieldList.get();
  }
}

// Makes an index without filling it and compares the key fields in order; the definition's name
// plays no part.
bool Describes(const TClientIndex& Index, const db::TFieldDefs& Fields, const db::TIndexDef& Def) {
  try {
    const std::unique_ptr<TClientIndex> made = MakeIndex(Fields, Def, {});
    const auto& a = made->Fields();
    const auto& b = Index.Fields();
    // The sizes are compared before std::equal, which would otherwise read past the end of a
    // shorter b.
    return made->Unique() == Index.Unique() && a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const TKeyField& x, const TKeyField& y) {
             return x.Field == y.Field && x.Descending == y.Descending &&
                    x.CaseInsensitive == y.CaseInsensitive;
           });
  } catch (const db::EDatabaseError&) {
    return false; // a definition that fits no index describes none
  }
}

} // namespace cds
