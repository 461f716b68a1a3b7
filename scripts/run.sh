#!/usr/bin/env bash
# Sets up the machine, builds Parvane and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh --target parvane parvane-cli
exec "${PARVANE_BUILD_DIR:-build}/app/parvane" "$@"
