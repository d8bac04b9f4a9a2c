#!/usr/bin/env bash
# Takes the station's pictures in docs/: station.png and station-zh_CN.png at 100 % on a
# 1024x768 screen, station-200.png and station-zh_CN-200.png at 200 % on a 1920x1080 one. The
# window runs under a virtual display, driven with the keyboard alone as an operator would:
# type the list's path, Enter, Alt+A (load all) into four simulated devices of which the third
# stops answering mid-way, then Alt+G (save the log) and a file name. Checks that the saved log
# tells the failure.
set -euo pipefail
script=$(realpath "$0")
cd "$(dirname "$script")/.."
. packaging/screenshot-documents.sh
Xvfb :96 -screen 0 1024x768x24 >/dev/null 2>&1 &
small=$!
Xvfb :95 -screen 0 1920x1080x24 >/dev/null 2>&1 &
large=$!
app=""
work=$(mktemp -d)
trap 'kill $app "$small" "$large" 2>/dev/null || true; rm -rf "$work" "$list" "$documents/station-log.txt"' EXIT
sleep 1

shoot() {  # LANG, scale, picture
  local lang=$1 scale=$2 picture=$3 display=:96 width=1024 height=740
  if [ "$scale" = 2 ]; then display=:95 width=1920 height=1080; fi
  DISPLAY=$display LANG=$lang LANGUAGE= QT_SCALE_FACTOR=$scale XDG_CONFIG_HOME="$work/config" \
    HIDSIM_DEVICES=4 HIDSIM_MODE=application HIDSIM_FAULT=delay=4 HIDSIM_2_FAULT=delay=4 \
    HIDSIM_3_FAULT=delay=4,noreply@60 HIDSIM_4_FAULT=delay=4 \
    LD_PRELOAD=build/lib/libquorvane-hidsim.so build/bin/quorvane --station &
  app=$!
  local window=""
  for _ in $(seq 50); do
    window=$(DISPLAY=$display xdotool search --onlyvisible --name Quorvane 2>/dev/null | head -n 1) &&
      [ -n "$window" ] && break
    sleep 0.2
  done
  DISPLAY=$display xdotool windowsize "$window" "$width" "$height" windowmove "$window" 0 0
  sleep 1.5
  DISPLAY=$display xdotool windowfocus --sync "$window"
  DISPLAY=$display xdotool type --delay 5 "$list"
  DISPLAY=$display xdotool key Return
  sleep 0.5
  DISPLAY=$display xdotool key alt+a
  sleep 12
  DISPLAY=$display xdotool key alt+g
  sleep 1.5
  local log=$documents/station-log.txt
  rm -f "$log"
  DISPLAY=$display xdotool type --delay 5 "$log"
  DISPLAY=$display xdotool key Return
  sleep 1
  DISPLAY=$display import -window root -crop "${width}x${height}+0+0" +repage "$picture"
  kill "$app"
  wait "$app" 2>/dev/null || true
  app=""
  grep -q "Devices: 4. Done: 3. Failed: 1.\|设备：4 台。完成：3 台。失败：1 台。" "$log" ||
    { echo "the saved log ($lang at $scale) does not tell the run's end" >&2; exit 1; }
  echo "$picture written; the log saved with the keyboard tells one of four failed"
}

shoot en_US.UTF-8 1 docs/station.png
shoot zh_CN.UTF-8 1 docs/station-zh_CN.png
shoot en_US.UTF-8 2 docs/station-200.png
shoot zh_CN.UTF-8 2 docs/station-zh_CN-200.png
