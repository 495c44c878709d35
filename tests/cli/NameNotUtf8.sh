#!/usr/bin/env bash
# A packed report whose folder and file names are not UTF-8 (Latin-1 bytes,
# written on another system): the three programs work on that very file,
# under its own bytes. It is unpacked in place, a tick is stored in it, the export
# lands beside it under the report's bytes, and no file appears under another
# name (a name that lost its bytes).
#   NameNotUtf8.sh KESTREL_REPORT KESTREL_VIEWER KESTREL_MAKE_REPORT
set -euo pipefail
cli=$1 viewer=$2 make=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# kestrel-make-report keeps the bytes too: of the folder it walks, of the
# names in it (the report's name column holds them as they are) and of OUT.
tree="$dir/"$'tr\xe9e'
mkdir -p "$tree/sub" && echo hello >"$tree/a.txt" && echo x >"$tree/sub/b.txt" && echo y >"$tree/"$'caf\xe9.txt'
packed="$dir/"$'p\xe2ck.orcarep'
"$make" "$packed" --pack --from-dir "$tree" >/dev/null || fail "kestrel-make-report"
[ -s "$packed" ] || fail "no report under the bytes of OUT"
folder="$dir/"$'f\xf6lder'
mkdir "$folder"
is_database() { [ "$(head -c 15 "$1")" = "SQLite format 3" ]; }
only_names() { # FOLDER NAME...: the folder holds exactly these names
  local want got
  want=$(printf '%s\n' "${@:2}" | sort)
  got=$(cd "$1" && find . -mindepth 1 -maxdepth 1 -printf '%f\n' | sort)
  [ "$want" = "$got" ] || fail "the folder holds: $(printf '%q ' $got)"
}

# kestrel-report: open (unpack), tick, export.
report="$folder/"$'\xe9t\xe9.orcarep'
cp "$packed" "$report"
"$cli" info "$report" >"$dir/out" 2>"$dir/err" || fail "info: $(cat "$dir/err")"
grep -q $'^report\tunpacked\tyes$' "$dir/out" || fail "info did not unpack it: $(cat "$dir/out")"
is_database "$report" || fail "the report was not unpacked in place"
[ "$(sqlite3 "$report" "SELECT COUNT(*) FROM struct_drive_table WHERE hex(F_NAME) = '636166E92E747874';")" = 1 ] ||
  fail "the name caf\\xe9.txt lost its bytes in the report"
"$cli" tick "$report" a.txt checked >/dev/null 2>"$dir/err" || fail "tick: $(cat "$dir/err")"
"$cli" export "$report" >/dev/null 2>"$dir/err" || fail "export: $(cat "$dir/err")"
export_file="$folder/"$'\xe9t\xe9_Export.roa'
is_database "$export_file" || fail "no export under the report's bytes"
[ "$(sqlite3 "$export_file" 'SELECT fileID, checked FROM check_and_comment_map ORDER BY fileID;' | tr '\n' ' ')" = "-1|2 1|1 " ] ||
  fail "the export holds: $(sqlite3 "$export_file" 'SELECT * FROM check_and_comment_map;')"
only_names "$folder" $'\xe9t\xe9.orcarep' $'\xe9t\xe9_Export.roa'

# The viewer: opens (unpacks) a packed copy under another Latin-1 name.
rm -f "$folder"/*
viewed="$folder/"$'r\xe9sum\xe9.orcarep'
cp "$packed" "$viewed"
QT_QPA_PLATFORM=offscreen "$viewer" --screenshot "$dir/shot.png" "$viewed" >/dev/null 2>"$dir/err" ||
  fail "kestrel-viewer: $(cat "$dir/err")"
is_database "$viewed" || fail "the viewer did not unpack the report in place"
[ "$(sqlite3 "$viewed" 'SELECT COUNT(*) FROM struct_drive_table;')" = 4 ] || fail "the unpacked report is not whole"
only_names "$folder" $'r\xe9sum\xe9.orcarep'
echo "ok"
