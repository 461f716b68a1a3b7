#!/usr/bin/env bash
# Sets up the machine, builds Parvane with its tests (a warning fails the build) and runs every
# test; then the same tests under the sanitizers (scripts/sanitize.sh): every test with
# AddressSanitizer and UndefinedBehaviorSanitizer, the engines and the background helper with
# ThreadSanitizer, each in a build folder of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
PARVANE_WERROR=1 bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "${PARVANE_BUILD_DIR:-build}" --output-on-failure -j "${PARVANE_JOBS:-$(nproc)}"
bash scripts/sanitize.sh address
bash scripts/sanitize.sh thread
