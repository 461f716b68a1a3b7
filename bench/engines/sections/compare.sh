# parvane-cli compare over two generated trees (bench/compare/make_trees: about 2% of the files
# differ): on one core (pinned with taskset, where the comparison takes one thread) beside the
# floor of any comparison, a C walk that reads each folder with getdents64 and does one fstatat an entry
# (bench/compare/stat_walk.c), and beside find's one stat an entry; on every core (its default of
# one thread a core) beside rsync's dry run.
sections+=(compare)
goal_sections+=(compare)

bench_compare() {
  local make_trees="$build/bench/compare/parvane_bench_make_trees"
  local stat_walk="$build/bench/compare/parvane_bench_stat_walk"
  for tool in rsync find "$make_trees" "$stat_walk"; do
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
    local ours_one=(taskset -c "$CORE" "${ours[@]}")
    local walk_one=(taskset -c "$CORE" "$stat_walk" "$data/src" "$data/tgt")
    local find_one=(taskset -c "$CORE" find "$data/src" "$data/tgt" -printf '%s %T@\n')
    local rsync=(rsync -rn --itemize-changes --delete "$data/src/" "$data/tgt/")
    local walk_goal=""
    [ "$files" = 100000 ] && walk_goal="<= 1.15x"
    GOAL=$walk_goal bench_row "compare, one core, $trees" "C stat walk" ours_one walk_one
    bench_row "compare, one core, $trees" find ours_one find_one
    GOAL="<= 0.10x" bench_row "compare, every core, $trees" rsync ours rsync
    if [ "$KEEP" != 1 ]; then
      rm -rf "$data"
    fi
  done
}
