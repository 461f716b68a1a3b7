#!/usr/bin/env bash
# The yardstick for replacing: sed -i on every *.txt file that holds the phrase (any case),
# then sync on that file, as the engine flushes each rewritten file.
#   sed-replace.sh DIR PHRASE NEW     replace and flush
#   sed-replace.sh --flush-only DIR PHRASE   only the flush of the same files
# PHRASE and NEW are plain letters and digits (they go into a sed expression).
set -euo pipefail
flush_only=0
if [ "${1:-}" = "--flush-only" ]; then
  flush_only=1
  shift
fi
dir=$1 phrase=$2 new=${3:-}
grep -r -l -i -F --include='*.txt' -- "$phrase" "$dir" | while IFS= read -r file; do
  [ "$flush_only" = 1 ] || sed -i "s/$phrase/$new/gI" "$file"
  sync "$file"
done
