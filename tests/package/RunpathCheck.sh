#!/usr/bin/env bash
# Usage: RunpathCheck.sh FOLDER...
# Every shared library and program under the folders finds its libraries only in folders named
# absolutely or relative to itself: each entry of its RUNPATH (or RPATH) is non-empty and starts
# with '/' or $ORIGIN. An empty entry, or one relative to nothing, makes the loader search the
# current folder, so that a library placed there runs in the process. Lists every offender.
set -euo pipefail
bad=0 checked=0
while IFS= read -r -d '' file; do
  [ "$(head -c 4 "$file" | od -An -tx1 | tr -d ' \n')" = 7f454c46 ] || continue
  checked=$((checked + 1))
  while IFS= read -r path; do
    # awk splits "a::b" into "a", "", "b", and "a:" into "a", "".
    if [ -z "$path" ] || ! awk -F: '{ for (i = 1; i <= NF; ++i)
           if ($i !~ /^(\/|\$ORIGIN(\/|$)|\$\{ORIGIN\}(\/|$))/) exit 1 }' <<<"$path"; then
      echo "$file: the search path [$path] has an empty entry or one relative to the current folder"
      bad=1
    fi
  done < <(readelf -d "$file" 2>/dev/null | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p')
done < <(find "$@" -type f \( -name '*.so' -o -name '*.so.*' -o -perm -u+x \) -print0)
[ $checked -gt 0 ] || { echo "no shared library or program under $*"; exit 1; }
[ $bad -eq 0 ] || exit 1
echo "$checked files: every search path entry is absolute or relative to the file"
