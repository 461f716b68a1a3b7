#!/usr/bin/env bash
# Renames a folder of generated photos one way, and the next time back (a file beside the
# folder keeps which), so the same renaming can be timed again and again:
#   flip.sh ours CLI DIR [ARGS...]       parvane-cli rename: IMG_000000.jpg <-> Holiday000001.JPG
#   flip.sh peer RENAME_PAIRS DIR PAIRS  rename_pairs with PAIRS, then with PAIRS.back
set -euo pipefail
who=$1 program=$2 dir=$3
shift 3
state="$dir.flipped"
back=0
if [ -e "$state" ]; then
  rm "$state"
  back=1
else
  : >"$state"
fi
case "$who" in
  ours)
    if [ "$back" = 1 ]; then
      exec "$program" rename "$dir" --ext JPG --prefix IMG_ --start 000000 --ext-case lower "$@"
    fi
    exec "$program" rename "$dir" --ext JPG --prefix Holiday --start 000001 "$@" ;;
  peer)
    pairs=$1
    [ "$back" = 1 ] && pairs="$pairs.back"
    exec "$program" "$dir" "$pairs" ;;
  *) echo "flip.sh: ours or peer, not $who" >&2; exit 2 ;;
esac
