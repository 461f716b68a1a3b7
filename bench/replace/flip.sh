#!/usr/bin/env bash
# Replaces in a tree one way, and the next time the other way (a file beside the tree keeps
# which), so the same command can be timed again and again without making the tree afresh.
#   flip.sh ours CLI DIR PHRASE NEW [ARGS...]   parvane-cli replace DIR --ext txt ... [ARGS...]
#   flip.sh sed DIR PHRASE NEW                  sed-replace.sh on DIR
#   flip.sh ours-mail CLI DIR A B [ARGS...]     parvane-cli replace DIR --regex, addresses
#                                               (\w+)@example\.A -> $1@example.B
#   flip.sh sed-mail DIR A B                    the same with sed -E -i, then sync
# PHRASE and NEW are plain lower-case letters and digits that occur nowhere else in the tree.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
who=$1
shift
cli=
if [ "$who" = ours ] || [ "$who" = ours-mail ]; then
  cli=$1
  shift
fi
dir=$1 from=$2 to=$3
shift 3
state="$dir.flipped"
case "$who" in *-mail) state="$dir.flipped-mail" ;; esac
if [ -e "$state" ]; then
  rm "$state"
  tmp=$from from=$to to=$tmp
else
  : >"$state"
fi
case "$who" in
  ours) exec "$cli" replace "$dir" --ext txt --find "$from" --replace "$to" "$@" ;;
  sed) exec "$here/sed-replace.sh" "$dir" "$from" "$to" ;;
  ours-mail)
    exec "$cli" replace "$dir" --ext txt --regex --find "(\\w+)@example\\.$from" \
      --replace "\$1@example.$to" "$@" ;;
  sed-mail) exec "$here/sed-replace.sh" --mail "$dir" "$from" "$to" ;;
  *) echo "flip.sh: ours or sed, not $who" >&2; exit 2 ;;
esac
