#!/usr/bin/env bash
# Installs what is missing, builds, and opens the viewer on REPORT (or on a
# demo report made for the purpose). Without a display it renders the window
# into a picture and prints its path.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
report="${1:-}"
if [ -z "$report" ]; then
  mkdir -p "$root/out"
  report="$root/out/demo.orcarep"
  if [ ! -f "$report" ]; then
    echo "Making a demo report: $report"
    "$root/build/tools/kestrel-make-report" "$report" --entries 50000 --big-folder 5000 --deleted-share 0.1 --pack
  fi
fi
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  mkdir -p "$root/out"
  shot="$root/out/kestrel-viewer.png"
  echo "No display available: the viewer renders its window into a picture instead."
  "$root/build/app/kestrel-viewer" --screenshot "$shot" "$report"
  echo "Screenshot: $shot"
else
  exec "$root/build/app/kestrel-viewer" "$report"
fi
