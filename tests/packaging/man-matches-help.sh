#!/usr/bin/env bash
# man-matches-help.sh PROGRAM MANPAGE [--usage]
# The manual page of PROGRAM documents what its --help documents: the same
# long options (neither side names one the other lacks, but for --help) and the same commands
# when --help lists commands; with --usage, the usage line of --help is the
# first line of the synopsis (not for Qt's usage line, which names the
# program by the path it was started with). The page must also format
# without warnings.
set -euo pipefail
program=$1
page=$2
check_usage=${3:-}
name=$(basename "$program")
fail=0
say() { echo "$name: $*" >&2; fail=1; }

help=$("$program" --help)
warnings=$(groff -t -man -ww -z -Tutf8 "$page" 2>&1)
[ -z "$warnings" ] || say "the manual page does not format cleanly: $warnings"
# Plain text of the page, without hyphenation or line breaks inside a paragraph
# that could split an option name.
text=$(groff -t -man -Tascii -P-cbou -rHY=0 -rLL=250n "$page" 2>/dev/null)

options() { grep -oE -- '(^|[^a-z-])--[a-z][a-z-]*' | grep -oE -- '--[a-z][a-z-]*' | sort -u; }
help_options=$(options <<<"$help")
man_options=$(options <<<"$text")
[ -n "$help_options" ] || say "--help names no options"
missing=$(comm -23 <(echo "$help_options") <(echo "$man_options"))
# The page may document --help itself, which a help text need not name.
extra=$(comm -13 <(echo "$help_options") <(echo "$man_options") | grep -vx -- --help || true)
[ -z "$missing" ] || say "options in --help but not in the manual page:" $missing
[ -z "$extra" ] || say "options in the manual page but not in --help:" $extra

# Commands: the first word of the entries under "Commands:" in --help, and of
# the tags under COMMANDS in the page.
help_commands=$(awk '/^Commands:/ {on=1; next} /^[^ ]/ {on=0} on && /^  [a-z]/ {print $1}' <<<"$help" | sort -u)
man_commands=$(awk '/^COMMANDS/ {on=1; next} /^[A-Z]/ {on=0} on && /^       [a-z]/ {print $1}' <<<"$text" | sort -u)
[ "$help_commands" = "$man_commands" ] ||
  say "commands differ: --help has [" $help_commands "], the manual page [" $man_commands "]"

# "Usage: PROGRAM ..." is the page's first synopsis line.
usage=$(sed -n 's/^Usage: //p' <<<"$help" | head -n 1 | tr -s ' ')
synopsis=$(awk '/^SYNOPSIS/ {getline; print; exit}' <<<"$text" | sed 's/^ *//' | tr -s ' ')
if [ "$check_usage" = --usage ] && [ "$usage" != "$synopsis" ]; then
  say "usage line \"$usage\" is not the synopsis \"$synopsis\""
fi
exit $fail
