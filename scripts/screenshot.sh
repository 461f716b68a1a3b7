#!/usr/bin/env bash
# Draws the main window with a comparison window and its toolbar on the offscreen platform and
# writes docs/screenshot.png. Builds what it needs first.
#   scripts/screenshot.sh [BUILD_DIR]      (default: build)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target shell_screenshot -j4
mkdir -p "$root/docs"
QT_QPA_PLATFORM=offscreen "$build/tests/shell/shell_screenshot" "$root/docs/screenshot.png"
echo "wrote $root/docs/screenshot.png"
