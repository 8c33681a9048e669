// Choosing the index of a data set of each family.
#include "IndexChoice.h"

#include <quorvel/ado/ADODB.h>
#include <quorvel/clientdata/ClientDataSet.h>
#include <quorvel/interbase/IBCustomDataSet.h>
#include <quorvel/interbase/IBTable.h>

#include <algorithm>
#include <cctype>
#include <string_view>

namespace qvform {

// Reads a data set's index definitions to list, label and pick its indexes, and passes a chosen
// name on to the data set. The definitions hold their fields as one text separated by semicolons,
// which IndexLabel walks in full and the direction helpers read only up to the first separator.
// IndexLeadingWith yields a name that UseIndex can apply, or an empty string when nothing fits.
// Where families differ, a dynamic cast picks the branch, with a fallback for the rest.
std::vector<std::string> IndexNames(db::TDataSet& DataSet) {
  std::vector<std::string> names;
  if (const db::TIndexDefs* defs = DataSet.CurrentIndexDefs())
    for (const db::TIndexDef& def : *defs)
      names.push_back(def.Name);
  return names;
}

std::string IndexLabel(const db::TIndexDef& Def) {
  std::string fields;
  std::string_view rest = Def.Fields;
  // The descending option with no fields listed in DescFields applies to the whole index, so each
  // field gets marked.
  const bool allDescending =
      Def.Options.Contains(db::TIndexOption::ixDescending) && Def.DescFields.empty();
  while (!rest.empty()) {
    // Without a further semicolon find gives npos, so end is clamped to what is left. For "A;B"
    // the first pass takes "A" and drops two characters; the second takes "B" and drops one, which
    // ends the loop.
    const size_t end = std::min(rest.find(';'), rest.size());
    const std::string field(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (field.empty())
      continue;
    if (!fields.empty())
      fields += ", ";
    fields += field;
    // Semicolons around both sides make the search match whole names only: "ID" is not found in
    // ";PAID;".
    const std::string desc = ";" + Def.DescFields + ";";
    if (allDescending || desc.find(";" + field + ";") != std::string::npos)
      fields += " descending";
  }
  if (Def.Options.Contains(db::TIndexOption::ixPrimary))
    return "Primary key (" + fields + ")";
  return Def.Name + " (" + fields + ")";
}

namespace {

std::string LeadingField(const db::TIndexDef& Def) {
  // With a single field there is no semicolon, and substr up to npos returns the whole text.
  return Def.Fields.substr(0, Def.Fields.find(';'));
}

bool DescendingFirst(const db::TIndexDef& Def) {
  const std::string first = LeadingField(Def);
  if (!Def.Options.Contains(db::TIndexOption::ixDescending))
    return false;
  return Def.DescFields.empty() ||
         (";" + Def.DescFields + ";").find(";" + first + ";") != std::string::npos;
}

bool SameName(std::string_view A, std::string_view B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
           // The cast matters because tolower is undefined for negative values, which a plain char
           // may hold for non-ASCII bytes.
           return std::tolower(static_cast<unsigned char>(X)) ==
                  std::tolower(static_cast<unsigned char>(Y));
         });
}

} // namespace

std::string IndexLeadingWith(db::TDataSet& DataSet, const std::string& Field, bool Descending) {
  const db::TIndexDefs* defs = DataSet.CurrentIndexDefs();
  if (defs == nullptr)
    return std::string();
  const db::TIndexDef* best = nullptr;
  // Size here is the length of the Fields text in characters, and the strict comparison keeps the
  // earlier definition on a tie.
  for (const db::TIndexDef& def : *defs)
    if (SameName(LeadingField(def), Field) && DescendingFirst(def) == Descending)
      // The index with the fewest fields orders by the column most plainly.
      if (best == nullptr || def.Fields.size() < best->Fields.size())
        best = &def;
  return best != nullptr ? best->Name : std::string();
}

bool LeadsDescending(db::TDataSet& DataSet, const std::string& Name) {
  const db::TIndexDefs* defs = DataSet.CurrentIndexDefs();
  // No definitions and an unknown name both end as a null def, which reads as not descending.
  const db::TIndexDef* def = defs != nullptr ? defs->FindIndex(Name) : nullptr;
  return def != nullptr && DescendingFirst(*def);
}

bool KnowsPositions(db::TDataSet& DataSet) {
  if (rtl::DynCast<cds::TCustomClientDataSet>(&DataSet) != nullptr)
    return true;
  if (auto* ado = rtl::DynCast<ado::TCustomADODataSet>(&DataSet))
    return ado->CursorLocation() == ado::TCursorLocation::clUseClient;
  return false;
}

int64_t EstimatedRecordCount(db::TDataSet& DataSet) {
  if (auto* table = rtl::DynCast<ib::TIBTable>(&DataSet))
    return table->KeyedCursor() ? table->EstimatedRecordCount() : -1;
  return -1;
}

void UseIndex(db::TDataSet& DataSet, const std::string& Name) {
  // The first family that matches handles the name and returns; DatabaseError is reached only when
  // none of the three casts succeeds.
  if (auto* ib = rtl::DynCast<ib::TIBCustomDataSet>(&DataSet))
    return ib->SetIndexName(Name);
  if (auto* ado = rtl::DynCast<ado::TCustomADODataSet>(&DataSet))
    return ado->SetIndexName(Name);
  if (auto* client = rtl::DynCast<cds::TCustomClientDataSet>(&DataSet))
    return client->SetIndexName(Name);
  db::DatabaseError(DataSet.ClassName(), "no index can be chosen by name for this data set");
}

} // namespace qvform
