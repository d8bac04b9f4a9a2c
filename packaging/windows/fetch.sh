#!/usr/bin/env bash
# Fetches what the Windows build needs, from Debian only: the mingw-w64 toolchain (posix
# threads), wine to run the tests, msitools for the installer, and the source packages of
# hidapi and libsodium and (with --qt) qtbase, unpacked into the folder given.
#
#   packaging/windows/fetch.sh SRC_DIR [--qt]
set -euo pipefail
SRC=$(realpath -m "$1")
QT=${2:-}
SUDO=$([ "$(id -u)" = 0 ] || echo sudo)

packages=(g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 msitools wixl dpkg-dev cmake
          ninja-build)
[ "$QT" = --qt ] && packages+=(qt6-base-dev qt6-base-dev-tools xvfb xauth xdotool imagemagick)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# Source packages come from Debian's own archive: the sources it already uses, as deb-src.
if ! apt-get source --print-uris hidapi >/dev/null 2>&1; then
  sed -e 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
    $SUDO tee /etc/apt/sources.list.d/quorvane-deb-src.sources >/dev/null
  $SUDO apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi

mkdir -p "$SRC"
cd "$SRC"
[ -d hidapi ] || { apt-get source -q hidapi >/dev/null 2>&1 && mv hidapi-*/ hidapi; }
[ -d libsodium ] || { apt-get source -q libsodium >/dev/null 2>&1 && mv libsodium-*/ libsodium; }
if [ "$QT" = --qt ] && [ ! -d qtbase ]; then
  apt-get source -q qt6-base >/dev/null 2>&1 && mv qt6-base-*/ qtbase
fi
ls "$SRC"
