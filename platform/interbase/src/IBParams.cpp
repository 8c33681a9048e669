// A query's named parameters: their places in its SQL and the list of them.
#include "IBParamPlaces.h"

#include "IBSqlLexer.h"
#include <quorvel/interbase/IBQuery.h>

#include <quorvel/db/DatabaseError.h>
#include <quorvel/db/FieldDef.h>
#include <quorvel/rtl/Exception.h>

namespace ib {

// Walks the lexemes once, copying each one unchanged except a parameter, which becomes a single
// '?'. A repeated name is appended again, so Names matches the '?' marks one for one: "A = :X OR B
// = :X" gives "A = ? OR B = ?" and X twice. Names is not cleared here, unlike EngineSql.
void FindParamPlaces(std::string_view Sql, std::string& EngineSql,
                     std::vector<std::string>& Names) {
  EngineSql.clear();
  EngineSql.reserve(Sql.size());
  TSqlLexer lexer(Sql);
  for (TSqlLexeme l; lexer.Next(l);) {
    if (l.Kind == TSqlLexeme::TKind::Parameter) {
      // At is the colon's position, so ":Id" at 4 to 7 yields the two characters from 5.
      Names.emplace_back(Sql.substr(l.At + 1, l.End - l.At - 1));
      EngineSql.push_back('?');
    } else {
      EngineSql.append(Sql.substr(l.At, l.End - l.At));
    }
  }
}

TIBParam& TIBParams::Items(int Index) {
  rtl::CheckListIndex(Index, Count(), "query parameters");
  return Items_[static_cast<size_t>(Index)];
}

const TIBParam& TIBParams::Items(int Index) const {
  rtl::CheckListIndex(Index, Count(), "query parameters");
  return Items_[static_cast<size_t>(Index)];
}

// The pointer leads into Items_ itself, so it dangles once SetSQL or SetParamCheck rebuilds the
// list.
TIBParam* TIBParams::FindParam(std::string_view Name) noexcept {
  for (TIBParam& param : Items_)
    if (db::SameFieldName(param.Name, Name))
      return &param;
  return nullptr;
}

TIBParam& TIBParams::ParamByName(std::string_view Name) {
  TIBParam* param = FindParam(Name);
  if (param == nullptr)
    throw db::EDatabaseError("Parameter '" + std::string(Name) + "' not found");
  return *param;
}

} // namespace ib
