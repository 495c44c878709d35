#!/usr/bin/env bash
# Builds the Debian package out/kestrel-viewer_<version>_<arch>.deb with CPack.
#   scripts/package.sh [BUILD_DIR]
# BUILD_DIR (default build-package) is configured as a Release build of the
# programs alone when it is new; an existing build folder is used as it is.
# JOBS sets the number of build jobs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-package}
scripts/install-deps.sh
# CPack reads the programs' library needs with dpkg-shlibdeps, which needs file.
missing=()
for p in dpkg-dev file; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTREL_BUILD_TESTS=OFF -DKESTREL_BUILD_BENCH=OFF
fi
cmake --build "$build" -j "${JOBS:-$(nproc)}"
mkdir -p out
rm -f out/kestrel-viewer_*.deb
cpack --config "$build/CPackConfig.cmake" -B "$PWD/out/cpack"
mv out/cpack/kestrel-viewer_*.deb out/
rm -rf out/cpack
ls out/kestrel-viewer_*.deb
