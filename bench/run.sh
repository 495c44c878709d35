#!/usr/bin/env bash
# Kestrel Viewer benchmarks against the raw engines.
#
#   bench/run.sh [--quick] [--full] [--runs N] [--rows RE]
#
# Builds kestrel-bench, kestrel-zlib-inflate, kestrel-make-report and
# kestrel-report (Release, in build-bench/), makes the data with
# kestrel-make-report and kestrel-bench in out/bench/,
# runs every scenario several times through the viewer's own code paths
# (the main window offscreen) and, in the same run, its baseline: the sqlite3
# program running the same statements, or a plain zlib inflate loop. Prints the
# tables as Markdown and keeps them in out/bench/results.md.
#
#   --quick   3 runs per scenario instead of 5, 1 run in the scaling table
#   --full    adds the 5 000 000-entry report and the folder of 1 000 000 files
#   --runs N  runs per scenario
#   --rows RE only the rows of the main table whose scenario matches the
#             extended regular expression RE (no sorting, memory or scaling)
#
# The unpack rows name the inflate engine of the build (isal where it found
# ISA-L, zlib otherwise); one more row inflates the same file with zlib.
#
# The first-open rows run from the command (the program's start) until the
# folder tree shows the top level; the search indexes come after that, behind
# the window. A last table gives the searches' times with and without each of
# the search indexes.
#
# Environment: KESTREL_BENCH_BUILD (build folder), KESTREL_BENCH_JOBS (build
# jobs, default 2), KESTREL_BENCH_TREE (real folder tree to report, default
# /usr). Times are wall-clock medians; the viewer's time runs from the user's
# action until the event loop is idle again (list filled, page shown), the
# baseline's is the sum of sqlite3's ".timer" lines of the measured statements.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${KESTREL_BENCH_BUILD:-$ROOT/build-bench}
JOBS=${KESTREL_BENCH_JOBS:-2}
TREE=${KESTREL_BENCH_TREE:-/usr}
OUT=$ROOT/out/bench
RUNS=5
SCALE_RUNS=3
FULL=0
ROWS=""
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) RUNS=3; SCALE_RUNS=1 ;;
    --full) FULL=1 ;;
    --runs) RUNS=$2; shift ;;
    --rows) ROWS=$2; shift ;;
    -h|--help) sed -n '2,27p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 1 ;;
  esac
  shift
done

# ---- tools ---------------------------------------------------------------------
"$ROOT/scripts/install-deps.sh"

echo "Building (Release) in $BUILD ..." >&2
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$BUILD" --target kestrel-bench kestrel-zlib-inflate kestrel-make-report kestrel-report -j "$JOBS" >/dev/null
BENCH=$BUILD/bench/kestrel-bench
REPORT_CLI=$BUILD/cli/kestrel-report
INFLATE=$BUILD/bench/kestrel-zlib-inflate
MAKE=$BUILD/tools/kestrel-make-report
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$OUT/runtime}

mkdir -p "$OUT/data" "$OUT/work" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
D=$OUT/data
W=$OUT/work
TMP=$W/out.txt

# ---- data ------------------------------------------------------------------------
# make NAME ARGS...: a packed report (NAME.orcarep), its plain database
# (NAME.plain), the database prepared for browsing as the window opens it
# (NAME.browse.db: no search index yet), the database with every index
# (NAME.db) and, with a folder "big", that database with every file of big
# ticked and commented (NAME.marks.db).
make_report() {
  local name=$1; shift
  if [ ! -f "$D/$name.db" ]; then
    echo "Making $name ($*) ..." >&2
    "$MAKE" "$D/$name.orcarep" "$@" --pack >&2
    "$INFLATE" "$D/$name.orcarep" "$D/$name.plain" >/dev/null
    cp "$D/$name.plain" "$D/$name.db.tmp"
    "$BENCH" prepare "$D/$name.db.tmp" >/dev/null 2>&1
    "$BENCH" index "$D/$name.db.tmp" >/dev/null 2>&1
    mv "$D/$name.db.tmp" "$D/$name.db"
  fi
  if [ ! -f "$D/$name.browse.db" ]; then
    cp "$D/$name.plain" "$D/$name.browse.tmp"
    "$BENCH" prepare "$D/$name.browse.tmp" >/dev/null 2>&1
    mv "$D/$name.browse.tmp" "$D/$name.browse.db"
  fi
  if [[ " $* " == *" --big-folder "* ]] && [ ! -f "$D/$name.marks.db" ]; then
    cp "$D/$name.db" "$D/$name.marks.tmp"
    "$BENCH" add-marks "$D/$name.marks.tmp" 1 2>/dev/null
    # Opened once, as a user would have: the viewer stores the root's state.
    "$BENCH" open "$D/$name.marks.tmp" >/dev/null 2>&1
    mv "$D/$name.marks.tmp" "$D/$name.marks.db"
  fi
}
make_report r100k --entries 100000 --big-folder 10000 --deleted-share 0.05
make_report r1m --entries 1000000 --big-folder 100000 --deleted-share 0.05
make_report tree --from-dir "$TREE"
if [ "$FULL" = 1 ]; then
  make_report r5m --entries 5000000 --big-folder 100000 --deleted-share 0.05
  make_report r1mfolder --entries 1200000 --big-folder 1000000 --deleted-share 0.05
