// Field definitions: the structure of a data set's records, from which its fields are made
// when it opens.
#pragma once

#include <quorvel/db/Export.h>

#include <quorvel/db/FieldType.h>

#include <string>
#include <string_view>
#include <vector>

namespace db {

// The definition of one field: its name, type and size.
struct TFieldDef {
  std::string Name;                            // the field's name as the data set knows it
  TFieldType DataType = TFieldType::ftUnknown; // the type of its values
  int Size = 0;          // characters for text (0: unlimited), digits after the point for BCD
  bool Required = false; // the record needs a value (NOT NULL)
};

// The field definitions of a data set, in field order, each name once.
class QV_DB_EXPORT TFieldDefs {
public:
  // Appends a definition; raises EDatabaseError for an empty or duplicate name (ASCII case
  // ignored) or an unknown type, naming it.
  TFieldDef& Add(std::string_view Name, TFieldType DataType, int Size = 0, bool Required = false);
  void Clear() noexcept { Items_.clear(); }

  int Count() const noexcept { return static_cast<int>(Items_.size()); }
  // The definition at Index; raises rtl::EListError outside [0, Count).
  const TFieldDef& Items(int Index) const;
  // The position of the definition called Name (ASCII case ignored), or -1.
  int IndexOf(std::string_view Name) const noexcept;

  auto begin() const noexcept { return Items_.begin(); }
  auto end() const noexcept { return Items_.end(); }

private:
  std::vector<TFieldDef> Items_; // in record order
};

// Field names compare with ASCII case ignored, as SQL identifiers do.
QV_DB_EXPORT bool SameFieldName(std::string_view A, std::string_view B) noexcept;

// The names of a field list "A;B;": split at ';', empty names (a trailing ';') dropped,
// surrounding spaces trimmed.
QV_DB_EXPORT std::vector<std::string> SplitFieldNames(std::string_view FieldNames);

} // namespace db
