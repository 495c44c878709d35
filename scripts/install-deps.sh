#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and running need,
# and the packages named as arguments (the fuzzing and packaging scripts name
# theirs). Runs apt-get through sudo when not root; does nothing when all are
# present.
#   scripts/install-deps.sh [PACKAGE...]
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-qpa-plugins libgl-dev libegl-dev
  libsqlite3-dev sqlite3 zlib1g-dev libisal-dev libgtest-dev
  adwaita-icon-theme shared-mime-info fonts-dejavu-core
  xvfb xauth strace
  fusefat dosfstools
  desktop-file-utils appstream groff-base
  "$@"
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then exit 0; fi
echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
