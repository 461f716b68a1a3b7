# What the history costs a run that writes, as parvane-cli runs it: the replace of the find and
# replace section's corpus (bench/replace) with the history against --no-history, on one core
# and on every core; a Fix of 10,000 overwriting copies with and without; and the undo of the
# replace against the replace itself. Each side keeps its history in a folder of its own under
# the data folder (XDG_DATA_HOME), with no settings of the user's (XDG_CONFIG_HOME).
sections+=(history)

bench_history() {
  local make="$build/bench/replace/parvane_bench_replace"
  local flip="$repo/bench/replace/flip.sh" flip_fix="$repo/bench/history/flip-fix.sh"
  for tool in rsync "$make"; do
    command -v "$tool" >/dev/null || { echo "history: $tool is missing" >&2; return 1; }
  done
  local data="$DATA/history" phrase=quillfeather new=inkwell
  local corpus="$data/corpus" with="$data/with" without="$data/without"
  rm -rf "$data"
  mkdir -p "$data/config" "$data/kept-with" "$data/kept-without"
  "$make" corpus "$corpus" >/dev/null
  rsync -a "$corpus/" "$with/"
  rsync -a "$corpus/" "$without/"
  find "$corpus" -type f -exec cat {} + >/dev/null # into the page cache
  sync
  local env_with=(env XDG_CONFIG_HOME="$data/config" XDG_DATA_HOME="$data/kept-with")
  local env_without=(env XDG_CONFIG_HOME="$data/config" XDG_DATA_HOME="$data/kept-without")
  local holding
  holding=$(grep -r -l -i -F --include='*.txt' "$phrase" "$corpus" | wc -l)
  holding=$(with_commas "$holding")

  local replace_one=("${env_with[@]}" taskset -c "$CORE" "$flip" ours "$CLI" "$with" "$phrase" "$new")
  local plain_one=("${env_without[@]}" taskset -c "$CORE" "$flip" ours "$CLI" "$without" "$phrase" "$new"
    --no-history)
  bench_row "replace in the $holding files holding it, one core, with the history" \
    "the same, --no-history" replace_one plain_one
  local replace_all=("${env_with[@]}" "$flip" ours "$CLI" "$with" "$phrase" "$new")
  local plain_all=("${env_without[@]}" "$flip" ours "$CLI" "$without" "$phrase" "$new"
    --no-history)
  bench_row "replace in the $holding files holding it, every core, with the history" \
    "the same, --no-history" replace_all plain_all
  # A history at its space: each run drops the oldest, whose originals (kept by hard link, so
  # their blocks stayed in use) are freed only then. The space holds every listed file (the
  # room check counts them all) and about 15 runs' originals; it is filled first.
  mkdir -p "$data/config-full/Parvane" "$data/kept-full"
  printf '[History]\nSpaceMB=400\n' >"$data/config-full/Parvane/Parvane.ini"
  local replace_full=(env XDG_CONFIG_HOME="$data/config-full" XDG_DATA_HOME="$data/kept-full"
    "$flip" ours "$CLI" "$with" "$phrase" "$new")
  for ((i = 0; i < 16; i++)); do "${replace_full[@]}" >/dev/null 2>&1; done
  bench_row "the same with the history at its space (each run drops the oldest)" \
    "the same, --no-history" replace_full plain_all

  # The undo of a replace against the replace: the two take turns on one tree, each undo
  # putting back what the replace before it changed. The tree is first put back as the corpus
  # (a flip may have left it replaced), with a history of its own.
  rsync -a --delete "$corpus/" "$with/"
  rm -rf "$with.flipped" "$data/kept-with"
  mkdir -p "$data/kept-with"
  local undo=("${env_with[@]}" "$CLI" undo)
  local replace=("${env_with[@]}" "$CLI" replace "$with" --ext txt --find "$phrase" --replace "$new")
  bench_row "undo of the replace in the $holding files" "that replace" \
    undo replace
  rm -rf "$corpus" "$with" "$without" "$with.flipped" "$without.flipped"

  # Fix: every file of the target overwritten by the source's copy, from one of two sources in
  # turn.
  local files=10000
  "$repo/bench/history/make-fix-trees.sh" "$data/fix" "$files"
  find "$data/fix" -type f -exec cat {} + >/dev/null
  sync
  local fix_with=("${env_with[@]}" "$flip_fix" "$CLI" "$data/fix/one" "$data/fix/two"
    "$data/fix/ours")
  local fix_without=("${env_without[@]}" "$flip_fix" "$CLI" "$data/fix/one" "$data/fix/two"
    "$data/fix/peer" --no-history)
  bench_row "compare --fix target, $(with_commas $files) overwriting copies, with the history" \
    "the same, --no-history" fix_with fix_without
  # At its space (60 MB: one run's 40 MB of originals and not two), each run drops the last.
  mkdir -p "$data/config-fix/Parvane" "$data/kept-fix"
  printf '[History]\nSpaceMB=60\n' >"$data/config-fix/Parvane/Parvane.ini"
  local fix_full=(env XDG_CONFIG_HOME="$data/config-fix" XDG_DATA_HOME="$data/kept-fix"
    "$flip_fix" "$CLI" "$data/fix/one" "$data/fix/two" "$data/fix/ours")
  bench_row "the same with the history at its space (each run drops the last)" \
    "the same, --no-history" fix_full fix_without
  if [ "$KEEP" != 1 ]; then
    rm -rf "$data"
  fi
}
