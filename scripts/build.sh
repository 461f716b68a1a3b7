#!/usr/bin/env bash
# Configures and builds Parvane into build/ (or $PARVANE_BUILD_DIR). PARVANE_WERROR=1 makes any
# compiler warning fail the build (the test command sets it). Arguments go to the build step
# (e.g. --target parvane).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${PARVANE_BUILD_DIR:-build}"
configure=(-S . -B "$build" -DPARVANE_WERROR="$([ "${PARVANE_WERROR:-0}" = 1 ] && echo ON || echo OFF)")
if [ ! -f "$build/CMakeCache.txt" ]; then
  command -v ninja >/dev/null 2>&1 && configure+=(-G Ninja)
  configure+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
fi
cmake "${configure[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" "$@"
