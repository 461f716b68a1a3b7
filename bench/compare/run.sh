#!/usr/bin/env bash
# Times the comparison engine beside rsync and find over two generated trees, on one core.
#
#   bench/compare/run.sh [DATA_FOLDER] [FILES]
#
# DATA_FOLDER (default /tmp/parvane-bench-compare) gets src/ and tgt/ with FILES files each
# (default 100000) unless they are there already. Needs hyperfine, rsync and GNU time
# (scripts/setup.sh --bench) and a build with the bench targets (BUILD_DIR, default build/).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="${BUILD_DIR:-$repo/build}"
data="${1:-/tmp/parvane-bench-compare}"
files="${2:-100000}"
bench="$build/bench/compare/parvane_bench_compare"
make_trees="$build/bench/compare/parvane_bench_make_trees"

for tool in hyperfine rsync taskset /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (scripts/setup.sh --bench)" >&2; exit 1; }
done
[ -x "$bench" ] && [ -x "$make_trees" ] || {
  echo "run.sh: build the targets first: cmake --build $build --target parvane_bench_compare parvane_bench_make_trees" >&2
  exit 1
}

src="$data/src"
tgt="$data/tgt"
if [ ! -d "$src" ] || [ ! -d "$tgt" ]; then
  "$make_trees" "$data" "$files"
fi

engine="$bench $src $tgt --quiet"
rsync_cmd="rsync -rn --itemize-changes --delete $src/ $tgt/ >/dev/null"
find_cmd="find $src $tgt -printf '%s %T@\n' >/dev/null"

echo "== the engine's own figures"
taskset -c 0 "$bench" "$src" "$tgt"

echo
echo "== time on one core (warm cache)"
hyperfine --warmup 2 --runs "${RUNS:-10}" \
  -n engine "taskset -c 0 $engine" \
  -n rsync "taskset -c 0 sh -c \"$rsync_cmd\"" \
  -n find "taskset -c 0 sh -c \"$find_cmd\""

echo
echo "== peak memory (maximum resident set)"
for name in engine rsync find; do
  case "$name" in
    engine) cmd="$engine" ;;
    rsync) cmd="$rsync_cmd" ;;
    find) cmd="$find_cmd" ;;
  esac
  kib=$( { /usr/bin/time -f '%M' taskset -c 0 sh -c "$cmd" >/dev/null; } 2>&1 | tail -1)
  awk -v n="$name" -v k="$kib" 'BEGIN { printf "%-7s %8.1f MiB\n", n, k / 1024 }'
done
