#!/usr/bin/env bash
# Gathers the window and what it needs at run time into one folder (there is no windeployqt
# on Debian): the exe, Qt's Core, Gui and Widgets, the windows platform plugin, the Windows
# style, and the mingw runtime DLLs that Qt's DLLs import.
#
#   packaging/windows/deploy-window.sh EXE QT_PREFIX OUT_DIR
set -euo pipefail
EXE=$1
QT=$2
OUT=$3
MINGW=x86_64-w64-mingw32
rm -rf "$OUT"
mkdir -p "$OUT/platforms" "$OUT/styles"
cp "$EXE" "$OUT/"
for lib in Qt6Core Qt6Gui Qt6Widgets; do cp "$QT/bin/$lib.dll" "$OUT/"; done
cp "$QT/plugins/platforms/qwindows.dll" "$OUT/platforms/"
[ -d "$QT/plugins/styles" ] && cp "$QT/plugins/styles/"*.dll "$OUT/styles/"
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  found=$(find /usr/lib/gcc/$MINGW -path '*posix*' -name "$dll" | head -1)
  [ -n "$found" ] || found=$(find /usr/$MINGW/lib -name "$dll" | head -1)
  [ -n "$found" ] || { echo "deploy-window: $dll not found"; exit 1; }
  cp "$found" "$OUT/"
done
$MINGW-strip --strip-unneeded "$OUT"/*.dll "$OUT"/*/*.dll "$OUT"/*.exe
echo "deploy-window: $(du -sh "$OUT" | cut -f1) in $OUT"
