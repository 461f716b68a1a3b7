#!/usr/bin/env bash
# Repairs a target tree from one of two source trees, and the next time from the other (a file
# beside the target keeps which), so that every run overwrites every file of the target again:
# the sources hold the same names with other times, and Fix copies over a newer file as over an
# older one.
#   flip-fix.sh CLI SOURCE_A SOURCE_B TARGET [ARGS...]   parvane-cli compare ... --fix target
set -euo pipefail
cli=$1 one=$2 two=$3 target=$4
shift 4
state="$target.flipped"
if [ -e "$state" ]; then
  rm "$state"
  source=$one
else
  : >"$state"
  source=$two
fi
exec "$cli" compare "$source" "$target" --fix target "$@"
