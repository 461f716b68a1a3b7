# The timing the sections of bench/engines/run.sh share: a command of ours and a peer's run in
# turn (A B A B ...) after one warm-up run each, every run's wall time and peak resident memory
# taken from outside the process, and one table row of the medians with their spread (the
# lowest and highest run).
#
# Sections call bench_row with the names of two arrays holding the commands (names other than
# bench_row's own: job, peer, s, k, i, no_setup and ours_* / peer_*), e.g.
#   ours=("$CLI" compare "$src" "$tgt"); peer=(rsync -rn "$src/" "$tgt/")
#   bench_row "compare, every core, 100,000 files a tree" rsync ours peer
# A row with a goal for the ratio names it in GOAL, and the row says whether its median meets
# it:
#   GOAL="<= 0.10" bench_row "compare, every core, 100,000 files a tree" rsync ours peer
# Under --goals (GOALS_ONLY=1) a row without a goal is left out, unrun.

# run_once SECONDS_VAR KIB_VAR CMD...: one run, its output thrown away.
run_once() {
  local -n seconds_out=$1 kib_out=$2
  shift 2
  local memory
  memory=$(mktemp)
  local start=$EPOCHREALTIME
  /usr/bin/time -f %M -o "$memory" "$@" >/dev/null 2>&1 || true
  local end=$EPOCHREALTIME
  seconds_out=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')
  kib_out=$(tail -n 1 "$memory")
  rm -f "$memory"
}

median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

smallest() {
  printf '%s\n' "$@" | sort -g | head -n 1
}

largest() {
  printf '%s\n' "$@" | sort -g | tail -n 1
}

# bench_row JOB PEER OURS_ARRAY PEER_ARRAY [OURS_SETUP PEER_SETUP]: prints
# | job | peer | ours (median s, lowest-highest) | peer (the same) | ratio (median of the pairs'
# ratios, lowest-highest) | peaks | goal |
# The two setup arrays, when given, are commands run untimed before each run of their side (a
# run that leaves work behind it, as copies made, is made ready for the next).
bench_row() {
  [ "$GOALS_ONLY" = 0 ] || [ -n "${GOAL:-}" ] || return 0
  local job=$1 peer=$2
  local -n ours_cmd=$3 peer_cmd=$4
  local no_setup=(true)
  local -n ours_setup=${5:-no_setup} peer_setup=${6:-no_setup}
  local s k i
  local ours_s=() ours_k=() peer_s=() peer_k=() ratios=()
  for ((i = 0; i <= RUNS; i++)); do # the first of each side is the warm-up
    "${ours_setup[@]}"
    run_once s k "${ours_cmd[@]}"
    [ "$i" -gt 0 ] && ours_s+=("$s") ours_k+=("$k")
    "${peer_setup[@]}"
    run_once s k "${peer_cmd[@]}"
    [ "$i" -gt 0 ] || continue
    peer_s+=("$s") peer_k+=("$k")
    ratios+=("$(awk -v a="${ours_s[-1]}" -v b="$s" 'BEGIN { printf "%.4f", a / b }')")
  done
  local ratio ratio_spread verdict
  ratio=$(median "${ratios[@]}")
  ratio_spread=$(spread '%.2f' "${ratios[@]}")
  verdict=$(goal_verdict "$ratio" "${GOAL:-}")
  printf '| %s | %s | %s | %s | %s | %.1f MiB | %.1f MiB | %s |\n' "$job" "$peer" \
    "$(spread '%.3f s' "${ours_s[@]}")" "$(spread '%.3f s' "${peer_s[@]}")" "$ratio_spread" \
    "$(awk -v k="$(largest "${ours_k[@]}")" 'BEGIN { print k / 1024 }')" \
    "$(awk -v k="$(largest "${peer_k[@]}")" 'BEGIN { print k / 1024 }')" "$verdict"
  [ -z "${GOAL:-}" ] || goal_row "$job" "$peer" "$GOAL" "${ratio_spread/ (/x (}" "${verdict##*: }"
}

# goal_row JOB PEER GOAL MEASURED MET: keeps a row for the table of goals run.sh prints last.
goal_rows=()
goal_row() {
  goal_rows+=("$(printf '| %s | %s | %s | %s | %s |' "$@")")
}

# spread FORMAT VALUE...: "median (lowest-highest)", each in FORMAT (its unit after the number).
spread() {
  local format=$1
  shift
  local number=${format%% *} unit=""
  [ "$number" != "$format" ] && unit=" ${format#* }"
  printf "$number ($number-$number)%s" "$(median "$@")" "$(smallest "$@")" "$(largest "$@")" "$unit"
}

# goal_verdict VALUE GOAL: "" without a goal, else "GOAL: met" or "GOAL: NOT met" (GOAL is
# "<= N" or "< N", N perhaps followed by its unit: "<= 1.15x", "<= 2000 ms").
goal_verdict() {
  local value=$1 goal=$2
  [ -n "$goal" ] || return 0
  local met
  met=$(awk -v v="$value" -v g="$goal" 'BEGIN {
    split(g, part, " "); limit = part[2] + 0
    print ((part[1] == "<" ? v < limit : v <= limit) ? "met" : "NOT met") }')
  echo "$goal: $met"
}

# 1000000 -> 1,000,000
with_commas() {
  local n=$1 out=""
  while [ ${#n} -gt 3 ]; do
    out=",${n: -3}$out"
    n=${n:0:${#n}-3}
  done
  echo "$n$out"
}
