#!/usr/bin/env bash
# Installs the .deb on this machine with apt-get, runs the installed programs as a user would
# (nothing of the build tree on their search paths), removes the package with purge and checks
# that nothing it installed is left.
#
#   packaging/linux/package-test.sh DEB SIMULATOR_LIBRARY
set -euo pipefail
DEB=$(realpath "$1")
SIM=$(realpath "$2")
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
SUDO=$([ "$(id -u)" = 0 ] || echo sudo)
fail() { echo "package-test: $*" >&2; exit 1; }
# The installed programs run with a plain environment: system paths only.
run() { env -i PATH=/usr/bin:/bin HOME="$HOME" "$@"; }

dpkg-query -W quorvane >/dev/null 2>&1 && $SUDO apt-get purge -y -qq quorvane >/dev/null
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "$DEB" >/dev/null
files=$(dpkg -L quorvane | while read -r f; do [ -f "$f" ] && echo "$f"; done)

for program in /usr/bin/quorvane /usr/bin/quorvane-cli; do
  [ "$(run sh -c "command -v ${program##*/}")" = "$program" ] || fail "$program is not what PATH finds"
  ! ldd "$program" | grep -q "$ROOT" || fail "$program links something of the build tree"
done
version=$(run quorvane-cli --version)
[ "$version" = "quorvane-cli $(dpkg-query -W -f='${Version}' quorvane)" ] || fail "--version: $version"
run quorvane --version | grep -q "^quorvane " || fail "the window's --version"
run quorvane-cli check "$ROOT/examples/barcodes.txt" | grep -q "There are 36" || fail "check"
run env HIDSIM_MODE=loader LD_PRELOAD="$SIM" quorvane-cli devices | grep -q ": in its loading mode: .*, product 0x0110, " ||
  fail "devices against the simulator"
[ -f /usr/lib/udev/rules.d/70-quorvane.rules ] || fail "the udev rule"
unit=/lib/systemd/system/quorvane-station.service
[ -f "$unit" ] || fail "the station's service unit"
systemd-analyze verify "$unit" || fail "systemd-analyze verify $unit"
# Its hardening: an exposure of 2.0 at most, as systemd rates it.
systemd-analyze security --offline=yes --threshold=20 "$unit" >/dev/null ||
  fail "the station's service is exposed over 2.0: $(systemd-analyze security --offline=yes "$unit" | tail -1)"
! ls /etc/systemd/system/*.wants/quorvane-station.service >/dev/null 2>&1 ||
  fail "the station's service is enabled as installed"
zcat /usr/share/man/man1/quorvane-cli.1.gz | grep -q "^.SH NAME" || fail "the man page"

# The window starts offscreen, keeps running until it is ended, and ends on SIGTERM.
run env QT_QPA_PLATFORM=offscreen quorvane > /tmp/quorvane-package-test.log 2>&1 &
window=$!
sleep 3
kill -0 "$window" 2>/dev/null || fail "the window did not stay up: $(cat /tmp/quorvane-package-test.log)"
kill -TERM "$window"
wait "$window" 2>/dev/null || true
# So does the station, in Chinese where the system speaks it.
run env QT_QPA_PLATFORM=offscreen LANG=zh_CN.UTF-8 quorvane --station \
  > /tmp/quorvane-package-test.log 2>&1 &
window=$!
sleep 3
kill -0 "$window" 2>/dev/null || fail "the station did not stay up: $(cat /tmp/quorvane-package-test.log)"
kill -TERM "$window"
wait "$window" 2>/dev/null || true
[ -f /usr/share/applications/quorvane-station.desktop ] || fail "the station's desktop entry"

DEBIAN_FRONTEND=noninteractive $SUDO apt-get purge -y -qq quorvane >/dev/null
left=""
for f in $files; do [ -e "$f" ] && left="$left $f"; done
[ -z "$left" ] || fail "left behind:$left"
! dpkg-query -W quorvane >/dev/null 2>&1 || fail "still registered with dpkg"
echo "package-test: installed, ran (${version}), removed; nothing left ($(echo "$files" | wc -l) files)"
