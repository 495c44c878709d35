#!/usr/bin/env bash
# Kills timed at the moments that matter, not at random: kestrel-report is
# killed (SIGKILL, through strace's fault injection) as it enters its first,
# second, ... file sync or rename, while it unpacks a packed report and while
# it stores a tick. Nothing else touches the report before the next open,
# which must then succeed with the report whole: the packed original or the
# unpacked database, and the tick all there or not there at all.
#   KillAtSync.sh KESTREL_REPORT KESTREL_MAKE_REPORT
set -euo pipefail
cli=$1 make=$2
if ! command -v strace >/dev/null || ! strace -qq -o /dev/null true 2>/dev/null; then
  echo "strace cannot trace here: skipped"
  exit 77
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
syncs=fsync,fdatasync,sync_file_range
renames=rename,renameat,renameat2

# Runs the command, killed as it enters the Nth call of the given system
# calls; prints "killed" or "finished".
killed_at() {  # calls n command...
  local calls=$1 n=$2 status=0
  shift 2
  strace -f -qq -o /dev/null -e trace="$calls" -e inject="$calls":signal=KILL:when="$n" "$@" >/dev/null 2>&1 ||
    status=$?
  if [ "$status" = 0 ]; then echo finished; elif [ "$status" = 137 ]; then echo killed; else
    fail "$* ended with status $status"; fi
}
entries() { sqlite3 "$1" "SELECT COUNT(*) FROM struct_drive_table;"; }
rows() { sqlite3 "$1" "SELECT fileID, checked, checkForFolder, id_parent FROM check_and_comment_map ORDER BY 1, 2, 3, 4;"; }

"$make" "$dir/packed.orcarep" --entries 400 --pack >/dev/null
packed_sum=$(md5sum <"$dir/packed.orcarep")
cp "$dir/packed.orcarep" "$dir/plain.db"
"$cli" info "$dir/plain.db" >/dev/null 2>&1
want_entries=$(entries "$dir/plain.db")

# The unpack, killed at each sync and at its rename.
kills=0
for calls in $syncs $renames; do
  for n in 1 2 3 4 5 6 7 8; do
    cp "$dir/packed.orcarep" "$dir/u.orcarep"
    [ "$(killed_at "$calls" "$n" "$cli" info "$dir/u.orcarep")" = killed ] || break
    kills=$((kills + 1))
    if [ "$(md5sum <"$dir/u.orcarep")" != "$packed_sum" ] && [ "$(head -c 15 "$dir/u.orcarep")" != "SQLite format 3" ]; then
      fail "unpack killed at $calls #$n: the report is neither the packed original nor a database"
    fi
    "$cli" info "$dir/u.orcarep" >/dev/null 2>"$dir/err" || fail "unpack killed at $calls #$n: next open: $(cat "$dir/err")"
    [ "$(entries "$dir/u.orcarep")" = "$want_entries" ] || fail "unpack killed at $calls #$n: entries lost"
  done
done
[ "$kills" -ge 2 ] || fail "the unpack was killed only $kills times: no sync or rename seen"

# A tick, killed at each of its syncs.
id=$("$cli" ls "$dir/plain.db" 2>/dev/null | awk -F'\t' '$2 == "folder" { print $1; exit }')
[ -n "$id" ] || fail "no top-level folder"
cp "$dir/plain.db" "$dir/done.db"
"$cli" tick "$dir/done.db" --id "$id" checked >/dev/null 2>&1
ticked=$(rows "$dir/done.db")
untouched=$(rows "$dir/plain.db")
kills=0
for n in 1 2 3 4 5 6 7 8; do
  cp "$dir/plain.db" "$dir/t.db"
  [ "$(killed_at $syncs "$n" "$cli" tick "$dir/t.db" --id "$id" checked)" = killed ] || break
  kills=$((kills + 1))
  # The next open comes first: it must roll a hot journal back itself.
  "$cli" info "$dir/t.db" >/dev/null 2>"$dir/err" || fail "tick killed at sync #$n: next open: $(cat "$dir/err")"
  [ "$(sqlite3 "$dir/t.db" 'PRAGMA integrity_check;')" = ok ] || fail "tick killed at sync #$n: damaged"
  now=$(rows "$dir/t.db")
  [ "$now" = "$ticked" ] || [ "$now" = "$untouched" ] || fail "tick killed at sync #$n: half a tick stored"
done
[ "$kills" -ge 2 ] || fail "the tick was killed only $kills times: its syncs were not seen"
echo "tick killed at $kills syncs"
echo "ok"
