#!/usr/bin/env bash
# Times parvane-cli drives beside df on a machine of about 200 mounts: the machine's own, 40
# read-only loop images (as snaps are), 100 bind mounts of one folder and 40 RAM disks, all
# made in a private mount namespace that vanishes with the script. Then times the engine on a
# fabricated machine with a dead network mount.
#   bench/drives/run.sh [BUILD_DIR]            (default: build)
#   bench/drives/run.sh BUILD_DIR COMMAND...   set up the mounts, then run COMMAND among them
# Needs root (mounts), parvane-cli and parvane_bench_drives built, hyperfine and /usr/bin/time
# (scripts/setup.sh --bench).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
if [ "${1:-}" != --inside ]; then
  [ "$(id -u)" -eq 0 ] || { echo "run.sh: making the mounts needs root" >&2; exit 2; }
  exec unshare --mount --propagation private bash "$0" --inside "$@"
fi
shift
build=${1:-$root/build}
[ $# -gt 0 ] && shift
cli=$build/app/parvane-cli
bench=$build/bench/drives/parvane_bench_drives
for program in "$cli" "$bench"; do
  [ -x "$program" ] || { echo "run.sh: build $(basename "$program") in $build first" >&2; exit 2; }
done
for tool in hyperfine /usr/bin/time mkfs.ext2; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (scripts/setup.sh --bench)" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/parvane-bench-drives.XXXXXX")
mount -t tmpfs parvane-bench "$work"
cleanup() {
  for point in "$work"/snap/*; do umount "$point" 2>/dev/null || true; done
  umount -R "$work" 2>/dev/null || true
  rmdir "$work"
}
trap cleanup EXIT
mkdir -p "$work/snap" "$work/bind" "$work/ram" "$work/data"
truncate -s 2M "$work/image"
mkfs.ext2 -q -F "$work/image"
for ((i = 0; i < 40; i++)); do
  cp "$work/image" "$work/image$i"
  mkdir "$work/snap/$i"
  mount -o loop,ro "$work/image$i" "$work/snap/$i"
done
for ((i = 0; i < 100; i++)); do
  mkdir "$work/bind/$i"
  mount --bind "$work/data" "$work/bind/$i"
done
for ((i = 0; i < 40; i++)); do
  mkdir "$work/ram/$i"
  mount -t tmpfs -o size=16m "ram$i" "$work/ram/$i"
done
echo "mounts: $(wc -l </proc/self/mountinfo); drives: parvane-cli $(($("$cli" drives | wc -l) - 1)), df $(($(df | wc -l) - 1))"

if [ $# -gt 0 ]; then
  "$@"
  exit
fi

echo
echo "== The drive list, whole process"
hyperfine --warmup 2 --runs 20 -N -n "parvane-cli drives" "$cli drives" -n "df" "df"

echo
echo "== Peak memory"
/usr/bin/time -f "parvane-cli drives: peak %M KB" "$cli" drives >/dev/null
/usr/bin/time -f "df: peak %M KB" df >/dev/null

echo
echo "== The engine on a fabricated machine of 200 mounts"
"$bench"
