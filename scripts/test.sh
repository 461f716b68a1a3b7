#!/usr/bin/env bash
# Sets up the machine, builds Parvane with its tests (a warning fails the build) and runs every
# test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
PARVANE_WERROR=1 bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "${PARVANE_BUILD_DIR:-build}" --output-on-failure -j "$(nproc)"
