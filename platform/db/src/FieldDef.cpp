// Field definitions and field-name lists.
#include <quorvel/db/FieldDef.h>

#include <quorvel/db/DatabaseError.h>
#include <quorvel/db/ObjectName.h>
#include <quorvel/rtl/Exception.h>
#include <quorvel/rtl/Message.h>
#include <quorvel/rtl/Strings.h>

namespace db {

// Keeps the ordered list of field definitions and splits semicolon-separated name lists. Add's
// duplicate check and IndexOf both compare through SameFieldName, so two names it holds equal
// cannot both be added.
bool SameFieldName(std::string_view A, std::string_view B) noexcept {
  return rtl::SameAsciiText(A, B);
}

// Blank parts are dropped, while order and repeats are kept: "A; ;B;" gives A and B.
std::vector<std::string> SplitFieldNames(std::string_view FieldNames) {
  std::vector<std::string> names;
  while (!FieldNames.empty()) {
    const size_t end = FieldNames.find(';');
    const std::string_view name = rtl::TrimSpaces(FieldNames.substr(0, end));
    if (!name.empty())
      names.emplace_back(name);
    if (end == std::string_view::npos)
      break;
    FieldNames.remove_prefix(end + 1);
  }
  return names;
}

// The checks all come before the append, so a refused definition leaves the list unchanged.
TFieldDef& TFieldDefs::Add(std::string_view Name, TFieldType DataType, int Size, bool Required) {
  if (Name.empty())
    DatabaseError({}, "a field definition needs a name");
  CheckObjectName({}, "field", Name);
  if (IndexOf(Name) >= 0)
    DatabaseError({}, "duplicate field name " + rtl::Quoted(Name));
  if (DataType == TFieldType::ftUnknown)
    DatabaseError({}, "field " + rtl::Quoted(Name) + " has no known type");
  return Items_.emplace_back(TFieldDef{std::string(Name), DataType, Size, Required});
}

const TFieldDef& TFieldDefs::Items(int Index) const {
  rtl::CheckListIndex(Index, Count(), "FieldDefs");
  return Items_[static_cast<size_t>(Index)];
}

// Scans in list order and returns -1 when no name matches, which Add takes as free to use.
int TFieldDefs::IndexOf(std::string_view Name) const noexcept {
  for (size_t i = 0; i < Items_.size(); ++i)
    if (SameFieldName(Items_[i].Name, Name))
      return static_cast<int>(i);
  return -1;
}

} // namespace db
