#!/usr/bin/env bash
# The yardstick for replacing: sed -i on the *.txt files that hold the phrase (any case), then
# sync on each of them, as the engine flushes each rewritten file before it takes its name.
#   sed-replace.sh DIR PHRASE NEW
# PHRASE and NEW are plain letters and digits (they go into a sed expression).
set -euo pipefail
dir=$1 phrase=$2 new=$3
list=$(mktemp)
trap 'rm -f "$list"' EXIT
grep -r -l -Z -i -F --include='*.txt' -- "$phrase" "$dir" >"$list" || true
[ -s "$list" ] || exit 0
xargs -0 sed -i "s/$phrase/$new/gI" <"$list"
xargs -0 sync -- <"$list"
