// What the ORDER BY reader tells of a statement's text beside its trailing ORDER BY
// (TrailingOrderBy, IBQuery.h): whether a derived table may hold its rows without the order,
// and the one relation it reads.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ib {

// Where Sql's trailing ORDER BY starts, when Sql is one SELECT whose rows a derived table holds
// with the same meaning once that ORDER BY is gone: it starts with SELECT (no WITH), has no
// UNION, and neither FIRST, SKIP, ROWS, OFFSET nor FETCH at its top (they choose rows by the
// order) nor a window function anywhere (OVER: its values follow the rows around). npos
// otherwise, or without an ORDER BY.
size_t KeyableOrderByAt(std::string_view Sql);

// The one table or view Sql's top FROM names, as stored (a quoted name as written, else in upper
// case), where that is all it selects from: FROM NAME [[AS] ALIAS] and then WHERE, GROUP,
// HAVING, PLAN, ORDER or the end, so that each row of the statement is at most one row of it.
// Empty for a join, a list, a derived table, a procedure, or text that does not scan.
std::string SingleRelationOf(std::string_view Sql);

} // namespace ib
