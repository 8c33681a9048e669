// Index definition lists.
#include <quorvel/db/IndexDefs.h>

#include <quorvel/db/DataSet.h>
#include <quorvel/db/DatabaseError.h>
#include <quorvel/db/FieldDef.h>
#include <quorvel/db/ObjectName.h>
#include <quorvel/rtl/Exception.h>
#include <quorvel/rtl/Message.h>

namespace db {

// Holds index definitions and finds them by name or by field list. Add makes its checks before
// appending, so a refused definition changes nothing. The lookups read the list as it stands; only
// Update asks the data set to refresh it.
TIndexDef& TIndexDefs::Add(std::string_view Name, std::string_view Fields, TIndexOptions Options) {
  if (Name.empty())
    DatabaseError({}, "an index definition needs a name");
  CheckObjectName({}, "index", Name);
  CheckObjectName({}, "field", Fields);
  if (IndexOf(Name) >= 0)
    DatabaseError({}, "duplicate index name " + rtl::Quoted(Name));
  return Items_.emplace_back(TIndexDef{std::string(Name), std::string(Fields), Options, {}, {}});
}

// Does nothing for a list with no data set, or where the data set keeps the empty default of
// UpdateIndexDefs.
void TIndexDefs::Update() {
  if (DataSet_ != nullptr)
    DataSet_->UpdateIndexDefs();
}

const TIndexDef& TIndexDefs::Items(int Index) const {
  rtl::CheckListIndex(Index, Count(), "IndexDefs");
  return Items_[static_cast<size_t>(Index)];
}

int TIndexDefs::IndexOf(std::string_view Name) const noexcept {
  for (size_t i = 0; i < Items_.size(); ++i)
    if (SameFieldName(Items_[i].Name, Name))
      return static_cast<int>(i);
  return -1;
}

const TIndexDef* TIndexDefs::FindIndex(std::string_view Name) const noexcept {
  const int i = IndexOf(Name);
  return i < 0 ? nullptr : &Items_[static_cast<size_t>(i)];
}

// Finds the first index with the same fields in the same order. "A; B" matches "A;B", but "B;A"
// and "A;B;C" do not.
const TIndexDef* TIndexDefs::FindIndexForFields(std::string_view Fields) const {
  const std::vector<std::string> wanted = SplitFieldNames(Fields);
  for (const TIndexDef& def : Items_) {
    const std::vector<std::string> have = SplitFieldNames(def.Fields);
    // The sizes are compared first because std::equal reads as many elements from wanted as have
    // holds.
    if (have.size() == wanted.size() &&
        std::equal(have.begin(), have.end(), wanted.begin(),
                   [](const std::string& a, const std::string& b) { return SameFieldName(a, b); }))
      return &def;
  }
  return nullptr;
}

} // namespace db
