#!/usr/bin/env bash
# Configures and builds Parvane into build/ (or $PARVANE_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${PARVANE_BUILD_DIR:-build}"
jobs="$(nproc)"
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j "$jobs" "$@"
