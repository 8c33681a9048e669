// Suggestions for a name the user mistyped: the valid names that are most likely meant.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

// The names among Candidates that Given most likely means: those equal to it without regard to
// ASCII letter case (in Candidates' order) when there are any, else those within a small edit
// distance of it (ignoring case; at most a quarter of its length, at least one edit; a swap of
// neighbours is one edit), nearest
// first. Empty when none comes close. A candidate equal to Given itself is never suggested.
std::vector<std::string> Suggestions(std::string_view Given,
                                     const std::vector<std::string>& Candidates);

// "; did you mean [A]?" or "; did you mean [A] or [B]?" for the suggestions of Given, or
// "; valid names: [A], [B], ..." with every candidate when none comes close; empty when there
// are no candidates.
std::string SuggestionText(std::string_view Given, const std::vector<std::string>& Candidates);

// Names as a list for a message: "[A], [B], [C]"; "(none)" for no names.
std::string NameList(const std::vector<std::string>& Names);

} // namespace host
