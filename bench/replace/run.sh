#!/usr/bin/env bash
# The find and replace rows of bench/engines/run.sh (see bench/engines/sections/replace.sh):
#   bench/replace/run.sh [--runs R] [--data FOLDER] [--keep]
exec "$(cd "$(dirname "$0")/.." && pwd)/engines/run.sh" --only replace "$@"
