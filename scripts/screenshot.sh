#!/usr/bin/env bash
# Draws the main window with each tool at work on small sample folders, on the offscreen
# platform, and writes docs/screenshots/{compare,dirdisplay,replace,fonts,rename,drives,history}.png
# (the README shows them; the software centre's entry names them). Builds what it needs first.
#   scripts/screenshot.sh [BUILD_DIR]      (default: build)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target shell_screenshot -j4
out="$root/docs/screenshots"
mkdir -p "$out"
QT_QPA_PLATFORM=offscreen "$build/tests/shell/shell_screenshot" "$out"
echo "wrote $out"
