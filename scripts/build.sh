#!/usr/bin/env bash
# Configures and builds Parvane into build/ (or $PARVANE_BUILD_DIR). PARVANE_WERROR=1 makes any
# compiler warning fail the build (the test command sets it); PARVANE_JOBS sets how many
# compilers run at once (default: the number of cores). Arguments go to the build step (e.g.
# --target parvane).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${PARVANE_BUILD_DIR:-build}"
configure=(-S . -B "$build")
# Given, the setting is the tree's from now on; not given, the tree keeps the one it has, so that
# starting the program after the test command does not build everything again without -Werror.
if [ -n "${PARVANE_WERROR+set}" ]; then
  configure+=(-DPARVANE_WERROR="$([ "$PARVANE_WERROR" = 1 ] && echo ON || echo OFF)")
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  command -v ninja >/dev/null 2>&1 && configure+=(-G Ninja)
  # Line tables (-g1) are what a backtrace needs, and build a quarter faster than full debug
  # information; a tree configured by hand keeps its own flags.
  configure+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
fi
cmake "${configure[@]}" >/dev/null
cmake --build "$build" -j "${PARVANE_JOBS:-$(nproc)}" "$@"
