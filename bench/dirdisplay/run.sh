#!/usr/bin/env bash
# Times parvane-cli dirdisplay in each format beside tree -X -s -D over one generated tree, on
# one core with a warm cache, the two commands taking turns (A B A B ...), and prints the median
# wall times, their ratio and the peak memory of each.
#
#   bench/dirdisplay/run.sh [DATA_FOLDER] [FILES]
#
# DATA_FOLDER (default /tmp/parvane-bench-dirdisplay) gets src/ with FILES files (default
# 100000) in FILES/20 folders unless it is there already. The display shows Name, Size and
# DateLastModified of files, Path and DateLastModified of folders. Needs tree, taskset and GNU
# time (scripts/setup.sh --bench) and a build with parvane-cli and the bench targets (BUILD_DIR,
# default build/). RUNS (default 7) sets the number of turns.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="${BUILD_DIR:-$repo/build}"
data="${1:-/tmp/parvane-bench-dirdisplay}"
files="${2:-100000}"
runs="${RUNS:-7}"
cli="$build/app/parvane-cli"
make_trees="$build/bench/compare/parvane_bench_make_trees"

for tool in tree taskset /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (scripts/setup.sh --bench)" >&2; exit 1; }
done
[ -x "$cli" ] && [ -x "$make_trees" ] || {
  echo "run.sh: build first: cmake --build $build --target parvane-cli parvane_bench_make_trees" >&2
  exit 1
}

tree_dir="$data/src"
[ -d "$tree_dir" ] || "$make_trees" "$data" "$files" >/dev/null
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
# The settings of whoever runs this must not change the figures.
export XDG_CONFIG_HOME="$out/config"

# One timed run: prints "seconds peak-KiB".
timed() {
  /usr/bin/time -f '%e %M' -o "$out/time" taskset -c 0 "$@" >/dev/null 2>"$out/stderr" || {
    echo "run.sh: failed: $*" >&2; cat "$out/stderr" >&2; exit 1; }
  cat "$out/time"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

peer=(tree -X -s -D "$tree_dir" -o "$out/tree.xml")
echo "tree: $tree_dir ($(find "$tree_dir" -type f | wc -l) files); $runs turns, one core"
printf '%-6s %12s %12s %8s %12s %12s\n' format "ours s" "tree s" ratio "ours MiB" "tree MiB"
for format in xml text html json; do
  ours=("$cli" dirdisplay "$tree_dir" --format "$format" --folder-props "Path;DateLastModified"
    --file-props "Name;Size;DateLastModified" --xml-type 1 -o "$out/display.$format")
  timed "${ours[@]}" >/dev/null # warm-up
  timed "${peer[@]}" >/dev/null
  : >"$out/a"
  : >"$out/b"
  for ((i = 0; i < runs; i++)); do
    timed "${ours[@]}" >>"$out/a"
    timed "${peer[@]}" >>"$out/b"
  done
  a=$(cut -d' ' -f1 "$out/a" | median)
  b=$(cut -d' ' -f1 "$out/b" | median)
  am=$(cut -d' ' -f2 "$out/a" | median)
  bm=$(cut -d' ' -f2 "$out/b" | median)
  awk -v f="$format" -v a="$a" -v b="$b" -v am="$am" -v bm="$bm" \
    'BEGIN { printf "%-6s %12.3f %12.3f %8.2f %12.1f %12.1f\n", f, a, b, a / b, am / 1024, bm / 1024 }'
done
