#!/usr/bin/env bash
# The image renamer window over FILES generated pictures (default 100000), RUNS times (default
# 5): each step's time and longest stall (the longest the window could not repaint), as medians
# of the runs, with the spread.
#
#   bench/rename_window/run.sh [FILES] [RUNS]
#
# Each run makes its own folder under TMPDIR (default /tmp) and removes it. BUILD_DIR (default
# build/) must hold parvane_bench_rename_window.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="${BUILD_DIR:-$repo/build}"
files="${1:-100000}"
runs="${2:-5}"
bench="$build/bench/rename_window/parvane_bench_rename_window"
[ -x "$bench" ] || { echo "run.sh: build parvane_bench_rename_window in $build first" >&2; exit 2; }

out="$(mktemp "${TMPDIR:-/tmp}/parvane-bench-rename-window.XXXXXX")"
trap 'rm -f "$out"' EXIT
for ((run = 1; run <= runs; run++)); do
  "$bench" --rename --files "$files" 2>/dev/null >>"$out"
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
