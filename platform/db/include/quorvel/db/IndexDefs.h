// Index definitions: the indexes a data set knows of, with their fields and options.
#pragma once

#include <quorvel/db/Export.h>

#include <quorvel/rtl/Set.h>

#include <string>
#include <string_view>
#include <vector>

namespace db {

class TDataSet;

enum class TIndexOption {
  ixPrimary,
  ixUnique,
  ixDescending,
  ixCaseInsensitive,
  ixExpression,
  ixNonMaintained
};
using TIndexOptions = rtl::TSet<TIndexOption>;

// The definition of one index: its name, its key fields and its options.
struct TIndexDef {
  std::string Name;          // the index's name
  std::string Fields;        // its fields in key order, "A;B"
  TIndexOptions Options;     // primary, unique, descending, case-insensitive, ...
  std::string CaseInsFields; // fields compared without case, when not all are ("B")
  std::string DescFields;    // fields sorted descending, when not all are
};

// The index definitions of a data set (or a free-standing list of them).
class QV_DB_EXPORT TIndexDefs {
public:
  // The definitions of DataSet's indexes; DataSet may be null for a free-standing list.
  explicit TIndexDefs(TDataSet* DataSet = nullptr) noexcept : DataSet_(DataSet) {}

  // Appends a definition; raises EDatabaseError for an empty or duplicate name, naming it.
  TIndexDef& Add(std::string_view Name, std::string_view Fields, TIndexOptions Options = {});
  void Clear() noexcept { Items_.clear(); }
  // Asks the data set to read its indexes again (TDataSet::UpdateIndexDefs).
  void Update();

  int Count() const noexcept { return static_cast<int>(Items_.size()); }
  // The definition at Index; raises rtl::EListError outside [0, Count).
  const TIndexDef& Items(int Index) const;
  // The position of the index called Name (ASCII case ignored), or -1.
  int IndexOf(std::string_view Name) const noexcept;
  // The index called Name, or null.
  const TIndexDef* FindIndex(std::string_view Name) const noexcept;
  // The first index whose fields are exactly Fields ("A;B", names compared without ASCII
  // case), or null.
  const TIndexDef* FindIndexForFields(std::string_view Fields) const;

  auto begin() const noexcept { return Items_.begin(); }
  auto end() const noexcept { return Items_.end(); }

private:
  TDataSet* DataSet_;            // whose indexes these are; not owned
  std::vector<TIndexDef> Items_; // in the order the data set reports them
};

} // namespace db
