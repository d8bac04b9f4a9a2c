#!/usr/bin/env bash
# Installs an MSI under wine, runs the installed CLI by name through the system PATH, checks a
# list with it, trusts a key through the folder the MSI made and checks a signed list by it,
# uninstalls and checks that nothing is left: files, PATH entry, Start menu.
#
#   packaging/windows/msi-test.sh MSI [--window]
set -euo pipefail
MSI=$(realpath "$1")
export WINEDEBUG=-all
# A wine prefix of its own, made afresh: what an earlier run installed cannot mask a fault.
export WINEPREFIX=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
wineboot -i >/dev/null 2>&1
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
prefix=$(wine cmd /c 'echo %ProgramFiles%' 2>/dev/null | tr -d '\r')
dir=$(winepath -u "$prefix\\Quorvane" 2>/dev/null)
path_of() { wine reg query 'HKLM\System\CurrentControlSet\Control\Session Manager\Environment' /v PATH | tr -d '\r'; }

wine msiexec /i "$MSI" /qn
wineserver -w
[ -f "$dir/quorvane-cli.exe" ] || { echo "msi-test: not installed in $dir"; exit 1; }
path_of | grep -qF "Quorvane" || { echo "msi-test: Program Files\\Quorvane is not on PATH"; exit 1; }
wineserver -k || true  # a new session reads the PATH the installer wrote
version=$(wine cmd /c "quorvane-cli --version" | tr -d '\r')
echo "msi-test: installed, PATH finds: $version"
example=$(winepath -w "$ROOT/examples/barcodes.txt")
wine cmd /c "quorvane-cli check $example" | tr -d '\r' | grep -q "There are 36" ||
  { echo "msi-test: check failed"; exit 1; }
# The trusted keys' folder, locked to administrators and SYSTEM (wine keeps no ACLs: the rows
# are checked in the MSI itself), and a key in it that the installed CLI finds.
msiinfo export "$MSI" LockPermissions | grep -q "^TrustedKeysDir.CreateFolder..Administrators" ||
  { echo "msi-test: the trusted keys' folder is not locked"; exit 1; }
data=$(wine cmd /c 'echo %ProgramData%' 2>/dev/null | tr -d '\r')
keys=$(winepath -u "$data\\Quorvane\\trusted-keys" 2>/dev/null)
[ -d "$keys" ] || { echo "msi-test: no trusted keys' folder at $keys"; exit 1; }
cp "$ROOT/tests/fixtures/minisign/head-office.pub" "$keys/"
signed=$(winepath -w "$ROOT/tests/fixtures/minisign/list.txt")
wine cmd /c "quorvane-cli check $signed" | tr -d '\r' | grep -q "Signed by trusted key" ||
  { echo "msi-test: the installed CLI does not check with the system's keys"; exit 1; }
rm "$keys/head-office.pub"
echo "msi-test: the trusted keys' folder is made, locked and read"
if [ "${2:-}" = --window ]; then
  [ -f "$dir/Quorvane.exe" ] || { echo "msi-test: the window is missing"; exit 1; }
  find "$WINEPREFIX/drive_c" -name 'Quorvane.lnk' | grep -q . ||
    { echo "msi-test: no Start-menu entry"; exit 1; }
fi

wine msiexec /x "$MSI" /qn
wineserver -w
[ ! -e "$dir/quorvane-cli.exe" ] || { echo "msi-test: files left after uninstall"; exit 1; }
! path_of | grep -qF "Quorvane" || { echo "msi-test: PATH entry left after uninstall"; exit 1; }
! find "$WINEPREFIX/drive_c" -name 'Quorvane.lnk' | grep -q . ||
  { echo "msi-test: Start-menu entry left after uninstall"; exit 1; }
echo "msi-test: uninstalled, nothing left"
