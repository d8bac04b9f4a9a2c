#!/usr/bin/env bash
# Runs the window's tests under wine, beside the DLLs the window ships with (the folder
# deploy-window.sh made), on Windows' own platform plugin and a virtual display.
#
# Not on Qt's offscreen platform, as on Linux: under wine its windows get no platform window
# (QWindow::handle() stays null after show()), so QWidget::close() returns without a close
# event, and the tests that wait for a window to close hang.
#
# The prefix is the tests' own, its Arial standing as on Windows (wine-display.sh).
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

. "$(dirname "$0")/wine-display.sh"
export QT_QPA_PLATFORM=windows
wine_display :79 1280x1024x24 "$RUN/wine-prefix"
cd "$RUN"
# Every case has its own limit in the tests; this one only keeps a hung wine from hanging CI.
timeout 900 wine "$(basename "$EXE")" "$@"