fi
if [ ! -f "$D/names20.db" ]; then
  "$BENCH" make-names20 "$D/names20.plain" 100000 2>/dev/null
  cp "$D/names20.plain" "$D/names20.db"
  "$BENCH" prepare "$D/names20.db" >/dev/null 2>&1
fi
# A chain of 10 000 nested folders with a file at the bottom.
CHAIN=10000
if [ ! -f "$D/chain.db" ]; then
  "$BENCH" make-chain "$D/chain.plain" "$CHAIN" 2>/dev/null
  cp "$D/chain.plain" "$D/chain.db"
  "$BENCH" prepare "$D/chain.db" >/dev/null 2>&1
fi
# The real tree's top-level folder with the most items.
TREE_FOLDER=$(sqlite3 "$D/tree.db" "SELECT p.F_NAME || '|' || p.ID_FILE FROM struct_drive_table p WHERE p.ID_PARENT = -1 AND p.IS_FOLDER = 1 ORDER BY (SELECT COUNT(*) FROM struct_drive_table c WHERE c.ID_PARENT = p.ID_FILE) DESC LIMIT 1;")
TREE_NAME=${TREE_FOLDER%|*}
TREE_ID=${TREE_FOLDER##*|}

# ---- measuring -------------------------------------------------------------------
kv() { sed -n "s/^$1=//p" "$TMP" | head -n 1; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print ""; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.6f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
maximum() { sort -g | tail -n 1; }

# One run of the viewer: kestrel-bench ARGS, its key=value lines in $TMP.
viewer() {
  if ! "$BENCH" "$@" >"$TMP" 2>"$TMP.err"; then
    echo "kestrel-bench $* failed:" >&2
    cat "$TMP.err" >&2
    exit 1
  fi
}
# One run of kestrel-report ARGS, timed as a whole process: time_s in $TMP.
cli() {
  local start end
  start=$(date +%s.%N)
  if ! "$REPORT_CLI" "$@" >/dev/null 2>"$TMP.err"; then
    echo "kestrel-report $* failed:" >&2
    cat "$TMP.err" >&2
    exit 1
  fi
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "time_s=%.6f\n", b - a }' >"$TMP"
}
# One run of sqlite3 on DB with the baseline script of SCENARIO: prints seconds.
sqlite_base() {
  local db=$1 scenario=$2 report=$3; shift 3
  "$BENCH" baseline "$scenario" "$report" "$@" 2>/dev/null >"$W/base.sql"
  sqlite3 "$db" <"$W/base.sql" 2>"$W/base.err" |
    awk -v n="${ROUNDS:-1}" '/^Run Time: real/ { s += $4 } END { printf "%.6f\n", s / n }'
  if [ -s "$W/base.err" ]; then echo "sqlite3 baseline of $scenario failed:" >&2; cat "$W/base.err" >&2; exit 1; fi
}

TABLE=$W/table.md
SCALE=$W/scale.md
: >"$TABLE"
: >"$SCALE"

fmt_s() { awk -v v="$1" 'BEGIN { if (v == "") print "-"; else if (v < 1) printf "%.0f ms", v * 1000; else printf "%.2f s", v }'; }
verdict() { # ratio target
  awk -v r="$1" -v t="$2" 'BEGIN { if (r == "") print "-"; else if (t == "") printf "%.2fx", r; else if (r <= t) printf "%.2fx (<= %sx) yes", r, t; else printf "%.2fx (<= %sx) **NO**", r, t }'
}

# measure LABEL TARGET RUNS PROG BASE: runs PROG (a function that leaves the
# viewer's output in $TMP) and BASE (a function that prints seconds) RUNS
# times each, alternately, and appends one row to $TABLE unless NO_ROW is 1.
# Sets MED_P and MED_B.
NO_ROW=0
measure() {
  local label=$1 target=$2 runs=$3 prog=$4 base=$5
  local p=() b=() mem=() stall=()
  if [ -n "$ROWS" ] && ! grep -qE -- "$ROWS" <<<"$label"; then return 0; fi
  for ((i = 0; i < runs; i++)); do
    "$prog"
    p+=("$(kv time_s)")
    mem+=("$(kv maxrss_kb)")
    stall+=("$(kv ui_unguarded_stall_ms)")
    if [ -n "$base" ]; then b+=("$("$base")"); fi
  done
  MED_P=$(printf '%s\n' "${p[@]}" | median)
  MED_B=""
  if [ -n "$base" ]; then MED_B=$(printf '%s\n' "${b[@]}" | median); fi
  local ratio=""
  if [ -n "$MED_B" ]; then ratio=$(awk -v a="$MED_P" -v b="$MED_B" 'BEGIN { if (b > 0) printf "%.3f", a / b }'); fi
  echo "  $label: viewer $MED_P s, baseline ${MED_B:--} s" >&2
  [ "$NO_ROW" = 1 ] && return 0
  local peak stalls
  peak=$(printf '%s\n' "${mem[@]}" | maximum)
  stalls=$(printf '%s\n' "${stall[@]}" | grep -v '^$' | maximum || true)
  printf '| %s | %s | %s | %s | %s | %s |\n' "$label" "$(fmt_s "$MED_P")" "$(fmt_s "$MED_B")" \
    "$(verdict "$ratio" "$target")" "$(awk -v k="$peak" 'BEGIN { if (k == "") print "-"; else printf "%.0f MB", k / 1024 }')" \
    "$(awk -v s="$stalls" 'BEGIN { if (s == "") print "-"; else printf "%.0f ms", s }')" >>"$TABLE"
}

# ---- scenarios (functions take the report name from $R) -------------------------
R=r1m
p_unpack() { cp "$D/$R.orcarep" "$W/u.orcarep"; viewer unpack "$W/u.orcarep"; }
b_unpack() { cp "$D/$R.orcarep" "$W/u.orcarep"; "$INFLATE" "$W/u.orcarep" "$W/u.orcarep" --sync | sed -n 's/^time_s=//p'; }
p_inflate() { viewer inflate "$D/$R.orcarep" "$W/i.db"; }
p_inflate_zlib() { viewer inflate "$D/$R.orcarep" "$W/i.db" zlib; }
b_inflate() { "$INFLATE" "$D/$R.orcarep" "$W/i.db" | sed -n 's/^time_s=//p'; }
p_prepare() { cp "$D/$R.plain" "$W/p.db"; viewer prepare "$W/p.db"; }
b_prepare() { cp "$D/$R.plain" "$W/p.db"; sqlite_base "$W/p.db" prepare "$W/p.db"; }
p_index() { cp "$D/$R.browse.db" "$W/x.db"; viewer index "$W/x.db"; }
b_index() { cp "$D/$R.browse.db" "$W/x.db"; sqlite_base "$W/x.db" index "$W/x.db"; }
# The first open from the command: run.sh notes the time before the program
# starts, kestrel-bench prints the moment the top level shows.
first_open() { # ARGS of first-open after the report
  cp "$D/$R.orcarep" "$W/u.orcarep"
  local start
  start=$(date +%s.%N)
  viewer first-open "$W/u.orcarep" "$@"
  { awk -v a="$start" -v b="$(kv usable_epoch_s)" 'BEGIN { printf "time_s=%.6f\n", b - a }'; cat "$TMP"; } >"$TMP.first"
  mv "$TMP.first" "$TMP"
}
p_first_open() { first_open; }
# The baseline: the plain zlib inflate program (written, synced and renamed
# as the unpack does), then sqlite3 running what browsing needs, both timed
# as programs from the command.
b_first_open() {
  cp "$D/$R.orcarep" "$W/u.orcarep"
  "$BENCH" baseline prepare "$W/u.orcarep" 2>/dev/null >"$W/browse.sql"
  local start end
  start=$(date +%s.%N)
  "$INFLATE" "$W/u.orcarep" "$W/u.orcarep" --sync >/dev/null
  sqlite3 "$W/u.orcarep" <"$W/browse.sql" >/dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
}
# The open as it was: every index built before the window, measured the same way.
b_first_open_all() { first_open --all-first >/dev/null; kv time_s; }
p_quick_browse() { viewer quick "$D/$R.browse.db" '*photo*'; }
b_quick_browse() { sqlite_base "$D/$R.browse.db" quick "$D/$R.browse.db" '*photo*'; }
p_extended_browse() { viewer extended "$D/$R.browse.db"; }
b_extended_browse() { sqlite_base "$D/$R.browse.db" extended "$D/$R.browse.db"; }
p_tick_build() { cp "$D/$R.browse.db" "$W/tb.db"; viewer tick-during-build "$W/tb.db"; }
# Read from the same run: the slowest of as many ticks after the build.
b_tick_build() { kv tick_after_max_s; }
p_open() { cp "$D/$R.plain" "$W/p.db"; viewer open "$W/p.db"; }
p_focus() { viewer focus "$D/$R.db"; }
b_focus() { sqlite_base "$D/$R.db" focus "$D/$R.db" 1; }
p_focus_marks() { viewer focus "$D/$R.marks.db"; }
b_focus_marks() { sqlite_base "$D/$R.marks.db" focus "$D/$R.marks.db" 1; }
p_quick() { viewer quick "$D/$R.db" '*photo*'; }
b_quick() { sqlite_base "$D/$R.db" quick "$D/$R.db" '*photo*'; }
p_extended() { viewer extended "$D/$R.db"; }
b_extended() { sqlite_base "$D/$R.db" extended "$D/$R.db"; }
p_tick() { cp "$D/$R.marks.db" "$W/t.db"; viewer tick "$W/t.db"; }
p_tick_focused() { cp "$D/$R.marks.db" "$W/t.db"; viewer tick "$W/t.db" --focused; }
b_tick() { cp "$D/$R.marks.db" "$W/t.db"; sqlite_base "$W/t.db" tick "$W/t.db" 1; }
p_export() { viewer export "$D/$R.marks.db"; }
b_export() { rm -f "$W/e.roa"; sqlite_base "$W/e.roa" export "$D/$R.marks.db"; }
p_tree_unpack() { cp "$D/tree.orcarep" "$W/u.orcarep"; viewer unpack "$W/u.orcarep"; }
b_tree_unpack() { cp "$D/tree.orcarep" "$W/u.orcarep"; "$INFLATE" "$W/u.orcarep" "$W/u.orcarep" --sync | sed -n 's/^time_s=//p'; }
p_tree_prepare() { cp "$D/tree.plain" "$W/p.db"; viewer prepare "$W/p.db"; }
b_tree_prepare() { cp "$D/tree.plain" "$W/p.db"; sqlite_base "$W/p.db" prepare "$W/p.db"; }
p_tree_focus() { viewer focus "$D/tree.db" "$TREE_NAME"; }
b_tree_focus() { sqlite_base "$D/tree.db" focus "$D/tree.db" "$TREE_ID"; }
p_select_all() { cp "$D/$R.db" "$W/s.db"; viewer select-all "$W/s.db"; }
p_tick_page() { viewer tick-page "$D/$R.db" 1 "$PAGE_ROUNDS"; }
b_tick_page() { ROUNDS=$PAGE_ROUNDS sqlite_base "$D/$R.db" tick-page "$D/$R.db" 1 "$PAGE_ROUNDS"; }
p_tick_matches() { cp "$D/$R.db" "$W/m.db"; cli search "$W/m.db" --folder-id 1 --tick checked; }
b_tick_matches() { cp "$D/$R.db" "$W/m.db"; sqlite_base "$W/m.db" tick-matches "$W/m.db" 1; }
p_tick_many() { cp "$D/$R.db" "$W/m.db"; viewer tick-many "$W/m.db" 1; }
p_deep_tick() { cp "$D/chain.db" "$W/c.db"; viewer deep-tick "$W/c.db" $((CHAIN + 1)); }
p_deep_tick_cli() { cp "$D/chain.db" "$W/c.db"; cli tick "$W/c.db" --id $((CHAIN + 1)) checked; }
b_deep_tick() { cp "$D/chain.db" "$W/c.db"; sqlite_base "$W/c.db" deep-tick "$W/c.db" $((CHAIN + 1)); }
p_subfolders() { viewer subfolders "$D/chain.db" 1; }
p_subfolders_cli() { cli search "$D/chain.db" --folder-id 1 --subfolders --include bottom; }
b_subfolders() { sqlite_base "$D/chain.db" subfolders "$D/chain.db" 1; }
p_count_ticked() { viewer count-ticked "$D/$R.marks.db"; }
b_count_ticked() { sqlite_base "$D/$R.marks.db" count-ticked "$D/$R.marks.db"; }
p_tick_summary() { cp "$D/$R.db" "$W/ts.db"; viewer tick-summary "$W/ts.db"; }
b_tick_summary() { sqlite_base "$W/ts.db" summary "$W/ts.db"; }
p_open_summary() { viewer open-summary "$D/$R.marks.db"; }
b_open_summary() { sqlite_base "$D/$R.marks.db" summary "$D/$R.marks.db"; }
p_tree_quick() { viewer quick "$D/tree.db" '*.h'; }
b_tree_quick() { sqlite_base "$D/tree.db" quick "$D/tree.db" '*.h'; }

echo "Main table: $RUNS runs per scenario ..." >&2
R=r1m
# The unpack's inflate engine: isal where the build found ISA-L, zlib otherwise.
"$BENCH" inflate "$D/r100k.orcarep" "$W/i.db" >"$TMP" 2>/dev/null
ENGINE=$(kv engine)
measure "unpack a packed 1 000 000-entry report with $ENGINE (main window: temp file, fsync, rename)" 0.7 "$RUNS" \
  p_unpack b_unpack
measure "inflate routine alone ($ENGINE), same file" 0.5 "$RUNS" p_inflate b_inflate
measure "inflate routine alone with zlib, as where ISA-L is missing, same file" 1.15 "$RUNS" p_inflate_zlib b_inflate
measure "first open of the packed report, from the command until the folder tree shows the top level (baseline: the zlib inflate program, then sqlite3 running what browsing needs)" \
  1.3 "$RUNS" p_first_open b_first_open
measure "the same first open against the open that built every index first (baseline: that open, measured the same way)" \
  0.3 "$RUNS" p_first_open b_first_open_all
measure "prepare it for browsing (the statements before the window)" 1.10 "$RUNS" p_prepare b_prepare
measure "open it as the command line does (prepare for browsing, root, top level)" "" "$RUNS" p_open b_prepare
measure "build the six search indexes behind the window, until all are there (the builder alone; baseline: sqlite3, each committed alone)" \
  1.10 "$RUNS" p_index b_index
measure "tick a small folder while the search indexes are built: the slowest of the ticks made every 0.2 s (baseline: the slowest of as many after the build)" \
  "" "$RUNS" p_tick_build b_tick_build
measure "quick search \"*photo*\" without the search indexes, as while they are built, until its first page is shown" 2.5 \
  "$RUNS" p_quick_browse b_quick_browse
measure "extended search (name, date, size, deleted) without the search indexes, until its first page is shown" 2.5 \
  "$RUNS" p_extended_browse b_extended_browse
measure "focus the folder of 100 000 files until the list is filled" 3 "$RUNS" p_focus b_focus
measure "the same with 100 000 ticked and commented rows in it" 3 "$RUNS" p_focus_marks b_focus_marks
measure "quick search \"*photo*\" until its first page is shown" 2.5 "$RUNS" p_quick b_quick
measure "extended search (name, date, size, deleted) until its first page is shown" 2.5 "$RUNS" p_extended b_extended
measure "tick the folder of 100 000 files that all have rows" 2 "$RUNS" p_tick b_tick
measure "the same tick while the folder is focused (its list is refilled)" "" "$RUNS" p_tick_focused b_tick
measure "export with 100 000 rows" 1.5 "$RUNS" p_export b_export
measure "count what will be recovered: every file of the folder of 100 000 files ticked (one statement)" "" "$RUNS" \
  p_count_ticked b_count_ticked
measure "tick the folder of 100 000 files until \"Ticked: ...\" is current (target <= 1 s; baseline: sqlite3 running the same count)" "" \
  "$RUNS" p_tick_summary b_tick_summary
measure "open it with 100 000 ticks stored: from the usable window until \"Ticked: ...\" is current (target <= 2 s)" "" \
  "$RUNS" p_open_summary b_open_summary
# A page's writes take about a millisecond, the unit of sqlite3's timer: both
# sides run them PAGE_ROUNDS times inside one transaction (each undone)
# and the mean is compared.
PAGE_ROUNDS=30
measure "\"Select all\" on a page of 1 000 results in the folder of 100 000 files: the store's writes (mean of $PAGE_ROUNDS)" \
  3 "$RUNS" p_tick_page b_tick_page
measure "the same through the window: click, store behind the wait window, both views repainted" "" "$RUNS" \
  p_select_all b_tick_page
measure "tick the 100 000 files of that folder at once (the store, as --tick and \"Select all\" run it)" 3 "$RUNS" \
  p_tick_many b_tick_matches
measure "the same as kestrel-report --tick on the 100 000 matches (whole command: search, ticks, output)" "" "$RUNS" \
  p_tick_matches b_tick_matches
measure "tick at the bottom of a chain of $CHAIN folders (the store)" 3 "$RUNS" p_deep_tick b_deep_tick
measure "the same as kestrel-report tick (whole command)" "" "$RUNS" p_deep_tick_cli b_deep_tick
measure "search \"bottom\" in the top of that chain and all its subfolders (the search)" 3 "$RUNS" p_subfolders \
  b_subfolders
measure "the same as kestrel-report search --subfolders (whole command)" "" "$RUNS" p_subfolders_cli b_subfolders
if [ "$FULL" = 1 ]; then
  R=r5m
  measure "5 000 000 entries: first open of the packed report, from the command until the folder tree shows the top level (baseline: the zlib inflate program, then sqlite3 running what browsing needs)" \
    1.3 "$RUNS" p_first_open b_first_open
  measure "5 000 000 entries: the same first open against the open that built every index first" 0.3 "$RUNS" \
    p_first_open b_first_open_all
  measure "5 000 000 entries, 100 000 ticks stored: from the usable window until \"Ticked: ...\" is current (target <= 2 s)" "" \
    "$RUNS" p_open_summary b_open_summary
  R=r1m
fi
TREE_LABEL="real tree ($TREE, $(sqlite3 "$D/tree.db" 'SELECT COUNT(*) FROM struct_drive_table;') entries)"
measure "$TREE_LABEL: unpack" 1.15 "$RUNS" p_tree_unpack b_tree_unpack
measure "$TREE_LABEL: prepare" 1.10 "$RUNS" p_tree_prepare b_tree_prepare
measure "$TREE_LABEL: focus \"$TREE_NAME\" ($(sqlite3 "$D/tree.db" "SELECT COUNT(*) FROM struct_drive_table WHERE ID_PARENT = $TREE_ID;") items)" "" "$RUNS" p_tree_focus b_tree_focus
measure "$TREE_LABEL: quick search \"*.h\"" 2.5 "$RUNS" p_tree_quick b_tree_quick

main_table() {
  echo "Kestrel Viewer benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
  echo
  echo "| scenario (1 000 000 entries unless named) | viewer, median | baseline, median | ratio (target) | peak memory | longest UI stall without the wait window |"
  echo "|---|---|---|---|---|---|"
  cat "$TABLE"
}
# With --rows, the rows chosen are the whole report.
if [ -n "$ROWS" ]; then
  main_table | tee "$OUT/results.md"
  exit 0
fi

# Sorting: the slowest of the runs, per column and direction.
echo "Sorting ..." >&2
SORTS=$W/sorts.txt
: >"$SORTS"
for ((i = 0; i < RUNS; i++)); do
  viewer sort "$D/r1m.db"
  grep '^sort_col' "$TMP" >>"$SORTS"
done
SORT_ROW=$(awk -F= '{ split($1, k, "_"); c = substr(k[2], 4); if ($2 > m[c]) m[c] = $2 } END {
  n = split("Name Size Created Changed Accessed Type", names, " ");
  for (c = 0; c < n; c++) printf "%s %s%s; ", names[c + 1], (m[c] < 1 ? sprintf("%.0f ms", m[c] * 1000) : sprintf("%.2f s", m[c])), (m[c] <= 0.2 ? "" : " **over 0.2 s**") }' "$SORTS")

# Memory per loaded entry: heap in use after loading the folder minus before,
# less SQLite's own growth (its page cache), per entry; RSS growth for comparison.
echo "Memory ..." >&2
viewer memory "$D/names20.db"
MEM_HEAP=$(kv bytes_per_entry_heap)
MEM_RSS=$(kv bytes_per_entry_rss)
MEM_SQLITE=$(kv sqlite_growth_kb)
MEM_LOADED=$(kv bytes_per_entry_loaded)
MEM_LISTED=$(kv bytes_per_entry_listed)
MEM_ENTRY=$(kv sizeof_entry)
MEM_NODE=$(kv sizeof_node)

# ---- scaling --------------------------------------------------------------------
echo "Scaling: $SCALE_RUNS run(s) per cell ..." >&2
NO_ROW=1
SIZES=(r100k r1m)
[ "$FULL" = 1 ] && SIZES+=(r5m)
scale_row() { # OUT LABEL PROG BASE REPORT...: one row of a scaling table, a cell per report
  local out=$1 label=$2 prog=$3 base=$4 cells=""
  shift 4
  for R in "$@"; do
    measure "$label, $R" "" "$SCALE_RUNS" "$prog" "$base"
    cells+=" $(fmt_s "$MED_P") / $(fmt_s "$MED_B") ($(awk -v a="$MED_P" -v b="$MED_B" 'BEGIN { printf "%.2fx", a / b }')) |"
  done
  printf '| %s |%s\n' "$label" "$cells" >>"$out"
}
{
  printf '| entries |'; for R in "${SIZES[@]}"; do printf ' %s |' "$(sqlite3 "$D/$R.db" 'SELECT COUNT(*) FROM struct_drive_table;')"; done; echo
  printf '|---|'; for R in "${SIZES[@]}"; do printf -- '---|'; done; echo
} >>"$SCALE"
scale_row "$SCALE" "unpack" p_unpack b_unpack "${SIZES[@]}"
{
  printf '| unpack: peak memory, growth during the unpack |'
  for R in "${SIZES[@]}"; do
    p_unpack
    printf ' %s MB, +%s MB |' "$(awk -v k="$(kv maxrss_kb)" 'BEGIN { printf "%.0f", k / 1024 }')" \
      "$(awk -v k="$(kv peak_growth_kb)" 'BEGIN { printf "%.1f", k / 1024 }')"
  done
  echo
} >>"$SCALE"
scale_row "$SCALE" "prepare" p_prepare b_prepare "${SIZES[@]}"
scale_row "$SCALE" "quick search" p_quick b_quick "${SIZES[@]}"
scale_row "$SCALE" "extended search" p_extended b_extended "${SIZES[@]}"

FOLDERS=(r100k r1m)
[ "$FULL" = 1 ] && FOLDERS+=(r1mfolder)
SCALE2=$W/scale2.md
{
  printf '| files in the folder |'; for R in "${FOLDERS[@]}"; do printf ' %s |' "$(sqlite3 "$D/$R.db" 'SELECT COUNT(*) FROM struct_drive_table WHERE ID_PARENT = 1;')"; done; echo
  printf '|---|'; for R in "${FOLDERS[@]}"; do printf -- '---|'; done; echo
} >"$SCALE2"
scale_row "$SCALE2" "focus the folder" p_focus b_focus "${FOLDERS[@]}"
scale_row "$SCALE2" "focus, every file ticked and commented" p_focus_marks b_focus_marks "${FOLDERS[@]}"
scale_row "$SCALE2" "tick the folder" p_tick b_tick "${FOLDERS[@]}"
{
  printf '| sort by Type (slowest column), viewer alone |'
  for R in "${FOLDERS[@]}"; do
    viewer sort "$D/$R.db"
    printf ' %s |' "$(fmt_s "$(sed -n 's/^sort_col5_asc_s=//p' "$TMP")")"
  done
  echo
  printf '| memory per loaded entry (heap), viewer alone |'
  for R in "${FOLDERS[@]}"; do
    viewer memory "$D/$R.db"
    printf ' %.0f B |' "$(kv bytes_per_entry_heap)"
  done
  echo
} >>"$SCALE2"

# ---- what each search index is worth ---------------------------------------------
# The searches of BenchSearch::WorthStatement, counted by sqlite3 on the 1 000 000-
# entry report without the search indexes (as while they are built), with each
# one alone and with all six: the median of RUNS runs per cell.
echo "Search indexes ..." >&2
WORTH=$W/worth.md
SEARCH_INDEXES=(delInd sizeInd updateInd createInd foldInd pidInd)
worth_db() { # NAME: the report with that search index alone; none: without any; all: with all six
  local db=$D/r1m.worth-$1.db
  case $1 in
    none) echo "$D/r1m.browse.db"; return ;;
    all) echo "$D/r1m.db"; return ;;
  esac
  if [ ! -f "$db" ]; then
    cp "$D/r1m.browse.db" "$db.tmp"
    "$BENCH" baseline create-index "$db.tmp" "$1" 2>/dev/null | sqlite3 "$db.tmp"
    mv "$db.tmp" "$db"
  fi
  echo "$db"
}
worth_label() {
  case $1 in
    quick) echo 'quick search "*photo*"' ;;
    extended) echo 'extended search of the main table (name, changed, size, deleted)' ;;
    deleted) echo 'deleted only' ;;
    not-deleted) echo 'not deleted only' ;;
    size) echo '100 KB to 100 MB' ;;
    huge) echo '100 MB and more' ;;
    changed) echo 'changed in 2010 to 2020' ;;
    changed-day) echo 'changed on 2015-06-15' ;;
    created-day) echo 'created on 2015-06-15' ;;
    folder) echo 'in the folder big (the items of one folder)' ;;
  esac
}
{
  printf '| search (matches) | none | %s | all six |\n' "$(IFS='|'; echo "${SEARCH_INDEXES[*]}" | sed 's/|/ | /g')"
  printf '|---|---|%s---|\n' "$(printf -- '---|%.0s' "${SEARCH_INDEXES[@]}")"
} >"$WORTH"
for kind in quick extended deleted not-deleted size huge changed changed-day created-day folder; do
  matches=$("$BENCH" baseline worth "$D/r1m.browse.db" "$kind" 2>/dev/null | grep -v '^\.' | sqlite3 "$D/r1m.browse.db" | tail -n 1)
  row="| $(worth_label "$kind") ($matches) |"
  for idx in none "${SEARCH_INDEXES[@]}" all; do
    db=$(worth_db "$idx")
    times=()
    for ((i = 0; i < RUNS; i++)); do times+=("$(sqlite_base "$db" worth "$db" "$kind")"); done
    row+=" $(fmt_s "$(printf '%s\n' "${times[@]}" | median)") |"
  done
  echo "$row" >>"$WORTH"
