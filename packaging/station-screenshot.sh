#!/usr/bin/env bash
# Takes docs/station.png and docs/station-zh_CN.png: the station window under a virtual
# display, driven with the keyboard alone as an operator would: type the list's path, Enter,
# Alt+A (load all) into four simulated devices of which the third stops answering mid-way, then
# Alt+G (save the log) and a file name. Checks that the saved log tells the failure.
set -euo pipefail
cd "$(dirname "$0")/.."
display=:96
Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb=$!
app=""
work=$(mktemp -d)
trap 'kill $app "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
sleep 1

shoot() {  # LANG, picture
  local lang=$1 picture=$2
  DISPLAY=$display LANG=$lang LANGUAGE= XDG_CONFIG_HOME="$work/config" HIDSIM_DEVICES=4 \
    HIDSIM_MODE=application HIDSIM_FAULT=delay=4 HIDSIM_2_FAULT=delay=4 \
    HIDSIM_3_FAULT=delay=4,noreply@60 HIDSIM_4_FAULT=delay=4 \
    LD_PRELOAD=build/lib/libquorvane-hidsim.so build/bin/quorvane --station &
  app=$!
  local window=""
  for _ in $(seq 50); do
    window=$(DISPLAY=$display xdotool search --onlyvisible --name Quorvane 2>/dev/null | head -n 1) &&
      [ -n "$window" ] && break
    sleep 0.2
  done
  DISPLAY=$display xdotool windowsize "$window" 1024 740 windowmove "$window" 0 0
  sleep 1.5
  DISPLAY=$display xdotool windowfocus --sync "$window"
  DISPLAY=$display xdotool type --delay 5 "$PWD/examples/barcodes.txt"
  DISPLAY=$display xdotool key Return
  sleep 0.5
  DISPLAY=$display xdotool key alt+a
  sleep 12
  DISPLAY=$display xdotool key alt+g
  sleep 1.5
  DISPLAY=$display xdotool type --delay 5 "$work/log-$lang.txt"
  DISPLAY=$display xdotool key Return
  sleep 1
  DISPLAY=$display import -window root -crop 1024x740+0+0 +repage "$picture"
  kill "$app"
  wait "$app" 2>/dev/null || true
  app=""
  grep -q "Devices: 4. Done: 3. Failed: 1.\|设备：4 台。完成：3 台。失败：1 台。" "$work/log-$lang.txt" ||
    { echo "the saved log ($lang) does not tell the run's end" >&2; exit 1; }
  echo "$picture written; the log saved with the keyboard tells one of four failed"
}

shoot en_US.UTF-8 docs/station.png
shoot zh_CN.UTF-8 docs/station-zh_CN.png
