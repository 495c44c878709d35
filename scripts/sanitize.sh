#!/usr/bin/env bash
# Sanitizer runs:
#
#   scripts/sanitize.sh [asan|tsan|all] [-- CTEST-ARGS...]
#
# asan: builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
#       into ./build-asan and runs the whole test suite (the slow cases too
#       when KESTREL_SLOW=1).
# tsan: builds with ThreadSanitizer into ./build-tsan and runs the tests of
#       the background-work protocol and of the workers (wait window, unpack,
#       load, folder and file-list loaders, ticks, search pages, export,
#       the count of the ticked files).
# Any report from a sanitizer fails the run. JOBS sets the build jobs (2).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
which=${1:-all}
shift || true
[ "${1:-}" = "--" ] && shift
extra=("$@")
jobs=${JOBS:-2}
"$root/scripts/install-deps.sh"

configure_and_build() {  # dir flags link-flags [targets...]
  local dir=$1 flags=$2 linkflags=$3
  shift 3
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      "-DCMAKE_CXX_FLAGS=$flags -fno-omit-frame-pointer" "-DCMAKE_EXE_LINKER_FLAGS=$linkflags" \
      -DKESTREL_BUILD_BENCH=OFF
  fi
  if [ $# -gt 0 ]; then
    cmake --build "$dir" -j"$jobs" --target "$@"
  else
    cmake --build "$dir" -j"$jobs"
  fi
}

# The tests that run the workers behind the wait window: the wait protocol
# itself, opening (unpack and load), the folder and file-list loaders, ticks,
# comments, search pages, the export, and the damaged reports' round; and the
# count of the ticked files that runs beside the window.
tsan_programs=(app_tests app_results_tests reliability_tests marks_tests)
tsan_tests='^(TWaitFixture|TOpenFixture|TExportUiFixture|TBrowseFixture|TTicksFixture|TAddingThread|TSearchFixture|TCommentsFixture|THistoryFixture|TUserTextTest|TEnvironmentTest|TFullDiskTest|Table/TDamagedReportTest|TSummaryFixture|TCounterFixture)[.]'

run_asan() {
  local dir="$root/build-asan"
  configure_and_build "$dir" "-fsanitize=address,undefined -fno-sanitize-recover=undefined" ""
  local labels=(-LE slow)
  [ "${KESTREL_SLOW:-0}" = 1 ] && labels=()
  (cd "$dir" && \
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs" "${labels[@]}" "${extra[@]}")
}

# ThreadSanitizer leaves out what the Debian-built Qt and SQLite do inside
# (ignore_noninstrumented_modules, see scripts/tsan.supp); die_after_fork=0
# lets tests start other programs (QProcess forks, then runs them).
run_tsan() {
  local dir="$root/build-tsan"
  # The timed mutexes taken so that ThreadSanitizer sees them (see the file).
  mkdir -p "$dir"
  cc -O1 -c "$root/scripts/tsan-clocklock.c" -o "$dir/tsan-clocklock.o"
  configure_and_build "$dir" "-fsanitize=thread" "$dir/tsan-clocklock.o" "${tsan_programs[@]}"
  (cd "$dir" && \
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:die_after_fork=0:suppressions="$root/scripts/tsan.supp" \
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs" -LE slow -R "$tsan_tests" "${extra[@]}")
}

case "$which" in
  asan) run_asan ;;
  tsan) run_tsan ;;
  all) run_asan; run_tsan ;;
  *) echo "usage: scripts/sanitize.sh [asan|tsan|all] [-- CTEST-ARGS...]" >&2; exit 2 ;;
esac
