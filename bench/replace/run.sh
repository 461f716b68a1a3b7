#!/usr/bin/env bash
# parvane-cli replace beside grep, ripgrep and sed, as a user runs them: each job is the whole
# command with its per-file output (thrown away), timed against its peer in turns (A B A B ...),
# on a generated tree of about 20,000 files (300 MB) in a temporary folder removed afterwards.
# Then the peak memory of a find and of a replace on that tree with a 2 GB file added (a real
# file of text, not a sparse one).
#
#   bench/replace/run.sh [BUILD_DIR]     (default: build; RUNS=9 turns a job)
#
# Sourced (. bench/replace/run.sh), it only defines replace_bench_rows BUILD_DIR WORK_DIR, which
# prints the table rows "| job | peer | ours | peer | ratio |" (whole-process medians in seconds;
# the ratio is the median of ours/peer over the turns) and the memory lines.
# Needs the targets parvane-cli and parvane_bench_replace built, and the tools of
# scripts/setup.sh --bench.

replace_bench_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Seconds of wall time of one command run in a subshell.
replace_bench_time() {
  local start=$EPOCHREALTIME
  (eval "$1") >/dev/null 2>&1
  local end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}

replace_bench_median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# One row: JOB PEER_NAME OURS_CMD PEER_CMD [PREPARE_CMD, run untimed before each command].
replace_bench_row() {
  local job=$1 peer=$2 ours=$3 theirs=$4 prepare=${5:-true}
  local runs=${RUNS:-9} a b ours_times='' peer_times='' ratios=''
  eval "$prepare"; replace_bench_time "$ours" >/dev/null  # warm-up, not counted
  eval "$prepare"; replace_bench_time "$theirs" >/dev/null
  for _ in $(seq "$runs"); do
    eval "$prepare"; a=$(replace_bench_time "$ours")
    eval "$prepare"; b=$(replace_bench_time "$theirs")
    ours_times+="$a"$'\n'; peer_times+="$b"$'\n'
    ratios+=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.4f", a / b }')$'\n'
  done
  printf '| %s | `%s` | %.3f | %.3f | %.2f |\n' "$job" "${peer//|/\\|}" \
    "$(printf '%s' "$ours_times" | replace_bench_median)" \
    "$(printf '%s' "$peer_times" | replace_bench_median)" \
    "$(printf '%s' "$ratios" | replace_bench_median)"
}

replace_bench_rows() {
  local build=$1 work=$2
  local cli=$build/app/parvane-cli make=$build/bench/replace/parvane_bench_replace
  local corpus=$work/corpus copy_a=$work/ours copy_b=$work/peer
  local phrase=quillfeather new=inkwell pin='taskset -c 0'
  local fresh="rsync -a --delete $corpus/ $copy_a/ && rsync -a --delete $corpus/ $copy_b/ && sync"

  "$make" corpus "$corpus" >&2
  find "$corpus" -type f -exec cat {} + >/dev/null # into the page cache

  echo "| job | peer | ours | peer | ratio |"
  echo "|---|---|---|---|---|"
  replace_bench_row "count a phrase (Find only), one core" \
    "rg -j1 -i -F -c --no-ignore -g '*.txt'" \
    "$pin $cli replace $corpus --ext txt --find $phrase --threads 1" \
    "$pin rg -j1 -i -F -c --no-ignore -g '*.txt' $phrase $corpus"
  replace_bench_row "count a phrase, one core" \
    "grep -r -i -F -o --include='*.txt' | wc -l" \
    "$pin $cli replace $corpus --ext txt --find $phrase --threads 1" \
    "$pin sh -c \"grep -r -i -F -o --include='*.txt' $phrase $corpus | wc -l\""
  replace_bench_row "count a phrase, every core" \
    "rg -i -F -c --no-ignore -g '*.txt'" \
    "$cli replace $corpus --ext txt --find $phrase" \
    "rg -i -F -c --no-ignore -g '*.txt' $phrase $corpus"
  # One core for the work; the flushes of the rewritten files still overlap, as a flush is
  # disk time. Both trees are made fresh (and flushed) before every command.
  replace_bench_row "replace in the $(grep -r -l -i -F --include='*.txt' "$phrase" "$corpus" | wc -l) files holding it, one core" \
    "sed -i on those files, then sync of each" \
    "$pin $cli replace $copy_a --ext txt --find $phrase --replace $new" \
    "$pin $replace_bench_here/sed-replace.sh $copy_b $phrase $new" "$fresh"
  replace_bench_row "the same, --threads 1 (flushes one after another)" \
    "sed -i on those files, then sync of each" \
    "$pin $cli replace $copy_a --ext txt --find $phrase --replace $new --threads 1" \
    "$pin $replace_bench_here/sed-replace.sh $copy_b $phrase $new" "$fresh"

  # Peak memory with a 2 GB file of text among the others.
  rsync -a --delete "$corpus/" "$copy_a/"
  local huge=$copy_a/huge.txt
  : >"$huge"
  while [ "$(stat -c %s "$huge")" -lt 2147483648 ]; do
    find "$corpus" -name '*.txt' -print0 | sort -z | xargs -0 cat >>"$huge"
  done
  truncate -s 2147483648 "$huge"
  echo
  echo "Peak memory (maximum resident set), the tree with a 2 GB file of text ($(du -sh "$copy_a" | cut -f1)):"
  local measured=$work/time.txt
  replace_bench_peak() {
    local what=$1
    shift
    /usr/bin/time -o "$measured" -f "%M %e" "$cli" replace "$copy_a" --ext txt "$@" >/dev/null || true
    awk -v w="$what" '{ printf "  %-36s %6.1f MiB peak, %.2f s\n", w ":", $1 / 1024, $2 }' "$measured"
  }
  replace_bench_peak "find, every core" --find "$phrase"
  replace_bench_peak "find, one thread" --find "$phrase" --threads 1
  replace_bench_peak "find a phrase beyond ASCII, every core" --find "über"
  replace_bench_peak "replace, every core" --find "$phrase" --replace "$new"
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  set -euo pipefail
  root=$(cd "$replace_bench_here/../.." && pwd)
  build=${1:-$root/build}
  for target in "$build/app/parvane-cli" "$build/bench/replace/parvane_bench_replace"; do
    [ -x "$target" ] || { echo "run.sh: build $target first (scripts/build.sh)" >&2; exit 2; }
  done
  for tool in grep rg sed rsync taskset /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (scripts/setup.sh --bench)" >&2; exit 2; }
  done
  work=$(mktemp -d "${TMPDIR:-/tmp}/parvane-bench-replace.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  replace_bench_rows "$build" "$work"
fi
