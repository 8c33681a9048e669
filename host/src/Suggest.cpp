// Suggestions by letter case and edit distance.
#include "Suggest.h"

#include "HostError.h"
#include <quorvel/rtl/Message.h>
#include <quorvel/rtl/Strings.h>

#include <algorithm>
#include <utility>

namespace host {

namespace {

// The edit distance between A and B, ignoring ASCII case: insertions, deletions,
// substitutions and swaps of two neighbours ("serach" is one edit from "search").
size_t Distance(std::string_view Given, std::string_view Candidate) {
  const std::string A = rtl::AsciiUpperCase(Given);
  const std::string B = rtl::AsciiUpperCase(Candidate);
  const size_t width = B.size() + 1;
  // One flat table: cell (i, j) holds the distance between the first i bytes of A and the first j
  // of B. Row 0 and column 0 are pure insertions or deletions, and each other cell needs only
  // cells filled before it.
  std::vector<size_t> d((A.size() + 1) * width);
  auto at = [&](size_t I, size_t J) -> size_t& { return d[I * width + J]; };
  for (size_t i = 0; i <= A.size(); ++i)
    at(i, 0) = i;
  for (size_t j = 0; j <= B.size(); ++j)
    at(0, j) = j;
  for (size_t i = 1; i <= A.size(); ++i)
    for (size_t j = 1; j <= B.size(); ++j) {
      const size_t cost = A[i - 1] == B[j - 1] ? 0 : 1;
      at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + cost});
      // A swap costs one edit on top of the cell two back on both sides. For "SERACH" and "SEARCH"
      // at i = 4, j = 4, RA meets AR, so the cell is at(2, 2) + 1 = 1.
      if (i > 1 && j > 1 && A[i - 1] == B[j - 2] && A[i - 2] == B[j - 1])
        at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
    }
  return at(A.size(), B.size());
}

} // namespace

std::vector<std::string> Suggestions(std::string_view Given,
                                     const std::vector<std::string>& Candidates) {
  std::vector<std::string> byCase;
  std::vector<std::pair<size_t, std::string>> near;
  // One edit for every four bytes given, but at least one: 3 bytes allow 1, 8 allow 2, 12 allow 3.
  const size_t limit = std::max<size_t>(1, Given.size() / 4);
  for (const std::string& candidate : Candidates) {
    if (candidate == Given)
      continue;
    if (rtl::SameAsciiText(candidate, Given)) {
      byCase.push_back(candidate);
      continue;
    }
    const size_t distance = Distance(Given, candidate);
    if (distance <= limit)
      near.emplace_back(distance, candidate);
  }
  if (!byCase.empty())
    return byCase; // the same name in other letters is surely the one meant
  // Nearest first; the stable sort keeps candidates of equal distance in the order of Candidates.
  std::stable_sort(near.begin(), near.end(),
                   [](const auto& A, const auto& B) { return A.first < B.first; });
  // byCase is empty here and serves as the result list.
  for (auto& [distance, name] : near)
    byCase.push_back(std::move(name));
  return byCase;
}

// The text begins with "; " because callers append it to a message. With no suggestion near enough
// it lists every candidate instead, and without candidates it adds nothing.
std::string SuggestionText(std::string_view Given, const std::vector<std::string>& Candidates) {
  if (Candidates.empty())
    return "";
  const std::vector<std::string> suggestions = Suggestions(Given, Candidates);
  if (suggestions.empty())
    return "; valid names: " + NameList(Candidates);
  std::string text = "; did you mean ";
  for (size_t i = 0; i < suggestions.size(); ++i)
    text += (i == 0 ? "" : " or ") + rtl::Quoted(suggestions[i]);
  return text + "?";
}

std::string NameList(const std::vector<std::string>& Names) {
  if (Names.empty())
    return "(none)";
  std::string text;
  for (const std::string& name : Names)
    text += (text.empty() ? "" : ", ") + rtl::Quoted(name);
  return text;
}

} // namespace host
