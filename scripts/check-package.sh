#!/usr/bin/env bash
# Installs the Debian package into a fresh Debian 12 root and checks that it
# works there as on a user's machine:
#   scripts/check-package.sh [BUILD_DIR | PACKAGE.deb]
# Builds the package with scripts/package.sh (BUILD_DIR is passed on) unless a
# .deb is named. Needs root, debootstrap (installed when missing) and access
# to deb.debian.org; where one is lacking it says why and exits 0 without
# checking (77 with KESTREL_STRICT=1). Takes a few minutes: it is not part of
# the test command. The root is made under /var/tmp and removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
mirror=${KESTREL_MIRROR:-http://deb.debian.org/debian}
skip() {
  echo "check-package: skipped: $*" >&2
  if [ "${KESTREL_STRICT:-0}" = 1 ]; then exit 77; fi
  exit 0
}
[ "$(id -u)" -eq 0 ] || skip "making and entering a Debian root needs root"
if ! command -v debootstrap >/dev/null; then
  env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends debootstrap >/dev/null ||
    skip "debootstrap cannot be installed"
fi
getent hosts "$(sed -E 's|^[a-z]+://([^/:]+).*|\1|' <<<"$mirror")" >/dev/null || skip "no network: $mirror is unknown"

if [[ "${1:-}" == *.deb ]]; then
  deb=$1
else
  deb=$(scripts/package.sh "$@" | tee /dev/stderr | tail -n 1)
fi
[ -f "$deb" ] || { echo "check-package: no package $deb" >&2; exit 1; }
echo "check-package: checking $deb"

root=$(mktemp -d /var/tmp/kestrel-check-root.XXXXXX)
cleanup() {
  for m in dev/pts dev proc; do umount "$root/$m" 2>/dev/null || true; done
  # Unmounted above; make sure nothing is still mounted before deleting.
  if ! grep -q " $root/" /proc/mounts; then rm -rf "$root"; fi
}
trap cleanup EXIT

echo "check-package: debootstrap bookworm into $root"
if ! debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.log" 2>&1; then
  tail -n 20 "$root.log" >&2
  rm -f "$root.log"
  skip "debootstrap could not make the root (its last lines above)"
fi
rm -f "$root.log"
cat >"$root/etc/apt/sources.list" <<SOURCES
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
SOURCES
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"
cp scripts/check-package-inside.sh "$root/tmp/"

status=0
chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
  bash /tmp/check-package-inside.sh "/tmp/$(basename "$deb")" || status=$?
if [ -f "$root/tmp/check/shot.png" ]; then
  mkdir -p out
  cp "$root/tmp/check/shot.png" out/check-package.png
  echo "check-package: the installed viewer's picture is out/check-package.png"
fi
if [ $status -eq 0 ]; then echo "check-package: all checks passed"; else echo "check-package: FAILED" >&2; fi
exit $status
