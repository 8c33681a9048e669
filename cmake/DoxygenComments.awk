# Reads a header of the tree as Doxygen should see it: the headers' comments are plain "//"
# comments that state each declaration's contract, written for people first. This filter,
# run by Doxygen on every header it reads (it never changes a file), makes
#   - the comment that opens the file the file's own documentation ("/// \file" and its text);
#   - every other comment on lines of its own the documentation of what follows ("///");
#   - a comment after a member, enumerator or argument, following ';', ',' or '{', the
#     documentation of what precedes it ("///<").
# Lines are passed on one for one but for the added "\file" line, so Doxygen's line numbers
# stay the file's but one. The comments are plain text: a '<' outside a `code span` (as in
# "WHERE <at or after the key>") is text, never the start of an HTML tag.
BEGIN { opening = 1 }

# Text with each '<' outside backticks escaped for Doxygen.
function plain(text,    out, inside, i, c) {
  out = ""
  inside = 0
  for (i = 1; i <= length(text); ++i) {
    c = substr(text, i, 1)
    if (c == "`")
      inside = !inside
    if (c == "<" && !inside)
      c = "\\<"
    out = out c
  }
  return out
}

# Line with the documentation after its first "///" (or "///<") made plain.
function documented(line,    at, marker) {
  at = index(line, "///")
  if (at == 0)
    return line
  marker = substr(line, at, 4) == "///<" ? 4 : 3
  return substr(line, 1, at + marker - 1) plain(substr(line, at + marker))
}
{
  line = $0
  if (opening && line ~ /^\/\/ ?/) {
    sub(/^\/\/ ?/, "", line)
    if (!first_done)
      print "/// \\file"
    print "/// " plain(line)
    first_done = 1
    next
  }
  opening = 0
  if (line ~ /^[ \t]*\/\/[^\/]/ || line ~ /^[ \t]*\/\/$/) {
    sub(/\/\//, "///", line)
    line = documented(line)
  } else if (line ~ /[;,{][ \t]+\/\/ /) {
    sub(/[ \t]+\/\/ /, " ///< ", line)
    line = documented(line)
  }
  print line
}
