#!/usr/bin/env bash
# Times the find and replace engine on one core against grep, ripgrep and sed on a generated
# tree of about 20,000 files (300 MB) in a temporary folder, which is removed afterwards.
#   bench/replace/run.sh [BUILD_DIR]        (default: build)
# Needs the target parvane_bench_replace built, and the tools of scripts/setup.sh --bench.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
bench=$build/bench/replace/parvane_bench_replace
[ -x "$bench" ] || { echo "run.sh: build the target parvane_bench_replace in $build first" >&2; exit 2; }
for tool in grep rg sed rsync hyperfine taskset /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (scripts/setup.sh --bench)" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/parvane-bench-replace.XXXXXX")
trap 'rm -rf "$work"' EXIT
corpus=$work/corpus
copy=$work/copy
phrase=quillfeather
new=inkwell
pin=(taskset -c 0)

"$bench" corpus "$corpus"
find "$corpus" -type f -exec cat {} + >/dev/null # into the page cache

echo
echo "== Counts (the engine counts overlapping matches; this phrase cannot overlap itself)"
echo "engine: $("${pin[@]}" "$bench" find "$corpus" "$phrase" 2>/dev/null)"
echo "grep -o: $("${pin[@]}" sh -c "grep -r -i -F -o --include='*.txt' $phrase '$corpus' | wc -l")"

echo
echo "== Find only, one core"
hyperfine --warmup 2 --runs 10 \
  -n engine "${pin[*]} $bench find $corpus $phrase" \
  -n "grep -o | wc -l" "${pin[*]} sh -c \"grep -r -i -F -o --include='*.txt' $phrase $corpus | wc -l\"" \
  -n "rg -c" "${pin[*]} rg -j1 -i -F -c --no-ignore -g '*.txt' $phrase $corpus"

echo
echo "== Find and replace, one core (a fresh copy of the tree before every run)"
# "sync alone" flushes the files that hold the phrase right after they were copied (their data
# still unwritten): the cost of making that much new content durable, file by file.
fresh="rsync -a --delete $corpus/ $copy/"
hyperfine --warmup 1 --runs 5 \
  --prepare "$fresh && sync" --prepare "$fresh && sync" --prepare "$fresh" \
  -n engine "${pin[*]} $bench replace $copy $phrase $new" \
  -n "sed -i + sync" "${pin[*]} $here/sed-replace.sh $copy $phrase $new" \
  -n "sync alone" "${pin[*]} $here/sed-replace.sh --flush-only $copy $phrase"

echo
echo "== Throughput and peak memory (largest file: $(find "$corpus" -name '*.txt' -printf '%s\n' | sort -n | tail -n 1) bytes)"
for mode in find replace; do
  rsync -a --delete "$corpus/" "$copy/" && sync
  args=("$phrase")
  [ "$mode" = replace ] && args+=("$new")
  /usr/bin/time -f "$mode: peak %M KB, %e s" "${pin[@]}" "$bench" "$mode" "$copy" "${args[@]}" >/dev/null
done
