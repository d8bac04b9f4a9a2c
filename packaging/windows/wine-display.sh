# Sourced by the scripts that show the window under wine (window-tests.sh, window-shot.sh).
#
#   wine_display DISPLAY SCREEN PREFIX
#
# Starts a virtual display (Xvfb DISPLAY with SCREEN, e.g. 800x600x24) and a wine prefix of the
# caller's own, both ended when the calling script exits. The prefix's Arial is Liberation
# Sans, as on the Linux machines: the two have the same metrics, so the dialog's template units
# come out as on Windows, where Arial is installed; without it wine falls back to a font of
# other metrics.
wine_display() {
  export WINEDEBUG=-all DISPLAY=$1 WINEPREFIX=$3
  Xvfb "$1" -screen 0 "$2" >/dev/null 2>&1 &
  wine_display_xvfb=$!
  trap 'wineserver -k 2>/dev/null || true; kill $wine_display_xvfb 2>/dev/null || true' EXIT
  wineboot -i >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /d 'Liberation Sans' /f \
    >/dev/null 2>&1
}
