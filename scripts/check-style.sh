#!/usr/bin/env bash
# The style checks (run by .ci/run after the tests):
#
#   scripts/check-style.sh [BASE] [BUILD_DIR]
#
# 1. No empty catch block in the sources: a catch that drops an error says
#    why in a comment (clang-tidy 14, Debian 12's, has no check for it).
# 2. clang-format (.clang-format: Google, 120 columns): the lines changed
#    since BASE are formatted. The tree as a whole is not reformatted (a
#    small change in most files, all of it churn), so what changes is held
#    to the style and the rest follows as it is touched.
# 3. clang-tidy (.clang-tidy: function size, unused declarations): the
#    program's source files changed since BASE, with the compile commands of
#    BUILD_DIR (default ./build, configured by scripts/build.sh).
#
# BASE defaults to the merge base with main; on main itself, the commit
# before the style came in (the one that added .clang-format), so that every
# line written since is held to it, not only the last commit's. Exits
# non-zero on any finding.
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
    added=$(git log --diff-filter=A --format=%H -- .clang-format | tail -n 1)
    base=$(git rev-parse -q --verify "${added:-HEAD}~1" || true)
  fi
fi
failed=0

# 1. Empty catch blocks: "catch (...) {" then only blanks up to "}".
sources=$(git ls-files '*.cpp' '*.h')
empty=$(for f in $sources; do
  grep -Pzo 'catch \([^)]*\) \{\s*\}' "$f" >/dev/null 2>&1 && echo "$f"
done || true)
if [ -n "$empty" ]; then
  echo "empty catch blocks (handle the error, let it travel, or say in a comment why it is dropped):"
  echo "$empty"
  failed=1
fi

if [ -z "$base" ]; then
  echo "check-style: no earlier commit to compare with; format and tidy checks skipped"
  exit $failed
fi
echo "check-style: changes since $(git rev-parse --short "$base")"

# 2. Formatting of the changed lines.
format=$(git clang-format --quiet --diff "$base" -- '*.cpp' '*.h' || true)
if [ -n "$format" ] && [ "$format" != "no modified files to format" ]; then
  echo "lines not formatted as .clang-format says (git clang-format $base fixes them):"
  echo "$format"
  failed=1
fi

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
