#!/usr/bin/env bash
# Runs inside the fresh Debian 12 root of scripts/check-package.sh:
#   check-package-inside.sh PACKAGE.deb
# Installs the package as a user would and checks the menu entry, the file
# types, the default application and the installed programs.
set -uo pipefail
deb=$1
fail=0
ok() { echo "  ok: $*"; }
bad() { echo "  FAILED: $*" >&2; fail=1; }
expect() { # expect WHAT ACTUAL WANTED
  if [ "$2" = "$3" ]; then ok "$1: $2"; else bad "$1: \"$2\", expected \"$3\""; fi
}

export DEBIAN_FRONTEND=noninteractive
apt-get update -q >/tmp/apt.log 2>&1 || { cat /tmp/apt.log >&2; exit 1; }
# What a desktop user has besides the package: xdg-utils, which opens files.
if ! apt-get install -y -q "$deb" xdg-utils >>/tmp/apt.log 2>&1; then
  tail -n 30 /tmp/apt.log >&2
  exit 1
fi
echo "installed: $(dpkg-query -W -f='${Package} ${Version} ${Status}' kestrel-viewer)"

id=org.example.KestrelViewer
mkdir -p /tmp/check && cd /tmp/check || exit 1
for f in /usr/bin/kestrel-viewer /usr/bin/kestrel-report /usr/bin/kestrel-make-report \
  /usr/share/applications/$id.desktop /usr/share/metainfo/$id.metainfo.xml \
  /usr/share/icons/hicolor/scalable/apps/$id.svg /usr/share/icons/hicolor/48x48/apps/$id.png \
  /usr/share/man/man1/kestrel-report.1.gz /usr/share/mime/packages/kestrel-viewer.xml; do
  [ -e "$f" ] && ok "$f" || bad "$f is missing"
done
# The dpkg triggers of shared-mime-info and desktop-file-utils ran.
[ -f /usr/share/mime/application/x-kestrel-report.xml ] && ok "MIME database knows the report type" ||
  bad "the MIME database was not updated"
grep -q "^application/x-kestrel-report=$id.desktop;" /usr/share/applications/mimeinfo.cache 2>/dev/null &&
  ok "desktop database gives reports to $id.desktop" || bad "the desktop database was not updated"

kestrel-make-report disk1.orcarep --entries 300 --deleted-share 0.1 --pack >/dev/null || bad "kestrel-make-report fails"
cp disk1.orcarep shot.orcarep
cp disk1.orcarep opened.orcarep
kestrel-report export disk1.orcarep >/dev/null 2>&1 || bad "kestrel-report export fails"

expect "type of disk1.orcarep" "$(xdg-mime query filetype disk1.orcarep)" application/x-kestrel-report
expect "type of disk1_Export.roa" "$(xdg-mime query filetype disk1_Export.roa)" application/x-kestrel-export
expect "default for reports" "$(xdg-mime query default application/x-kestrel-report)" "$id.desktop"
# The viewer cannot open an export file: the package must not offer it.
expect "default for exports" "$(xdg-mime query default application/x-kestrel-export)" ""

QT_QPA_PLATFORM=offscreen kestrel-viewer --screenshot shot.png shot.orcarep 2>viewer.log
expect "kestrel-viewer --screenshot exit status" $? 0
[ -s shot.png ] && ok "screenshot written" || bad "no screenshot"

# xdg-open as a file manager's double-click does: the viewer starts on the
# report, which it unpacks on opening (a packed report is a zlib stream, an
# opened one begins "SQLite format 3").
DISPLAY=:0 QT_QPA_PLATFORM=offscreen xdg-open opened.orcarep >xdg-open.log 2>&1 &
opener=$!
started=""
for _ in $(seq 1 60); do
  for p in /proc/[0-9]*; do
    cmd=$(tr '\0' ' ' 2>/dev/null <"$p/cmdline" || true)
    case "$cmd" in kestrel-viewer*opened.orcarep*|/usr/bin/kestrel-viewer*opened.orcarep*) started=${p#/proc/} ;; esac
  done
  if [ -n "$started" ] && [ "$(head -c 15 opened.orcarep)" = "SQLite format 3" ]; then break; fi
  sleep 0.5
done
[ -n "$started" ] && ok "xdg-open started the viewer: $(tr '\0' ' ' <"/proc/$started/cmdline")" ||
  bad "xdg-open did not start kestrel-viewer ($(cat xdg-open.log))"
expect "the report opened by xdg-open was unpacked" "$(head -c 15 opened.orcarep)" "SQLite format 3"
[ -n "$started" ] && kill "$started" 2>/dev/null
kill "$opener" 2>/dev/null
wait 2>/dev/null

apt-get remove -y -q kestrel-viewer >>/tmp/apt.log 2>&1 && ok "the package is removed again" || bad "apt-get remove fails"
[ ! -e /usr/bin/kestrel-viewer ] || bad "kestrel-viewer is still there after removal"
grep -q "x-kestrel-report" /usr/share/applications/mimeinfo.cache 2>/dev/null &&
  bad "the desktop database still names reports after removal" || ok "the desktop database forgot the entry"
exit $fail
