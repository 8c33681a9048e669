# Reads a header of the tree as Doxygen should see it: the headers' comments are plain "//"
# comments that state each declaration's contract, written for people first. This filter,
# run by Doxygen on every header it reads (it never changes a file), makes
#   - the comment that opens the file the file's own documentation ("/// \file" and its text);
#   - every other comment on lines of its own the documentation of what follows ("///");
#   - a comment after a member, enumerator or argument, following ';', ',' or '{', the
#     documentation of what precedes it ("///<").
# Lines are passed on one for one but for the added "\file" line, so Doxygen's line numbers
# stay the file's but one.
BEGIN { opening = 1 }
{
  line = $0
  if (opening && line ~ /^\/\/ ?/) {
    sub(/^\/\/ ?/, "", line)
    if (!first_done)
      print "/// \\file"
    print "/// " line
    first_done = 1
    next
  }
  opening = 0
  if (line ~ /^[ \t]*\/\/[^\/]/ || line ~ /^[ \t]*\/\/$/) {
    sub(/\/\//, "///", line)
  } else if (line ~ /[;,{][ \t]+\/\/ /) {
    sub(/[ \t]+\/\/ /, " ///< ", line)
  }
  print line
}
