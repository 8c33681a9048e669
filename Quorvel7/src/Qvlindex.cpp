// Index descriptions: the list of index fields and how it is answered from a data set.
#include <quorvel/Quorvel7/Qvlindex.h>

#include <quorvel/db/Sql.h>
#include <quorvel/rtl/Exception.h>
#include <quorvel/rtl/Message.h>

#include <algorithm>

namespace Qvlindex {
namespace {

// Names are compared with db::SameFieldName instead of ==, so a name from the case-insensitive or
// descending list matches by the database layer's own rule for equal field names. An empty list
// matches nothing.
bool Listed(const std::vector<std::string>& Names, const std::string& Name) {
  return std::any_of(Names.begin(), Names.end(),
                     [&](const std::string& n) { return db::SameFieldName(n, Name); });
}

} // namespace

// Position is printed as the caller passes it. The find index in Qvlset counts from zero, so [1]
// there means the second field of the index.
void NoIndexField(const TIndexFieldDef& Def, int Position) {
  db::DatabaseError({}, "index field [" + std::to_string(Position) + "] " +
                            rtl::Quoted(Def.FieldName) + " has no field in the data set");
}

bool CaseSensitiveDependent(db::TFieldType DataType) noexcept {
  return db::IsStringType(DataType);
}

// ---- TQVIndexDefs

QV_DEFINE_CLASS(TQVIndexDefs, vcl::TPersistent)

TQVIndexDefs::~TQVIndexDefs() = default;

// Rebuilds the item list from nothing through the virtual InternalGet methods, so a descendant
// changes the result by overriding those. A missing or closed data set leaves the list empty.
void TQVIndexDefs::RebuildFields() {
  db::TDataSet* dataSet = GetDataSet();
  Items_.clear();
  // The data set and its layout version are noted before the early return, so that even an empty
  // list has something for IsUpdateDataSet and IsUpdateIndex in TDataSetIndex to compare with.
  BuiltFor_ = dataSet;
  BuiltVersion_ = dataSet ? dataSet->LayoutVersion() : 0;
  if (dataSet == nullptr || !dataSet->Active())
    return;
  const std::vector<std::string> caseIns = db::SplitFieldNames(InternalGetCaseInsFields());
  const std::vector<std::string> desc = db::SplitFieldNames(InternalGetDescFields());
  // The order of the names is the order of the keys. With fields A and B, and only B in the
  // descending list, the items are A ascending and B descending. The result of FindField is stored
  // unchecked, so code that reads Field has to allow for null.
  for (const std::string& name : db::SplitFieldNames(InternalGetFieldNames()))
    Items_.push_back({dataSet->FindField(name), name, Listed(caseIns, name), Listed(desc, name)});
}

// The base class has no data set, so its RebuildFields stops with an empty list. The other
// defaults below answer "nothing" in the same way, and a descendant overrides those it can supply.
db::TDataSet* TQVIndexDefs::GetDataSet() const {
  return nullptr;
}
void TQVIndexDefs::DoAfterDataSetChanged() {
  RebuildFields();
}
void TQVIndexDefs::DoAfterIndexChanged() {
  RebuildFields();
}
const db::TIndexDef* TQVIndexDefs::GetIndexRecord() {
  return nullptr;
}
bool TQVIndexDefs::IsUpdateIndex() const {
  return false;
}
bool TQVIndexDefs::IsUpdateDataSet() const {
  return false;
}
db::TIndexOptions TQVIndexDefs::InternalGetOptions() {
  return {};
}
std::string TQVIndexDefs::InternalGetCaseInsFields() {
  return {};
}
std::string TQVIndexDefs::InternalGetDescFields() {
  return {};
}
std::string TQVIndexDefs::InternalGetFieldNames() {
  return {};
}
std::string TQVIndexDefs::GetSQLStrings() {
  return {};
}
std::string TQVIndexDefs::GetIndexFieldNames() {
  return {};
}
std::string TQVIndexDefs::GetIndexName() {
  return {};
}
db::TIndexDefs* TQVIndexDefs::GetIndexDefs() {
  return nullptr;
}

// ---- TQueryIndex

QV_DEFINE_CLASS(TQueryIndex, TQVIndexDefs)

TQueryIndex::~TQueryIndex() = default;

// Joins the items into the text of an ORDER BY list: a Name item followed by a descending Age item
// gives the two quoted names as Name, Age DESC. Case-insensitivity is not expressed in the text,
// and no items give an empty string.
std::string TQueryIndex::GetSQLStrings() {
  std::string sql;
  const int count = GetCount();
  for (int i = 0; i < count; ++i) {
    const TIndexFieldDef def = GetItem(i);
    if (!sql.empty())
      sql += ", ";
    sql += db::QuoteIdentifier(def.FieldName);
    if (def.Descending)
      sql += " DESC";
  }
  return sql;
}

// ---- TDataSetIndex

QV_DEFINE_CLASS(TDataSetIndex, TQueryIndex)

TDataSetIndex::~TDataSetIndex() = default;

void TDataSetIndex::DoAfterDataSetChanged() {
  RebuildFields();
}

// The index name takes precedence over the field list. When there is a name, the outcome of that
// lookup is final, and the fields are not tried after it.
const db::TIndexDef* TDataSetIndex::GetIndexRecord() {
  db::TIndexDefs* defs = GetIndexDefs();
  if (defs == nullptr)
    return nullptr;
  const std::string name = GetIndexName();
  if (!name.empty())
    return defs->FindIndex(name);
  const std::string fields = GetIndexFieldNames();
  return fields.empty() ? nullptr : defs->FindIndexForFields(fields);
}

// Compares the version noted by RebuildFields with the present one: a list built at version 4 is
// out of date once the data set reports 5. Without a data set there is nothing to refresh.
bool TDataSetIndex::IsUpdateIndex() const {
  const db::TDataSet* dataSet = GetDataSet();
  return dataSet != nullptr && dataSet->LayoutVersion() != BuiltVersion_;
}

bool TDataSetIndex::IsUpdateDataSet() const {
  return GetDataSet() != BuiltFor_;
}

db::TIndexOptions TDataSetIndex::InternalGetOptions() {
  const db::TIndexDef* def = GetDefaultIndexDef();
  return def ? def->Options : db::TIndexOptions{};
}

// The option on the whole index outranks the definition's own list. For an index on A and B, the
// option returns both names; without it, only the names in CaseInsFields are returned, or none
// when there is no definition.
std::string TDataSetIndex::InternalGetCaseInsFields() {
  if (InternalGetOptions().Contains(db::TIndexOption::ixCaseInsensitive))
    return InternalGetFieldNames();
  const db::TIndexDef* def = GetDefaultIndexDef();
  return def ? def->CaseInsFields : std::string();
}

// Works like InternalGetCaseInsFields: ixDescending marks each field of the index, otherwise
// DescFields names the descending ones.
std::string TDataSetIndex::InternalGetDescFields() {
  if (InternalGetOptions().Contains(db::TIndexOption::ixDescending))
    return InternalGetFieldNames();
  const db::TIndexDef* def = GetDefaultIndexDef();
  return def ? def->DescFields : std::string();
}

std::string TDataSetIndex::InternalGetFieldNames() {
  return GetIndexFieldNames();
}

// Field names set directly on the data set win. Failing that, the current index name is looked up
// among the definitions and its Fields are used, so a current index ByCity defined on City gives
// City. An index that cannot be found gives an empty string.
std::string TDataSetIndex::GetIndexFieldNames() {
  db::TDataSet* dataSet = GetDataSet();
  if (dataSet == nullptr)
    return {};
  std::string fields = dataSet->CurrentIndexFieldNames();
  if (!fields.empty())
    return fields;
  db::TIndexDefs* defs = dataSet->CurrentIndexDefs();
  const std::string name = dataSet->CurrentIndexName();
  const db::TIndexDef* def = defs && !name.empty() ? defs->FindIndex(name) : nullptr;
  return def ? def->Fields : std::string();
}

std::string TDataSetIndex::GetIndexName() {
  db::TDataSet* dataSet = GetDataSet();
  return dataSet ? dataSet->CurrentIndexName() : std::string();
}

// Null without a data set, which GetIndexRecord checks before it searches.
db::TIndexDefs* TDataSetIndex::GetIndexDefs() {
  db::TDataSet* dataSet = GetDataSet();
  return dataSet ? dataSet->CurrentIndexDefs() : nullptr;
}

} // namespace Qvlindex
