# parvane-cli compare over two generated trees (bench/compare/make_trees: about 2% of the files
# differ), beside rsync's dry run and find's one stat an entry: on one core (taskset -c 0, where
# the comparison takes one thread) and on every core (its default of one thread a core).
sections+=(compare)

bench_compare() {
  local make_trees="$build/bench/compare/parvane_bench_make_trees"
  for tool in rsync find "$make_trees"; do
    command -v "$tool" >/dev/null || { echo "compare: $tool is missing" >&2; return 1; }
  done
  local files
  for files in ${FILES//,/ }; do
    local data="$DATA/compare-$files"
    if [ ! -d "$data/src" ] || [ ! -d "$data/tgt" ]; then
      rm -rf "$data"
      "$make_trees" "$data" "$files" >/dev/null
    fi
    local trees
    trees="$(with_commas "$files") files a tree"
    local ours=("$CLI" compare "$data/src" "$data/tgt")
    local ours_one=(taskset -c 0 "${ours[@]}")
    local rsync=(rsync -rn --itemize-changes --delete "$data/src/" "$data/tgt/")
    local rsync_one=(taskset -c 0 "${rsync[@]}")
    local find_one=(taskset -c 0 find "$data/src" "$data/tgt" -printf '%s %T@\n')
    bench_row "compare, one core, $trees" rsync ours_one rsync_one
    bench_row "compare, one core, $trees" find ours_one find_one
    bench_row "compare, every core, $trees" rsync ours rsync
    if [ "$KEEP" != 1 ]; then
      rm -rf "$data"
    fi
  done
}
