#!/usr/bin/env bash
# What the rig's guest needs to run the Windows build under wine, made on the host into the
# folder given (the guest shares it):
#   prefix/     a wine prefix (wineboot here takes seconds, in the guest minutes) with winebus's
#               "Enable SDL" off, without which wine 8.0 never starts its udev/hidraw bus where
#               SDL is absent, and DisableInput on, since its udev monitor crashes on the
#               removal of an input device (which has no node)
#   udev-root/  Debian's udev package unpacked (not installed here): winebus follows hot-plug
#               through a running udevd
#   app/        quorvane-cli.exe beside cfgmgr32.dll, a stand-in that fills three gaps of wine
#               8.0 hidapi needs (cfgmgr32.c); test scaffolding, never shipped
#
#   rig/windows/setup.sh FOLDER EXE
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
OUT=$(realpath -m "$1")
EXE=$2
SUDO=$([ "$(id -u)" = 0 ] || echo sudo)
say() { echo "rig: $*" >&2; }

missing=()
for p in wine wine64 gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  say "installing ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi
mkdir -p "$OUT"

if [ ! -f "$OUT/prefix/system.reg" ]; then
  say "wine prefix"
  rm -rf "$OUT/prefix"
  (
    export WINEPREFIX=$OUT/prefix WINEDEBUG=-all
    wine wineboot -i > /dev/null 2>&1
    key='HKLM\System\CurrentControlSet\Services\winebus'
    wine reg add "$key" /v "Enable SDL" /t REG_DWORD /d 0 /f > /dev/null
    wine reg add "$key" /v DisableInput /t REG_DWORD /d 1 /f > /dev/null
    wineserver -w
  )
fi

if [ ! -x "$OUT/udev-root/sbin/systemd-udevd" ]; then
  say "udev, unpacked"
  rm -rf "$OUT/udev-root" "$OUT/dl" && mkdir -p "$OUT/dl"
  (cd "$OUT/dl" && apt-get download -q udev > /dev/null 2>&1)
  dpkg-deb -x "$OUT"/dl/udev_*.deb "$OUT/udev-root"
  mkdir -p "$OUT/udev-root/sbin"
  ln -sf ../bin/udevadm "$OUT/udev-root/sbin/systemd-udevd"  # udevadm is udevd by that name
fi

# The stand-in's exports: its three functions under the names hidapi resolves (the interface
# property, the interface list's size, the list), and every one wine's own cfgmgr32.dll
# forwards to setupapi, forwarded the same way.
WINE_CFGMGR=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/cfgmgr32.dll
CM=CM_Get_Device_Interface_
OWN=("${CM}PropertyW=InterfaceProperty" "${CM}List_SizeW=InterfaceListSize"
     "${CM}ListW=InterfaceList")
{
  echo "LIBRARY cfgmgr32.dll"
  echo "EXPORTS"
  printf '  %s\n' "${OWN[@]}"
  x86_64-w64-mingw32-objdump -p "$WINE_CFGMGR" |
    sed -n 's/.*Forwarder RVA -- setupapi\.\([A-Za-z_0-9]*\)$/\1/p' |
    grep -vxF "$(printf '%s\n' "${OWN[@]%%=*}")" | sed 's/.*/  &=setupapi.&/'
} > "$OUT/cfgmgr32.def"
mkdir -p "$OUT/app"
x86_64-w64-mingw32-gcc-posix -O2 -Wall -Werror -shared -o "$OUT/app/cfgmgr32.dll" \
  "$HERE/cfgmgr32.c" "$OUT/cfgmgr32.def" -lsetupapi -Wl,--kill-at
cp "$EXE" "$OUT/app/"
say "wine's side ready in $OUT"
