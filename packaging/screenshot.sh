#!/usr/bin/env bash
# Takes docs/window.png: the window under a virtual display, the example list loaded into the
# simulated device, as an operator would do it (type the path, Tab to "Load file", Space).
set -euo pipefail
script=$(realpath "$0")
cd "$(dirname "$script")/.."
. packaging/screenshot-documents.sh
display=:97
Xvfb "$display" -screen 0 800x700x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$app" "$xvfb" 2>/dev/null || true; rm -f "$list"' EXIT
sleep 1
flash=$(mktemp)
rm -f "$flash"
DISPLAY=$display HIDSIM_MODE=application HIDSIM_FLASH="$flash" \
  LD_PRELOAD=build/lib/libquorvane-hidsim.so build/bin/quorvane &
app=$!
for _ in $(seq 50); do
  window=$(DISPLAY=$display xdotool search --name Quorvane_EN 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.2
done
sleep 0.5
DISPLAY=$display xdotool type --delay 5 "$list"
DISPLAY=$display xdotool key Tab Tab space
sleep 4
DISPLAY=$display import -window "$window" docs/window.png
rm -f "$flash"
echo "docs/window.png written"
