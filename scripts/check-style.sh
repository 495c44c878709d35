#!/usr/bin/env bash
# The style checks (run by .ci/run after the tests):
#
#   scripts/check-style.sh [BASE] [BUILD_DIR]
#
# 1. No empty catch block in the sources: a catch that drops an error says
#    why in a comment (clang-tidy 14, Debian 12's, has no check for it).
# 2. clang-format (.clang-format: Google, 120 columns): every source file of
#    the tree is formatted.
# 3. clang-tidy (.clang-tidy): the program's source files changed since BASE,
#    with the compile commands of BUILD_DIR (default ./build, configured by
#    scripts/build.sh).
#
# BASE defaults to the merge base with main; on main itself, the commit that
# formatted the whole tree (its message begins "Format every source file"),
# so that every file changed since is held to clang-tidy, not only the last
# commit's. Exits non-zero on any finding.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/install-deps.sh" clang-format clang-tidy

base=${1:-}
build=${2:-build}
if [ -z "$base" ]; then
  main=main
  git rev-parse -q --verify main >/dev/null || main=origin/main
  base=$(git merge-base HEAD "$main" 2>/dev/null || true)
  if [ -z "$base" ] || [ "$base" = "$(git rev-parse HEAD)" ]; then
    base=$(git log --format=%H --grep='^Format every source file' | tail -n 1)
  fi
fi
failed=0
sources=$(git ls-files '*.cpp' '*.h')

# 1. Empty catch blocks: "catch (...) {" then only blanks up to "}".
empty=$(for f in $sources; do
  grep -Pzo 'catch \([^)]*\) \{\s*\}' "$f" >/dev/null 2>&1 && echo "$f"
done || true)
if [ -n "$empty" ]; then
  echo "empty catch blocks (handle the error, let it travel, or say in a comment why it is dropped):"
  echo "$empty"
  failed=1
fi

# 2. Every source file formatted.
unformatted=$(for f in $sources; do
  clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"
done)
if [ -n "$unformatted" ]; then
  echo "files not formatted as .clang-format says (clang-format -i FILE fixes them):"
  echo "$unformatted"
  failed=1
fi

if [ -z "$base" ]; then
  echo "check-style: no earlier commit to compare with; clang-tidy skipped"
  exit $failed
fi
echo "check-style: clang-tidy on the program files changed since $(git rev-parse --short "$base")"

# 3. clang-tidy on the changed program sources (the tests, benchmarks and
# fuzz targets are held to the format only).
changed=$(git diff --name-only --diff-filter=AM "$base" -- \
  'app/*.cpp' 'browse/*.cpp' 'cli/*.cpp' 'common/*.cpp' 'marks/*.cpp' 'report/*.cpp' 'search/*.cpp' \
  'tree/*.cpp' 'tools/*.cpp' || true)
if [ -n "$changed" ]; then
  if [ ! -f "$build/compile_commands.json" ]; then
    echo "check-style: $build/compile_commands.json is missing: run scripts/build.sh first"
    exit 1
  fi
  for f in $changed; do
    if ! clang-tidy --quiet -p "$build" "$f" 2>/dev/null; then
      failed=1
    fi
  done
fi
exit $failed
