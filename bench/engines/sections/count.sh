# Counting a phrase (Find only) as parvane-cli runs it, over the find and replace corpus
# (parvane_bench_replace corpus: 20,000 files, about 16,000 of them *.txt), on one core
# (pinned with taskset, and --threads 1) beside the floor of any count: a C program that only
# opens the *.txt files and reads each whole into one buffer, nothing searched
# (bench/replace/read_all.c).
sections+=(count)
goal_sections+=(count)

bench_count() {
  local make="$build/bench/replace/parvane_bench_replace"
  local read_all="$build/bench/replace/parvane_bench_read_all"
  for tool in "$make" "$read_all"; do
    command -v "$tool" >/dev/null || { echo "count: $tool is missing" >&2; return 1; }
  done
  local data="$DATA/count"
  local corpus="$data/corpus"
  if [ ! -d "$corpus" ]; then
    rm -rf "$data"
    "$make" corpus "$corpus" >/dev/null
  fi
  find "$corpus" -type f -exec cat {} + >/dev/null # into the page cache
  local count_one=(taskset -c "$CORE" "$CLI" replace "$corpus" --ext txt --find quillfeather --threads 1)
  local read_one=(taskset -c "$CORE" "$read_all" "$corpus" txt)
  GOAL="<= 1.0x" bench_row "count a phrase (Find only), one core" \
    "C read-all of the *.txt files" count_one read_one
  if [ "$KEEP" != 1 ]; then
    rm -rf "$data"
  fi
}
