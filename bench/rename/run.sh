#!/usr/bin/env bash
# Times parvane-cli rename over generated files beside its peers, taking turns (A B A B):
#   in place       against one process renaming the same pairs with rename(2), as mv does for
#                  one pair (rename_pairs.c);
#   --preserve     against cp -p of the same files.
#
#   bench/rename/run.sh [FILES] [RUNS]
#
# FILES (default 100000) files of SIZE bytes (default 4096) are made in a temporary folder, which
# is removed afterwards; RUNS (default 5) timed pairs follow one warm-up pair. The folder is made
# under TMPDIR (default /tmp): TMPDIR=/dev/shm times the same work without the disk. Needs cc,
# python3 and GNU time, and parvane-cli built in BUILD_DIR (default build/).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="${BUILD_DIR:-$repo/build}"
cli="$build/app/parvane-cli"
files="${1:-100000}"
runs="${2:-5}"
size="${SIZE:-4096}"

for tool in cc python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing" >&2; exit 2; }
done
[ -x "$cli" ] || { echo "run.sh: build parvane-cli in $build first (scripts/build.sh)" >&2; exit 2; }

work="$(mktemp -d "${TMPDIR:-/tmp}/parvane-bench-rename.XXXXXX")"
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" # no remembered choices of the user's
photos="$work/photos"
copies="$work/copies"
cc -O2 -o "$work/rename_pairs" "$here/rename_pairs.c"

python3 - "$photos" "$files" "$size" <<'PY'
import os, sys
folder, count, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
os.makedirs(folder)
block = os.urandom(size)
for i in range(count):
    with open(os.path.join(folder, "IMG_%06d.jpg" % i), "wb") as f:
        f.write(block)
PY

ours=("$cli" rename "$photos" --ext JPG --prefix Holiday --start 000001)
"${ours[@]}" --dry-run >"$work/pairs.tsv"
awk -F'\t' '{ print $2 "\t" $1 }' "$work/pairs.tsv" >"$work/back.tsv"
peer_mv=("$work/rename_pairs" "$photos" "$work/pairs.tsv")
peer_cp=(sh -c "find '$photos' -maxdepth 1 -name '*.jpg' -print0 | xargs -0 cp -p -t '$copies'")

# timed NAME COMMAND...: appends "wall-seconds peak-KiB" to $work/NAME
timed() {
  local name="$1"
  shift
  local start end
  start="$EPOCHREALTIME"
  /usr/bin/time -f '%M' -o "$work/peak" "$@" >/dev/null
  end="$EPOCHREALTIME"
  echo "$(python3 -c "print(f'{$end - $start:.4f}')") $(tail -n 1 "$work/peak")" >>"$work/$name"
}
settle() { sync; }
rename_back() { "$work/rename_pairs" "$photos" "$work/back.tsv"; settle; }

settle
for ((run = 0; run <= runs; run++)); do
  [ "$run" -eq 0 ] && suffix=.warmup || suffix=
  timed "in-place.parvane$suffix" "${ours[@]}"
  rename_back
  timed "in-place.rename2$suffix" "${peer_mv[@]}"
  rename_back
  timed "preserve.parvane$suffix" "${ours[@]}" --preserve
  rm -rf "$photos/Renamed Files"
  settle
  mkdir "$copies"
  timed "preserve.cp-p$suffix" "${peer_cp[@]}"
  rm -rf "$copies"
  settle
done

python3 - "$work" "$files" "$size" <<'PY'
import statistics, sys
work, files, size = sys.argv[1:]
def rows(name):
    with open(f"{work}/{name}") as f:
        return [tuple(float(x) for x in line.split()) for line in f]
print(f"{int(files):,} files of {int(size):,} bytes; medians of the timed runs, taken in turn")
for mode, ours, peer in (("in place", "in-place.parvane", "in-place.rename2"),
                         ("preserve", "preserve.parvane", "preserve.cp-p")):
    a, b = rows(ours), rows(peer)
    ratios = [x[0] / y[0] for x, y in zip(a, b)]
    print(f"{mode:9} parvane-cli {statistics.median(x[0] for x in a):7.3f} s "
          f"{statistics.median(x[1] for x in a) / 1024:6.1f} MiB | "
          f"{peer.split('.')[1]:8} {statistics.median(y[0] for y in b):7.3f} s "
          f"{statistics.median(y[1] for y in b) / 1024:6.1f} MiB | "
          f"ratio {statistics.median(ratios):.2f} (pairs {min(ratios):.2f} to {max(ratios):.2f})")
PY
