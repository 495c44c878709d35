#!/usr/bin/env bash
# Kills timed at the moments that matter, not at random: kestrel-report is
# killed (SIGKILL, through strace's fault injection) as it enters its first,
# second, ... file sync or rename, while it unpacks a packed report and while
# it stores a tick. Nothing else touches the report before the next open,
# which must then succeed with the report whole: the packed original or the
# unpacked database, and the tick all there or not there at all. With the
# reliability driver, the same for the search indexes that the viewer builds
# behind its window: killed at each of the build's syncs, the report stays
# whole and the next open builds every index missing.
#   KillAtSync.sh KESTREL_REPORT KESTREL_MAKE_REPORT [KESTREL_RELIABILITY_DRIVER]
set -euo pipefail
cli=$1 make=$2 driver=${3:-}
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

# The search indexes built behind the window, killed at each sync of the
# build. The report is prepared for browsing first (kestrel-report leaves the
# search indexes out), so the viewer's open writes nothing but the build.
if [ -n "$driver" ]; then
  export QT_QPA_PLATFORM=offscreen
  search_indexes() {
    sqlite3 "$1" "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name IN
      ('delInd', 'sizeInd', 'updateInd', 'createInd', 'foldInd', 'pidInd');"
  }
  "$make" "$dir/big.db" --entries 20000 --deleted-share 0.1 >/dev/null
  "$cli" info "$dir/big.db" >/dev/null 2>&1
  [ "$(search_indexes "$dir/big.db")" = 0 ] || fail "kestrel-report built search indexes"
  want_entries=$(entries "$dir/big.db")
  kills=0
  for n in $(seq 1 40); do
    cp "$dir/big.db" "$dir/i.db"
    rm -f "$dir/i.db-journal"
    [ "$(killed_at $syncs "$n" "$driver" index "$dir/i.db")" = killed ] || break
    kills=$((kills + 1))
    [ "$(sqlite3 "$dir/i.db" 'PRAGMA integrity_check;')" = ok ] || fail "build killed at sync #$n: damaged"
    [ "$(entries "$dir/i.db")" = "$want_entries" ] || fail "build killed at sync #$n: entries lost"
    "$driver" index "$dir/i.db" >"$dir/out" 2>"$dir/err" || fail "build killed at sync #$n: next open: $(cat "$dir/err")"
    grep -qx "indexed finished" "$dir/out" || fail "build killed at sync #$n: next build: $(cat "$dir/out")"
    [ "$(search_indexes "$dir/i.db")" = 6 ] || fail "build killed at sync #$n: indexes missing after the next open"
  done
  [ "$kills" -ge 6 ] || fail "the index build was killed only $kills times: its syncs were not seen"
  echo "index build killed at $kills syncs"
fi
echo "ok"
