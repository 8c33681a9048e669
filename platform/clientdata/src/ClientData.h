// The contents of an open client data set: its records and the indexes built over them, and
// the one function that builds those indexes from index definitions and a choice of index.
#pragma once

#include "ClientIndex.h"
#include "RecordStore.h"

#include <quorvel/db/FieldDef.h>
#include <quorvel/db/IndexDefs.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cds {

struct TClientData {
  explicit TClientData(const db::TFieldDefs& Defs)
      : Store(Defs), Key(static_cast<size_t>(Defs.Count())) {}

  TRecordStore Store;                                 // the records
  std::vector<std::unique_ptr<TClientIndex>> Indexes; // built index definitions
  std::unique_ptr<TClientIndex> FieldList;            // the index of IndexFieldNames, if any
  TClientIndex* Current = nullptr;                    // the order; null for natural order
  TKeyValues Key;                                     // the search key SetKey starts
  TSearchKey Scratch;                                 // reused by every keyed search

  // The built index definition called Name (ASCII case ignored), or null.
  TClientIndex* FindIndex(std::string_view Name) const noexcept;
  // Every maintained index: the definitions', then the field list's.
  std::vector<TClientIndex*> AllIndexes() const;
  // The current order's rows.
  const std::vector<uint32_t>& OrderRows() const noexcept {
    return Current ? Current->Rows() : Store.Order();
  }
  size_t MemoryUsage() const noexcept;
};

// Builds an index over Data's records for every definition in Defs and for IndexFieldNames
// (when not empty), and makes current the one IndexName names, else the field list's, else
// none. An index given already (Built[i] for Defs[i], FieldList for the field list's, as a
// file's checked orders give them) is taken as it is. Raises EDatabaseError prefixed by Who
// for an index that does not fit Fields, an IndexName that Defs lacks, or a unique index
// whose key repeats (naming index and key); Data's indexes are unusable then.
void BuildIndexes(TClientData& Data, const db::TFieldDefs& Fields,
                  const std::vector<db::TIndexDef>& Defs, const std::string& IndexName,
                  const std::string& IndexFieldNames, std::string_view Who,
                  std::vector<std::unique_ptr<TClientIndex>> Built = {},
                  std::unique_ptr<TClientIndex> FieldList = {});

// True when Index, built or taken from a file, is the index MakeIndex makes for Def over
// Fields: the same key fields, directions, letter case and uniqueness.
bool Describes(const TClientIndex& Index, const db::TFieldDefs& Fields, const db::TIndexDef& Def);

// Builds one index for Def over Data's records. Raises as BuildIndexes.
std::unique_ptr<TClientIndex> BuildIndex(const TClientData& Data, const db::TFieldDefs& Fields,
                                         const db::TIndexDef& Def, std::string_view Who);

} // namespace cds
