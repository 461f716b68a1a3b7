#!/usr/bin/env bash
# The engines beside programs that do one of their jobs, as a user runs them: parvane-cli with
# its output to /dev/null against the peer, run in turn (A B A B ...) on warm caches, printed as
# one table of whole-process medians (with the lowest and highest run) and each side's peak
# memory; a row with a goal says whether it is met, and the rows with a goal are printed again
# at the end as a table of their own (job, peer, goal, measured, met).
#
#   bench/engines/run.sh [--files N[,N...]] [--runs R] [--data FOLDER] [--only S[,S...]] [--keep]
#                        [--goals] [--core C]
#
# --files   files a tree for the sections that generate trees (default 100000,1000000)
# --runs    timed runs of each side per row (default 5), after one warm-up run each
# --data    where the sections put their trees (default /tmp/parvane-bench-engines); each is
#           removed after its rows unless --keep is given (a 1,000,000-file pair takes a while
#           to make, and room on the disk)
# --only    only these sections (the file names in sections/ without .sh), e.g. --only count
# --goals   only the rows that have a goal, and only the sections that have such rows (with
#           --files 100000 --runs 3, about ten minutes: the goals checked after a change)
# --core    the core the one-core rows are pinned to (default 0); on a shared machine, one
#           that is idle
#
# Each file in sections/ is one job's part, its top saying what it measures: it appends its name
# to `sections` (and to `goal_sections` when it has rows with a goal) and defines bench_<name>,
# which prints its rows with bench_row (lib.sh). Needs a build (BUILD_DIR, default build/) and
# scripts/setup.sh --bench for the peers.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="${BUILD_DIR:-$repo/build}"
CLI="$build/app/parvane-cli"
FILES=100000,1000000
RUNS=5
DATA=/tmp/parvane-bench-engines
ONLY=""
KEEP=0
GOALS_ONLY=0
CORE=0
while [ $# -gt 0 ]; do
  case "$1" in
    --files) FILES=$2; shift 2 ;;
    --runs) RUNS=$2; shift 2 ;;
    --data) DATA=$2; shift 2 ;;
    --only) ONLY=$2; shift 2 ;;
    --keep) KEEP=1; shift ;;
    --goals) GOALS_ONLY=1; shift ;;
    --core) CORE=$2; shift 2 ;;
    -h|--help) sed -n '2,25p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

for tool in taskset /usr/bin/time awk; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (scripts/setup.sh --bench)" >&2; exit 1; }
done
taskset -c "$CORE" true 2>/dev/null || { echo "run.sh: --core $CORE is no core of this machine" >&2; exit 2; }
[ -x "$CLI" ] || { echo "run.sh: build first (scripts/build.sh): $CLI is missing" >&2; exit 1; }

# shellcheck source=lib.sh
source "$here/lib.sh"
sections=()
goal_sections=()
for section in "$here"/sections/*.sh; do
  # shellcheck disable=SC1090
  source "$section"
done

for name in ${ONLY//,/ }; do
  [[ " ${sections[*]} " == *" $name "* ]] || { echo "run.sh: no section $name (${sections[*]})" >&2; exit 2; }
done

mkdir -p "$DATA"
echo "$(nproc) cores, $(date -u +%Y-%m-%d); medians of $RUNS runs a side, warm cache; one core is core $CORE"
echo
echo "| job | peer | ours | peer | ratio | ours peak | peer peak | goal |"
echo "|---|---|---|---|---|---|---|---|"
for name in "${sections[@]}"; do
  [ -z "$ONLY" ] || [[ ",$ONLY," == *",$name,"* ]] || continue
  [ "$GOALS_ONLY" = 0 ] || [[ " ${goal_sections[*]} " == *" $name "* ]] || continue
  "bench_$name"
done
# The rows with a goal once more, together: the table the engines are held to.
if [ "${#goal_rows[@]}" -gt 0 ]; then
  echo
  echo "| job | peer | goal | measured | met |"
  echo "|---|---|---|---|---|"
  printf '%s\n' "${goal_rows[@]}"
fi
