#!/usr/bin/env bash
# Runs the window's tests under wine, beside the DLLs the window ships with (the folder
# deploy-window.sh made), on Windows' own platform plugin and a virtual display.
#
# Not on Qt's offscreen platform, as on Linux: under wine its windows get no platform window
# (QWindow::handle() stays null after show()), so QWidget::close() returns without a close
# event, and the tests that wait for a window to close hang.
#
# The prefix is the tests' own. Its Arial is Liberation Sans, as on the Linux machines: the two
# have the same metrics, so the dialog's template units come out as on Windows, where Arial is
# installed; without it wine falls back to a font of other metrics.
#
#   packaging/windows/window-tests.sh TESTS_EXE QT_PREFIX DEPLOY_DIR [GTEST_ARGS...]
set -euo pipefail
EXE=$1
QT=$2
DEPLOY=$(realpath "$3")
shift 3
RUN=$DEPLOY-tests
rm -rf "$RUN"
cp -r "$DEPLOY" "$RUN"
cp "$EXE" "$RUN/"
cp "$QT/bin/Qt6Test.dll" "$RUN/"

export WINEDEBUG=-all WINEPREFIX=$RUN/wine-prefix QT_QPA_PLATFORM=windows DISPLAY=:79
Xvfb :79 -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb=$!
trap 'wineserver -k 2>/dev/null || true; kill $xvfb 2>/dev/null || true' EXIT
wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /d 'Liberation Sans' /f >/dev/null 2>&1
cd "$RUN"
# Every case has its own limit in the tests; this one only keeps a hung wine from hanging CI.
timeout 900 wine "$(basename "$EXE")" "$@"
