# parvane-cli compare --content over two trees of real data (bench/compare/make_content_trees:
# every pair of equal size, one pair in 100 different in one byte, the target's times an hour
# later): 10,000 pairs of 200 KB (2 GB a side), and as many pairs as --files' first count of
# 0 to 4 KB. On one core beside diff -rq (which reads every pair of equal size), and on every core
# beside diff -rq and rsync's dry run with checksums of both sides.
sections+=(compare_content)

bench_compare_content() {
  local make_trees="$build/bench/compare/parvane_bench_make_content_trees"
  for tool in rsync diff "$make_trees"; do
    command -v "$tool" >/dev/null || { echo "compare_content: $tool is missing" >&2; return 1; }
  done
  local first=${FILES%%,*}
  local set
  for set in "10000 204800" "$first 0"; do
    local pairs=${set% *} bytes=${set#* }
    local data="$DATA/compare-content-$pairs-$bytes"
    if [ ! -d "$data/src" ] || [ ! -d "$data/tgt" ]; then
      rm -rf "$data"
      "$make_trees" "$data" "$pairs" "$bytes" >/dev/null
    fi
    local trees
    if [ "$bytes" = 0 ]; then
      trees="$(with_commas "$pairs") pairs of 0-4 KB"
    else
      trees="$(with_commas "$pairs") pairs of $((bytes / 1024)) KB"
    fi
    local ours=("$CLI" compare "$data/src" "$data/tgt" --content)
    local ours_one=(taskset -c "$CORE" "${ours[@]}")
    local diff=(diff -rq "$data/src" "$data/tgt")
    local diff_one=(taskset -c "$CORE" "${diff[@]}")
    local rsync=(rsync -rnc --delete "$data/src/" "$data/tgt/")
    bench_row "compare --content, one core, $trees" "diff -rq" ours_one diff_one
    bench_row "compare --content, every core, $trees" "diff -rq" ours diff
    bench_row "compare --content, every core, $trees" "rsync -rnc" ours rsync
    if [ "$KEEP" != 1 ]; then
      rm -rf "$data"
    fi
  done
}
