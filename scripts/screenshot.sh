#!/usr/bin/env bash
# Draws the main window with a few tasks off screen and saves it as docs/main-window.png.
# Usage: scripts/screenshot.sh [build folder]   (default: build/, configured when missing)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target tst_mainwindow_picture >/dev/null
out="$PWD/docs/main-window.png"
QT_QPA_PLATFORM=offscreen NOCTURO_LANGUAGE_DIR="$PWD/Language" NOCTURO_SCREENSHOT="$out" \
  "$build/bin/tst_mainwindow_picture" windowWithTasksIsDrawn >/dev/null
echo "$out"
