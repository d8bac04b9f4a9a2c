#!/usr/bin/env bash
# Starts the Windows window under wine on a virtual display, loads the example list (no device
# is present, so it ends red with "Undetected device") and takes a screenshot.
#
#   packaging/windows/window-shot.sh DEPLOY_DIR OUT_PNG
set -euo pipefail
DEPLOY=$(realpath "$1")
OUT=$(realpath -m "$2")
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
. "$ROOT/packaging/windows/wine-display.sh"
wine_display :77 800x600x24 "$DEPLOY-shot-prefix"
sleep 2
(cd "$DEPLOY" && wine Quorvane.exe >/dev/null 2>&1 &)
sleep 20
xdotool mousemove 365 96 click 1
xdotool type --delay 20 "$(winepath -w "$ROOT/examples/barcodes.txt")"
xdotool mousemove 563 176 click 1
sleep 8
import -window root "$OUT"
echo "window-shot: $OUT"
