#!/usr/bin/env bash
# Usage: ManualPageTest.sh PAGE PROGRAM [COMMAND...]
# The manual page renders without a warning (groff -ww) and has a name line man-db reads
# (lexgrog); every option that PROGRAM --help and PROGRAM COMMAND --help list is in the page, and
# every option the page names is in one of them.
set -euo pipefail
page=$1 program=$2
shift 2
work=$(mktemp -d "${TMPDIR:-/tmp}/qv-manual-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

groff -man -ww -z "$page" 2>"$work/groff.err" || fail "groff could not render $page"
[ ! -s "$work/groff.err" ] || { cat "$work/groff.err" >&2; fail "groff warns on $page"; }
lexgrog "$page" >"$work/lexgrog.out" 2>&1 || { cat "$work/lexgrog.out" >&2; fail "lexgrog: $page"; }
grep -qF ": \"$(basename "$program") - " "$work/lexgrog.out" ||
  { cat "$work/lexgrog.out" >&2; fail "no name line for $(basename "$program") in $page"; }

# The options as the reader sees them: rendered on lines long enough that none is broken.
groff -man -Tutf8 -rLL=400n -rHY=0 -P-cbou "$page" 2>/dev/null |
  grep -oE -- '(^|[^[:alnum:]-])--?[[:alpha:]][[:alnum:]-]*' | grep -oE -- '--?[[:alpha:]][[:alnum:]-]*' |
  sort -u >"$work/page.options"
{
  QT_QPA_PLATFORM=offscreen "$program" --help
  for command in "$@"; do QT_QPA_PLATFORM=offscreen "$program" "$command" --help; done
} >"$work/help.txt" 2>&1 || { cat "$work/help.txt" >&2; fail "$program --help failed"; }
# An option is a word at the start of a line of the help's option lists ("  -h,--help ...",
# "  --table TEXT ...").
sed -n 's/^  \(-[-[:alnum:],]*\).*/\1/p' "$work/help.txt" | tr ',' '\n' | grep -E -- '^--?[[:alpha:]]' |
  sort -u >"$work/help.options"
[ -s "$work/help.options" ] || fail "no option in $program --help"
missing=$(comm -23 "$work/help.options" "$work/page.options")
[ -z "$missing" ] || fail "$page does not describe the options of --help: $missing"
extra=$(comm -13 "$work/help.options" "$work/page.options")
[ -z "$extra" ] || fail "$page names options that --help does not list: $extra"
echo "$page: renders cleanly; $(wc -l <"$work/help.options") options, each in the page and in --help"
