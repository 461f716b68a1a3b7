#!/usr/bin/env bash
# The directory display's rows of bench/engines/run.sh: parvane-cli dirdisplay in each format
# beside the tree command that makes the same kind of output, on one core and (XML) on every
# core, over one generated tree, the two commands taking turns (A B A B ...); medians and peaks.
#
#   bench/dirdisplay/run.sh [DATA_FOLDER] [FILES]
#
# DATA_FOLDER (default /tmp/parvane-bench-dirdisplay) keeps the generated tree of FILES files
# (default 100000) for the next run. RUNS (default 7) sets the number of turns. Needs tree,
# taskset and GNU time (scripts/setup.sh --bench) and a build (BUILD_DIR, default build/).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec "$here/../engines/run.sh" --only dirdisplay --data "${1:-/tmp/parvane-bench-dirdisplay}" \
  --files "${2:-100000}" --runs "${RUNS:-7}" --keep
