#!/usr/bin/env bash
# The comparison window against the engine alone over the same two generated trees, run in
# turn (engine, window, engine, window, ...) with a warm cache, then the grid scrolled through.
#
#   bench/compare_window/run.sh [DATA_FOLDER] [FILES]
#
# DATA_FOLDER (default /tmp/parvane-bench-compare) gets src/ and tgt/ with FILES files each
# (default 100000) unless they are there already. BUILD_DIR (default build/) must hold the
# targets parvane_bench_compare_window and parvane_bench_make_trees; RUNS sets the turns (3).
# Last, the grid sorted and filtered over a million generated rows, against Qt's sort proxy
# (target parvane_bench_grid_sort).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="${BUILD_DIR:-$repo/build}"
data="${1:-/tmp/parvane-bench-compare}"
files="${2:-100000}"
runs="${RUNS:-3}"
bench="$build/bench/compare_window/parvane_bench_compare_window"
make_trees="$build/bench/compare/parvane_bench_make_trees"

[ -x "$bench" ] && [ -x "$make_trees" ] || {
  echo "run.sh: build the targets first: cmake --build $build --target parvane_bench_compare_window parvane_bench_make_trees" >&2
  exit 1
}
if [ ! -d "$data/src" ] || [ ! -d "$data/tgt" ]; then
  "$make_trees" "$data" "$files"
fi

# Warm the cache once, so neither side pays for the first read of the trees.
"$bench" "$data/src" "$data/tgt" --engine >/dev/null

for ((i = 1; i <= runs; i++)); do
  "$bench" "$data/src" "$data/tgt" --engine
  "$bench" "$data/src" "$data/tgt" --no-scroll
done

echo "== the grid scrolled through, page by page with a paint each"
QT_QPA_PLATFORM=offscreen "$bench" "$data/src" "$data/tgt"

sort_bench="$build/bench/compare_window/parvane_bench_grid_sort"
if [ -x "$sort_bench" ]; then
  echo "== a million rows sorted and filtered: the grid's own order, then Qt's sort proxy"
  for ((i = 1; i <= runs; i++)); do
    QT_QPA_PLATFORM=offscreen "$sort_bench" 1000000
    QT_QPA_PLATFORM=offscreen "$sort_bench" 1000000 --proxy
  done
fi
