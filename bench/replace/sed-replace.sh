#!/usr/bin/env bash
# The yardstick for replacing: sed -i on the *.txt files that hold the phrase (any case), then
# sync on each of them, as the engine flushes each rewritten file before it takes its name.
#   sed-replace.sh DIR PHRASE NEW
#   sed-replace.sh --mail DIR A B      sed -E -i 's/(\w+)@example\.A/\1@example.B/gI'
# PHRASE and NEW are plain letters and digits (they go into a sed expression).
set -euo pipefail
mail=0
if [ "$1" = --mail ]; then
  mail=1
  shift
fi
dir=$1 phrase=$2 new=$3
list=$(mktemp)
trap 'rm -f "$list"' EXIT
if [ "$mail" = 1 ]; then
  grep -r -l -Z -i -E --include='*.txt' -- "\w+@example\.$phrase" "$dir" >"$list" || true
  [ -s "$list" ] || exit 0
  xargs -0 sed -E -i "s/(\w+)@example\.$phrase/\1@example.$new/gI" <"$list"
else
  grep -r -l -Z -i -F --include='*.txt' -- "$phrase" "$dir" >"$list" || true
  [ -s "$list" ] || exit 0
  xargs -0 sed -i "s/$phrase/$new/gI" <"$list"
fi
xargs -0 sync -- <"$list"
