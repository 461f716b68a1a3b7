#!/usr/bin/env bash
# The History window over ENTRIES recorded runs (default 10000), RUNS times (default 5): each
# step's time and longest stall (the longest the window could not repaint), as medians of the
# runs, with the spread. The goal: the runs listed and shown in under 0.2 s.
#
#   bench/history_window/run.sh [ENTRIES] [RUNS]
#
# Each run keeps its history in a folder of its own under TMPDIR (default /tmp). BUILD_DIR
# (default build/) must hold parvane_bench_history_window.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="${BUILD_DIR:-$repo/build}"
entries="${1:-10000}"
runs="${2:-5}"
bench="$build/bench/history_window/parvane_bench_history_window"
[ -x "$bench" ] || { echo "run.sh: build parvane_bench_history_window in $build first" >&2; exit 2; }

out="$(mktemp "${TMPDIR:-/tmp}/parvane-bench-history-window.XXXXXX")"
trap 'rm -f "$out"' EXIT
for ((run = 1; run <= runs; run++)); do
  "$bench" --entries "$entries" 2>/dev/null >>"$out"
done

python3 - "$out" "$runs" <<'PY'
import re, statistics, sys
steps = {}
for line in open(sys.argv[1]):
    m = re.match(r"(.+?)\s+([\d.]+) ms, longest stall\s+([\d.]+) ms", line)
    if m:
        steps.setdefault(m.group(1), []).append((float(m.group(2)), float(m.group(3))))
print(f"medians of {sys.argv[2]} runs (min to max)")
for step, rows in steps.items():
    took = [r[0] for r in rows]
    stall = [r[1] for r in rows]
    print(f"{step:44} {statistics.median(took):8.1f} ms ({min(took):.1f} to {max(took):.1f}), "
          f"longest stall {statistics.median(stall):6.1f} ms ({min(stall):.1f} to {max(stall):.1f})")
PY
