#!/usr/bin/env bash
# Runs the window's tests under wine, beside the DLLs the window ships with (the folder
# deploy-window.sh made), on Qt's offscreen platform.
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
cp "$QT/plugins/platforms/qoffscreen.dll" "$RUN/platforms/"
cd "$RUN"
export WINEDEBUG=-all QT_QPA_PLATFORM=offscreen
# Every case has its own limit in the tests; this one only keeps a hung wine from hanging CI.
timeout 900 wine "$(basename "$EXE")" "$@"
