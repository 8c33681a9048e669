// The ":NAME" places of a query's SQL, found over the engine's lexemes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ib {

// Copies Sql into EngineSql with every ":NAME" place outside string literals (also q'{...}'),
// quoted identifiers and comments made '?', and appends the places' names to Names in order. An
// unterminated literal or comment is copied to the end.
void FindParamPlaces(std::string_view Sql, std::string& EngineSql, std::vector<std::string>& Names);

} // namespace ib
