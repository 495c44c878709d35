#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (into ./build-fuzz, one job) and runs
# each of them for SECONDS (default 60), one after the other:
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# Targets: inflate read_date_text word_deletion search_query quick_search
# open_report export tick_sequence hostile_schema (all by default).
#
# Workers: as many as nproc gives; KESTREL_FUZZ_WORKERS=N sets fewer (or
# more), e.g. 1 to leave the other cores free. With more than one, libFuzzer
# runs that many jobs side by side (-jobs/-workers) on one shared corpus.
#
# Corpus: each target starts from its seeds (fuzz/corpus/TARGET), its kept
# findings (fuzz/regressions/TARGET) and what earlier runs grew, which is
# kept in build-fuzz/corpus/TARGET. After the run that corpus is minimized
# (-merge=1: only inputs that add coverage stay). With KESTREL_FUZZ_MERGE_BACK=1
# the inputs that add coverage beyond the seeds are also merged into
# fuzz/corpus/TARGET, where every build replays them (fuzz_corpus_* tests);
# keep that small.
#
# Findings: a crashing, leaking or hanging input goes to
# build-fuzz/findings/TARGET/; the log of each target is build-fuzz/logs/TARGET/.
# At the end a table gives per target the seconds, executions, executions per
# second, coverage edges (cov) of the kept corpus, its units and the findings;
# the script exits non-zero when a target found something. A finding, once
# fixed, is kept as a regression case: copy it into fuzz/regressions/TARGET/.
#
# KESTREL_FUZZ_KEEP_GOING=1 goes on after a finding (libFuzzer's fork mode
# with its crashes, timeouts and out-of-memory cases ignored), so a known
# fault does not end the run; each finding is still kept and counted.
# KESTREL_FUZZ_BUILD=0 runs the programs as last built, without building.
# Installs clang and libFuzzer (clang, libclang-rt-14-dev) when they are missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
targets=("$@")
all_targets=(inflate read_date_text word_deletion search_query quick_search open_report export tick_sequence hostile_schema)
if [ ${#targets[@]} -eq 0 ]; then
  targets=("${all_targets[@]}")
fi
workers=${KESTREL_FUZZ_WORKERS:-$(nproc)}
if ! [[ "$workers" =~ ^[1-9][0-9]*$ ]]; then
  echo "KESTREL_FUZZ_WORKERS must be a positive number, not \"$workers\"" >&2
  exit 2
fi

"$root/scripts/install-deps.sh" clang libclang-rt-14-dev
build="$root/build-fuzz"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer" \
    -DKESTREL_FUZZ=ON -DKESTREL_BUILD_TESTS=OFF -DKESTREL_BUILD_BENCH=OFF
fi
if [ "${KESTREL_FUZZ_BUILD:-1}" != 0 ]; then
  cmake --build "$build" -j1 --target "${targets[@]/#/fuzz_}"
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export QT_QPA_PLATFORM=offscreen
common=(-timeout=25 -rss_limit_mb=2048 -print_final_stats=1)

# The files in a folder (none when it is missing).
count_files() { if [ -d "$1" ]; then find "$1" -maxdepth 1 -type f | wc -l; else echo 0; fi; }

failed=()
rows=()
for target in "${targets[@]}"; do
  program="$build/fuzz/fuzz_$target"
  kept="$build/corpus/$target"
  findings="$build/findings/$target"
  logs="$build/logs/$target"
  seeds=("$root/fuzz/corpus/$target")
  [ -d "$root/fuzz/regressions/$target" ] && seeds+=("$root/fuzz/regressions/$target")
  mkdir -p "$kept" "$findings" "$logs"
  rm -f "$logs"/*.log
  found_before=$(find "$findings" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  echo "== $target: ${seconds} s, $workers worker(s)"
  start=$(date +%s)
  status=0
  if [ "${KESTREL_FUZZ_KEEP_GOING:-0}" = 1 ]; then
    # Fork mode: the workers run one after the other in child processes and
    # a finding ends only its child, so the run goes on for its whole time.
    "$program" -fork="$workers" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 -max_total_time="$seconds" \
      "${common[@]}" -artifact_prefix="$findings/" "$kept" "${seeds[@]}" > "$logs/fuzz-0.log" 2>&1 || status=$?
  elif [ "$workers" -eq 1 ]; then
    "$program" -max_total_time="$seconds" "${common[@]}" -artifact_prefix="$findings/" \
      "$kept" "${seeds[@]}" > "$logs/fuzz-0.log" 2>&1 || status=$?
  else
    # Each job writes fuzz-JOB.log into the folder it starts in.
    (cd "$logs" && "$program" -jobs="$workers" -workers="$workers" -max_total_time="$seconds" "${common[@]}" \
      -artifact_prefix="$findings/" "$kept" "${seeds[@]}" > "$logs/jobs.log" 2>&1) || status=$?
  fi
  elapsed=$(( $(date +%s) - start ))
  found=$(( $(find "$findings" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l) - found_before ))
  if [ "$status" -ne 0 ] || [ "$found" -gt 0 ]; then
    failed+=("$target")
    tail -n 40 "$logs"/fuzz-*.log || true
  fi
  executions=0
  for log in "$logs"/fuzz-*.log; do
    [ -f "$log" ] || continue
    if [ "${KESTREL_FUZZ_KEEP_GOING:-0}" = 1 ]; then
      n=$(sed -n 's/^#\([0-9]*\): cov:.*/\1/p' "$log" | tail -n 1)
    else
      n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    fi
    executions=$(( executions + ${n:-0} ))
  done

  # Keep only what adds coverage: merge what was grown into a fresh folder.
  fresh="$build/corpus/$target.merging"
  rm -rf "$fresh" && mkdir -p "$fresh"
  "$program" -merge=1 "${common[@]}" -artifact_prefix="$findings/" "$fresh" "$kept" > "$logs/merge.log" 2>&1 &&
    { rm -rf "$kept"; mv "$fresh" "$kept"; } || { echo "merging the corpus of $target failed (see $logs/merge.log)"; rm -rf "$fresh"; }
  if [ "${KESTREL_FUZZ_MERGE_BACK:-0}" = 1 ]; then
    "$program" -merge=1 "${common[@]}" "$root/fuzz/corpus/$target" "$kept" > "$logs/merge-back.log" 2>&1 ||
      echo "merging back into fuzz/corpus/$target failed (see $logs/merge-back.log)"
  fi
  # The edges the kept corpus, the seeds and the kept findings reach together.
  "$program" -runs=0 "${common[@]}" "$kept" "${seeds[@]}" > "$logs/coverage.log" 2>&1 || true
  edges=$(sed -n 's/.*INITED cov: \([0-9]*\).*/\1/p' "$logs/coverage.log" | tail -n 1)
  units=$(count_files "$kept")
  rate=$(( elapsed > 0 ? executions / elapsed : executions ))
  rows+=("$(printf '%-15s %8s %12s %8s %7s %7s %8s' "$target" "$elapsed" "$executions" "$rate" "${edges:-?}" "$units" "$found")")
  for work in /tmp /dev/shm; do
    rm -rf "$work"/kestrel-fuzz-report-*.db "$work"/kestrel-fuzz-report-*.db-journal "$work"/kestrel-fuzz-export-*
  done
done

echo
printf '%-15s %8s %12s %8s %7s %7s %8s\n' target seconds executions exec/s edges units findings
for row in "${rows[@]}"; do echo "$row"; done
if [ ${#failed[@]} -ne 0 ]; then
  echo "Findings in: ${failed[*]} (inputs in $build/findings/)"
  exit 1
fi
echo "No findings."