done

# ---- report -----------------------------------------------------------------------
{
  main_table
  echo
  echo "Sort the 100 000-file list, slowest of $RUNS runs per column (target: each under 0.2 s): $SORT_ROW"
  echo
  echo "Memory per loaded entry (entry plus its nodes in both views), 100 000 files with 20-character names:"
  echo "$(printf '%.0f' "$MEM_HEAP") bytes from the heap per entry (target <= 150; SQLite's own growth of $MEM_SQLITE KiB left out):"
  echo "$(printf '%.0f' "$MEM_LOADED") for the entry and its name (a file counts in its folder's node of the folder tree, with no node of its own), $(printf '%.0f' "$MEM_LISTED") for its node in the file list (the list view keeps nothing per row);"
  echo "$(printf '%.0f' "$MEM_RSS") bytes of RSS growth per entry; sizeof(TDirectoryList) $MEM_ENTRY, sizeof(TTreeNode) $MEM_NODE."
  echo
  echo "Scaling by report size (viewer / baseline (ratio)):"
  echo
  cat "$SCALE"
  echo
  echo "Scaling by folder size (viewer / baseline (ratio)):"
  echo
  cat "$SCALE2"
  echo
  echo "The searches with and without each search index (sqlite3 counting the matches, 1 000 000 entries, median of $RUNS):"
  echo
  cat "$WORTH"
} | tee "$OUT/results.md"
