#!/usr/bin/env bash
# Builds the Debian package out/kestrel-viewer_<version>_<arch>.deb with CPack.
#   scripts/package.sh [BUILD_DIR]
# BUILD_DIR (default build-package) is configured as a Release build of the
# programs alone when it is new; an existing build folder is used as it is.
# JOBS sets the number of build jobs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-package}
# CPack reads the programs' library needs with dpkg-shlibdeps, which needs file.
scripts/install-deps.sh dpkg-dev file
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
