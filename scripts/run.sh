#!/usr/bin/env bash
# Installs what is missing, builds the two programs it runs (the viewer and,
# for the demo, the report maker; no tests) and opens the viewer on REPORT, or
# on a demo report made for the purpose with its biggest folder open. Without
# a display it renders the window into a picture and prints its path.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cd "$root"
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
report="${1:-}"
focus=()
if [ -z "$report" ]; then
  cmake --build build -j2 --target kestrel-viewer kestrel-make-report
  mkdir -p "$root/out"
  report="$root/out/demo.orcarep"
  if [ ! -f "$report" ]; then
    echo "Making a demo report: $report"
    "$root/build/tools/kestrel-make-report" "$report" --entries 50000 --big-folder 5000 --deleted-share 0.1 --pack
  fi
  # A new user sees files at once: the demo opens with its folder "big" focused.
  focus=(--focus big)
else
  cmake --build build -j2 --target kestrel-viewer
fi
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  mkdir -p "$root/out"
  shot="$root/out/kestrel-viewer.png"
  echo "No display available: the viewer renders its window into a picture instead."
  "$root/build/app/kestrel-viewer" --screenshot "$shot" "${focus[@]}" -- "$report"
  echo "Screenshot: $shot"
else
  exec "$root/build/app/kestrel-viewer" "${focus[@]}" -- "$report"
fi
