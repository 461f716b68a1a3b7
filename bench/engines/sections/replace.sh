# parvane-cli replace over a generated tree of about 20,000 files (300 MB; parvane_bench_replace
# corpus), beside ripgrep's and grep's counts and sed's replacing: counting on one core
# (pinned with taskset, and --threads 1, as rg -j1) and on every core, replacing on one core (where
# the flushes of the rewritten files still overlap: a flush is disk time), and the same tree with a
# 2 GB file of text added, whose peak memory is the point; regular expressions (--regex) beside
# ripgrep's and grep -P's counts and sed -E's replacing.
sections+=(replace)
goal_sections+=(replace)

bench_replace() {
  local make="$build/bench/replace/parvane_bench_replace" flip="$repo/bench/replace/flip.sh"
  for tool in rg grep sed rsync "$make"; do
    command -v "$tool" >/dev/null || { echo "replace: $tool is missing" >&2; return 1; }
  done
  local data="$DATA/replace" phrase=quillfeather new=inkwell
  local corpus="$data/corpus" ours_tree="$data/ours" peer_tree="$data/peer"
  if [ ! -d "$corpus" ]; then
    rm -rf "$data"
    "$make" corpus "$corpus" >/dev/null
  fi
  find "$corpus" -type f -exec cat {} + >/dev/null # into the page cache

  local count_one=(taskset -c "$CORE" "$CLI" replace "$corpus" --ext txt --find "$phrase" --threads 1)
  local rg_one=(taskset -c "$CORE" rg -j1 -i -F -c --no-ignore -g '*.txt' "$phrase" "$corpus")
  local grep_one=(taskset -c "$CORE" sh -c "grep -r -i -F -o --include='*.txt' $phrase '$corpus' | wc -l")
  local count=("$CLI" replace "$corpus" --ext txt --find "$phrase")
  local rg_all=(rg -i -F -c --no-ignore -g '*.txt' "$phrase" "$corpus")
  bench_row "count a phrase (Find only), one core" "rg -j1 -i -F -c --no-ignore -g '*.txt'" \
    count_one rg_one
  bench_row "count a phrase, one core" "grep -r -i -F -o --include='*.txt' \\| wc -l" \
    count_one grep_one
  bench_row "count a phrase, every core" "rg -i -F -c --no-ignore -g '*.txt'" count rg_all

  # Patterns: a regular expression counted on one core and on every core, and a replace with a
  # group in it.
  local colour='colou?r' ing='\b\w+ing\b'
  local colour_one=(taskset -c "$CORE" "$CLI" replace "$corpus" --ext txt --find "$colour" --regex --threads 1)
  local rg_colour_one=(taskset -c "$CORE" rg -j1 -i -c --no-ignore -g '*.txt' "$colour" "$corpus")
  local ing_one=(taskset -c "$CORE" "$CLI" replace "$corpus" --ext txt --find "$ing" --regex --threads 1)
  local rg_ing_one=(taskset -c "$CORE" rg -j1 -i -c --no-ignore -g '*.txt' "$ing" "$corpus")
  local grep_ing_one=(taskset -c "$CORE" sh -c "grep -r -P -i -o --include='*.txt' '$ing' '$corpus' | wc -l")
  local colour_all=("$CLI" replace "$corpus" --ext txt --find "$colour" --regex)
  local rg_colour_all=(rg -i -c --no-ignore -g '*.txt' "$colour" "$corpus")
  local preview=("$CLI" replace "$corpus" --ext txt --find "$phrase" --replace "$new" --dry-run)
  bench_row "count $colour (--regex), one core" "rg -j1 -i -c" colour_one rg_colour_one
  bench_row "count $ing (--regex), one core" "rg -j1 -i -c" ing_one rg_ing_one
  bench_row "count $ing (--regex), one core" "grep -r -P -i -o \| wc -l" ing_one grep_ing_one
  bench_row "count $colour (--regex), every core" "rg -i -c" colour_all rg_colour_all
  bench_row "preview of the replace (--dry-run), every core" "the Find only of it" preview count

  rsync -a --delete "$corpus/" "$ours_tree/"
  rsync -a --delete "$corpus/" "$peer_tree/"
  rm -f "$ours_tree".flipped* "$peer_tree".flipped*
  sync
  local holding
  holding=$(grep -r -l -i -F --include='*.txt' "$phrase" "$corpus" | wc -l)
  local replace_one=(taskset -c "$CORE" "$flip" ours "$CLI" "$ours_tree" "$phrase" "$new")
  local sed_one=(taskset -c "$CORE" "$flip" sed "$peer_tree" "$phrase" "$new")
  GOAL="<= 1.0x" bench_row "replace in the $(with_commas "$holding") files holding it, one core" \
    "sed -i on those files, then sync of each" replace_one sed_one
  local replace_all=("$flip" ours "$CLI" "$ours_tree" "$phrase" "$new")
  local sed_all=("$flip" sed "$peer_tree" "$phrase" "$new")
  GOAL="<= 0.5x" bench_row "replace in the $(with_commas "$holding") files holding it, every core" \
    "sed -i on those files, then sync of each" replace_all sed_all
  local mail_one=(taskset -c "$CORE" "$flip" ours-mail "$CLI" "$ours_tree" com org --threads 1)
  local sed_mail_one=(taskset -c "$CORE" "$flip" sed-mail "$peer_tree" com org)
  bench_row "replace (\\w+)@example\\.com by \$1@example.org (--regex), one core" \
    "sed -E -i on those files, then sync of each" mail_one sed_mail_one

  # The same trees with a 2 GB file of text among the others (no row with a goal).
  if [ "$GOALS_ONLY" = 1 ]; then
    [ "$KEEP" = 1 ] || rm -rf "$data" "$ours_tree".flipped* "$peer_tree".flipped*
    return 0
  fi
  local huge
  for huge in "$ours_tree/huge.txt" "$peer_tree/huge.txt"; do
    : >"$huge"
    while [ "$(stat -c %s "$huge")" -lt 2147483648 ]; do
      find "$corpus" -name '*.txt' -print0 | sort -z | xargs -0 cat >>"$huge"
    done
    truncate -s 2147483648 "$huge"
  done
  sync
  local count_big=("$CLI" replace "$ours_tree" --ext txt --find "$phrase")
  local rg_big=(rg -i -F -c --no-ignore -g '*.txt' "$phrase" "$ours_tree")
  bench_row "count a phrase, every core, with a 2 GB file" "rg -i -F -c --no-ignore -g '*.txt'" \
    count_big rg_big
  local colour_big=("$CLI" replace "$ours_tree" --ext txt --find "$colour" --regex)
  local rg_colour_big=(rg -i -c --no-ignore -g '*.txt' "$colour" "$ours_tree")
  bench_row "count $colour (--regex), every core, with a 2 GB file" "rg -i -c" colour_big \
    rg_colour_big
  local replace_big=("$flip" ours "$CLI" "$ours_tree" "$phrase" "$new")
  local sed_big=("$flip" sed "$peer_tree" "$phrase" "$new")
  bench_row "replace, every core, with a 2 GB file" "sed -i on those files, then sync of each" \
    replace_big sed_big
  if [ "$KEEP" != 1 ]; then
    rm -rf "$data" "$ours_tree".flipped* "$peer_tree".flipped*
  fi
}
