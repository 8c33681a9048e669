#!/usr/bin/env bash
# Usage: ApiReferenceTest.sh DOCS_DIR
# Reads the API reference that the build's "docs" target made (DOCS_DIR/html, DOCS_DIR/xml):
# every link and picture of its pages leads to a file that is there, the main page shows its
# picture, and every class and struct of the public headers has a description.
set -euo pipefail
docs=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -f "$docs/html/index.html" ] && [ -d "$docs/xml" ] || fail "no API reference in $docs"

# Links: each relative href or src of a page, without its #fragment, names a file or folder.
broken=$(cd "$docs/html" && grep -oE '(href|src)="[^"#][^"]*"' ./*.html |
  sed -E 's/^([^:]*):(href|src)="([^"#?]*).*/\1 \3/' |
  grep -vE ' ([a-z]+:|//)' | sort -u | while read -r page target; do
    [ -e "$target" ] || echo "$page -> $target"
  done)
[ -z "$broken" ] || fail "links that lead nowhere: $broken"
grep -qE '<img src="[^"]*qvform[^"]*\.png"' "$docs/html/index.html" || fail "the main page shows no picture"

# Public classes and structs: the compound's own brief or detailed description (the elements at the
# compound's level of the XML) holds text.
undescribed=$(for file in "$docs"/xml/class*.xml "$docs"/xml/struct*.xml; do
  [ -f "$file" ] || continue
  awk '
    /^  <compounddef / {
      kind = $0; sub(/.* kind="/, "", kind); sub(/".*/, "", kind)
      public = $0 ~ / prot="public"/
    }
    /^    <compoundname>/ { name = $0; gsub(/ *<\/?compoundname>/, "", name) }
    /^    <(brief|detailed)description>/ { inside = 1; next }
    /^    <\/(brief|detailed)description>/ { inside = 0; next }
    inside && /[^[:space:]]/ { described = 1 }
    END { if (public && !described) print kind " " name }' "$file"
done)
[ -z "$undescribed" ] || fail "classes without a description:
$undescribed"
echo "API reference: every link leads to a file, the main page has its picture, every class is described"
