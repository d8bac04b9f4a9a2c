#!/usr/bin/env bash
# Cross-builds the parts of Qt 6 the window uses (qtbase: Core, Gui, Widgets with
# accessibility, the windows and offscreen platform plugins, Test) from Debian's qt6-base
# source with the mingw-w64 toolchain, using the host's Qt for its build tools. About 25
# minutes on two cores.
#
#   packaging/windows/build-qt.sh SRC_DIR BUILD_DIR PREFIX
set -euo pipefail
SRC=$1
BUILD=$2
PREFIX=$3
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
# Accessibility stays on: the station's controls have names a screen reader says.
off=(sql network dbus opengl vulkan xml printsupport concurrent sharedmemory systemsemaphore
     tabletevent sessionmanager)
flags=(-DFEATURE_accessibility=ON)
for feature in "${off[@]}"; do flags+=("-DFEATURE_$feature=OFF"); done
# Built once; again only when the features asked for change (the build folder is reused).
stamp="$PREFIX/.quorvane-qt-features"
if [ -f "$PREFIX/lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake" ] &&
   [ "$(cat "$stamp" 2>/dev/null)" = "${flags[*]}" ]; then
  echo "Qt for Windows is in $PREFIX"
  exit 0
fi

cmake -S "$SRC/qtbase" -B "$BUILD" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-posix.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DINPUT_opengl=no -DFEATURE_system_zlib=OFF -DFEATURE_zstd=OFF \
  "${flags[@]}"
cmake --build "$BUILD"
cmake --install "$BUILD"
echo "${flags[*]}" >"$stamp"
