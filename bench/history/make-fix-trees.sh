#!/usr/bin/env bash
# Makes the trees of the Fix rows: DIR/one and DIR/two with FILES files (100 a folder, SIZE
# bytes each) that differ only in their times, and a target tree for each side, older than both.
#   make-fix-trees.sh DIR [FILES] [SIZE]
set -euo pipefail
dir=$1 files=${2:-10000} size=${3:-4096}
rm -rf "$dir"
mkdir -p "$dir/one"
folders=$(((files + 99) / 100))
for ((f = 0; f < folders; f++)); do
  n=$((files - f * 100 < 100 ? files - f * 100 : 100))
  mkdir -p "$dir/one/d$f"
  head -c $((n * size)) /dev/urandom | split -b "$size" -d -a 3 --additional-suffix=.dat - "$dir/one/d$f/f"
done
cp -a "$dir/one" "$dir/two"
find "$dir/one" -type f -exec touch -m -d '2001-01-01 12:00' {} +
find "$dir/two" -type f -exec touch -m -d '2002-01-01 12:00' {} +
for side in ours peer; do
  cp -a "$dir/one" "$dir/$side"
  find "$dir/$side" -type f -exec touch -m -d '2000-01-01 12:00' {} +
done
