#!/usr/bin/env bash
# The history's rows of bench/engines/run.sh (see bench/engines/sections/history.sh):
#   bench/history/run.sh [--runs R] [--data FOLDER] [--keep]
exec "$(cd "$(dirname "$0")/.." && pwd)/engines/run.sh" --only history "$@"
