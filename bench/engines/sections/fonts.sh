# The font sample window as a user meets it: 3,000 faces of as many families (bench/fonts/run.sh
# with DISTINCT=1 makes them, with a fontconfig of their own), the window offscreen
# (bench/fonts/fonts_window_bench.cpp). Each run times the press of Sample with every face
# checked until every row in view is drawn, and the longest the window could not repaint from
# then on: the page drawn, a jump to its end, paged through to the end, laid out again wider,
# and again at another size. No peer; the goal is the page in view within 2 s (the median) and
# no stall over 50 ms (in any run).
sections+=(fonts)
goal_sections+=(fonts)

bench_fonts() {
  local window="$build/bench/fonts/parvane_bench_fonts_window"
  [ -x "$window" ] || { echo "fonts: $window is missing" >&2; return 1; }
  local out
  out=$(mktemp)
  # One set-up (3,000 fonts and their cache), then the warm-up run and RUNS timed runs.
  # shellcheck disable=SC2016
  DISTINCT=1 FACES=3000 "$repo/bench/fonts/run.sh" "$build" bash -c \
    'for ((i = 0; i <= $1; i++)); do echo "run $i"; /usr/bin/time -f "peak %M" "$2" --sample 2>&1; done' \
    _ "$RUNS" "$window" >"$out"
  # Per timed run: the faces in view, the longest stall from the press on, the peak (KiB).
  local runs
  runs=$(awk '
    /^run / { n = $2; on = 0; stall[n] = 0 }
    n > 0 && /^page of every face/ { on = 1; for (i = 1; i <= NF; i++) if ($i == "drawn") view[n] = $(i + 1) }
    n > 0 && on && /longest stall/ { for (i = 1; i <= NF; i++) if ($i == "stall" && $(i + 1) + 0 > stall[n]) stall[n] = $(i + 1) + 0 }
    n > 0 && /^peak / { peak[n] = $2 }
    END { for (r = 1; r <= n; r++) print view[r], stall[r], peak[r] }' "$out")
  rm -f "$out"
  local views=() stalls=() peaks=() v st p
  while read -r v st p; do
    [ -n "$v" ] || continue
    views+=("$v") stalls+=("$st") peaks+=("$p")
  done <<<"$runs"
  if [ "${#views[@]}" -eq 0 ]; then
    echo "fonts: the window benchmark printed no page" >&2
    return 1
  fi
  local job="font window, $(with_commas 3000) distinct families, all samples"
  local view_verdict stall_verdict measured
  view_verdict=$(goal_verdict "$(median "${views[@]}")" "<= 2000 ms")
  stall_verdict=$(goal_verdict "$(largest "${stalls[@]}")" "<= 50 ms")
  measured="in view $(spread '%.0f ms' "${views[@]}"), longest stall $(spread '%.0f ms' "${stalls[@]}")"
  view_verdict=${view_verdict/<= 2000 ms/page in view within 2 s}
  stall_verdict=${stall_verdict/<= 50 ms/no stall over 50 ms}
  printf '| %s | — | %s | — | — | %.1f MiB | — | %s; %s |\n' "$job" "$measured" \
    "$(awk -v k="$(largest "${peaks[@]}")" 'BEGIN { print k / 1024 }')" \
    "$view_verdict" "$stall_verdict"
  goal_row "$job" — "whole page in view within 2 s, no stall over 50 ms" "$measured" \
    "$([[ "$view_verdict$stall_verdict" == *NOT* ]] && echo "NOT met" || echo met)"
}
