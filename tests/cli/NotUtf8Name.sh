#!/usr/bin/env bash
# A report whose file name is not UTF-8: both programs say why they cannot
# open it (not "no such file"), and leave the file as it was.
#   NotUtf8Name.sh KESTREL_REPORT KESTREL_VIEWER KESTREL_MAKE_REPORT
set -euo pipefail
cli=$1 viewer=$2 make=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/tree" && echo hello >"$dir/tree/a.txt"
"$make" "$dir/good.orcarep" --from-dir "$dir/tree" >/dev/null
name=$'\xe9t\xe9.orcarep'  # Latin-1 bytes
cp "$dir/good.orcarep" "$dir/$name"
sum=$(md5sum <"$dir/$name")
fail() { echo "FAIL: $*" >&2; exit 1; }

status=0
"$cli" info "$dir/$name" >/dev/null 2>"$dir/err" || status=$?
[ "$status" = 2 ] || fail "kestrel-report exit status $status, not 2"
grep -q "is not valid UTF-8" "$dir/err" || fail "kestrel-report said: $(cat "$dir/err")"

status=0
QT_QPA_PLATFORM=offscreen "$viewer" --screenshot "$dir/shot.png" "$dir/$name" >/dev/null 2>"$dir/err" || status=$?
[ "$status" = 1 ] || fail "kestrel-viewer exit status $status, not 1"
grep -q "is not valid UTF-8" "$dir/err" || fail "kestrel-viewer said: $(cat "$dir/err")"

[ "$(md5sum <"$dir/$name")" = "$sum" ] || fail "the report changed"
echo "ok"
