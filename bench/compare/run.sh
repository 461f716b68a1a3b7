#!/usr/bin/env bash
# The comparison engine's own figures over two generated trees: time, rows, peak memory and what
# a row takes, with one thread and with one a core; then the time of the plan of a repair. Whole-process figures of parvane-cli beside
# rsync and find are in bench/engines/run.sh.
#
#   bench/compare/run.sh [DATA_FOLDER] [FILES]
#
# DATA_FOLDER (default /tmp/parvane-bench-compare) gets src/ and tgt/ with FILES files each
# (default 100000) unless they are there already. Needs a build with the bench targets
# (BUILD_DIR, default build/).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="${BUILD_DIR:-$repo/build}"
data="${1:-/tmp/parvane-bench-compare}"
files="${2:-100000}"
bench="$build/bench/compare/parvane_bench_compare"
make_trees="$build/bench/compare/parvane_bench_make_trees"

[ -x "$bench" ] && [ -x "$make_trees" ] || {
  echo "run.sh: build the targets first: cmake --build $build --target parvane_bench_compare parvane_bench_make_trees" >&2
  exit 1
}

src="$data/src"
tgt="$data/tgt"
if [ ! -d "$src" ] || [ ! -d "$tgt" ]; then
  "$make_trees" "$data" "$files"
fi

"$bench" "$src" "$tgt" --quiet # warms the cache
echo "== one thread"
"$bench" "$src" "$tgt" --threads 1
echo
echo "== one thread a core"
"$bench" "$src" "$tgt"
echo
echo "== the plan of Fix Target for every file of the source, against an empty folder"
empty="$data/empty"
mkdir -p "$empty"
"$bench" "$src" "$empty" --plan target --flags 1111100
