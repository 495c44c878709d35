#!/usr/bin/env bash
# install-tree.sh BUILD_DIR APP_ID VERSION
# Installs the build into a scratch DESTDIR with the prefix /usr, as the Debian
# package does, and checks what arrives: exactly the three programs and the
# desktop files (nothing from the tests, benchmarks or libraries), icons of
# the size their folder says, AppStream data that validates together with the
# desktop entry and icon, file types that the MIME database takes up, and a
# menu entry that the desktop database makes the default for reports.
set -euo pipefail
build=$1
id=$2
version=$3
fail=0
say() { echo "install-tree: $*" >&2; fail=1; }

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR="$root" cmake --install "$build" --prefix /usr >"$root.log" 2>&1 || { cat "$root.log" >&2; rm -f "$root.log"; exit 1; }
rm -f "$root.log"

sizes="16 22 24 32 48 64 128 256"
expected=(
  usr/bin/kestrel-viewer usr/bin/kestrel-report usr/bin/kestrel-make-report
  "usr/share/applications/$id.desktop"
  "usr/share/metainfo/$id.metainfo.xml"
  usr/share/mime/packages/kestrel-viewer.xml
  "usr/share/icons/hicolor/scalable/apps/$id.svg"
  usr/share/man/man1/kestrel-viewer.1.gz usr/share/man/man1/kestrel-report.1.gz
  usr/share/man/man1/kestrel-make-report.1.gz
)
for s in $sizes; do expected+=("usr/share/icons/hicolor/${s}x${s}/apps/$id.png"); done

actual=$(cd "$root" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
missing=$(comm -23 <(echo "$wanted") <(echo "$actual"))
stray=$(comm -13 <(echo "$wanted") <(echo "$actual"))
[ -z "$missing" ] || say "not installed:" $missing
[ -z "$stray" ] || say "installed but not expected:" $stray

for p in kestrel-viewer kestrel-report kestrel-make-report; do
  f="$root/usr/bin/$p"
  [ -x "$f" ] || { say "$p is not executable"; continue; }
  QT_QPA_PLATFORM=offscreen "$f" --help >/dev/null 2>&1 || say "installed $p --help fails"
done

# A PNG's width and height are the big-endian words at bytes 16 and 20.
for s in $sizes; do
  f="$root/usr/share/icons/hicolor/${s}x${s}/apps/$id.png"
  [ -f "$f" ] || continue
  [ "$(head -c 8 "$f" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || say "${s}x${s} icon is not a PNG"
  dims=$(od -An -j16 -N8 -tu1 "$f" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}')
  [ "$dims" = "${s}x${s}" ] || say "icon in ${s}x${s} is $dims"
done

desktop-file-validate "$root/usr/share/applications/$id.desktop" || say "desktop entry does not validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" || say "AppStream data does not validate"
# The newest release named in the AppStream data is this version.
newest=$(grep -o '<release version="[^"]*"' "$root/usr/share/metainfo/$id.metainfo.xml" | head -n 1 | cut -d'"' -f2)
[ "$newest" = "$version" ] || say "newest AppStream release is \"$newest\", the program is $version"
appstreamcli validate-tree --no-net "$root" || say "the installed tree does not validate"

# The MIME database built from the installed package file names both types
# by their globs.
XDG_DATA_DIRS="$root/usr/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}" update-mime-database "$root/usr/share/mime" || say "update-mime-database fails"
globs=$(cat "$root/usr/share/mime/globs2" 2>/dev/null || true)
grep -qx '50:application/x-kestrel-report:\*\.orcarep' <<<"$globs" || say "no glob *.orcarep for application/x-kestrel-report"
grep -qx '50:application/x-kestrel-export:\*\.roa' <<<"$globs" || say "no glob *.roa for application/x-kestrel-export"
grep -q 'application/x-kestrel-report' "$root/usr/share/mime/types" 2>/dev/null || say "types lacks application/x-kestrel-report"

# The desktop database lists the entry for the report type; the entry starts
# the installed viewer on the file.
update-desktop-database "$root/usr/share/applications" || say "update-desktop-database fails"
grep -qx "application/x-kestrel-report=$id.desktop;" "$root/usr/share/applications/mimeinfo.cache" 2>/dev/null ||
  say "the desktop database does not give reports to $id.desktop"
grep -qx 'Exec=kestrel-viewer %f' "$root/usr/share/applications/$id.desktop" || say "Exec line is not kestrel-viewer %f"
grep -qx "Icon=$id" "$root/usr/share/applications/$id.desktop" || say "Icon is not $id"
exit $fail
