#!/usr/bin/env bash
# Other programs append to the files while parvane-cli replaces in them: every line they
# appended must be in the files afterwards. Several appenders open a random file of the tree,
# append one line and close it, as fast as they can, while the replace runs again and again
# (flipping the phrase back and forth); then the appended lines are counted in the files.
#   append-race.sh CLI [--files N] [--runs R] [--appenders A] [--in-place]
# --in-place gives every file a second name, so each is rewritten in place instead of by rename.
# Prints the lines appended, the lines found and the lines lost; exits 1 when any was lost.
set -euo pipefail
cli=$1
shift
files=2000 runs=12 appenders=4 in_place=0
while [ $# -gt 0 ]; do
  case "$1" in
    --files) files=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --appenders) appenders=$2; shift 2 ;;
    --in-place) in_place=1; shift ;;
    *) echo "append-race.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree="$work/tree"
mkdir -p "$tree" "$work/links"
for ((i = 0; i < files; i++)); do
  d="$tree/d$((i % 20))"
  mkdir -p "$d"
  printf 'line one quillfeather\nline two\nquillfeather again\n' >"$d/f$i.txt"
  [ "$in_place" = 1 ] && ln "$d/f$i.txt" "$work/links/f$i"
done

# One appender: lines "appended {who} {n}" until the stop file appears; its count at the end.
cat >"$work/append.py" <<'EOF'
import os, random, sys
tree, who, stop, out = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
paths = [os.path.join(d, f) for d, _, fs in os.walk(tree) for f in fs if f.endswith('.txt')]
open(out + '.ready', 'w').close()
n = 0
while not os.path.exists(stop):
    path = random.choice(paths)
    try:
        fd = os.open(path, os.O_WRONLY | os.O_APPEND)
    except OSError:
        continue
    try:
        line = ('appended %s %d\n' % (who, n)).encode()
        if os.write(fd, line) == len(line):
            n += 1
    finally:
        os.close(fd)
open(out, 'w').write(str(n))
EOF
pids=()
for ((a = 0; a < appenders; a++)); do
  python3 "$work/append.py" "$tree" "$a" "$work/stop" "$work/count$a" &
  pids+=($!)
done
for ((a = 0; a < appenders; a++)); do
  while [ ! -e "$work/count$a.ready" ]; do sleep 0.05; done
done
for ((r = 0; r < runs; r++)); do
  "$here/flip.sh" ours "$cli" "$tree" quillfeather inkwell >/dev/null || true
done
: >"$work/stop"
wait "${pids[@]}"
appended=0
for ((a = 0; a < appenders; a++)); do
  appended=$((appended + $(cat "$work/count$a")))
done
found=$(cat "$tree"/d*/*.txt | grep -c '^appended ' || true)
lost=$((appended - found))
echo "appended $appended lines, found $found, lost $lost ($runs runs on $files files$([ "$in_place" = 1 ] && echo ', in place'))"
[ "$lost" -eq 0 ]
