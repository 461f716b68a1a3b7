#!/usr/bin/env bash
# Fails when a C++ file of the tree is not formatted as the root's .clang-format says.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
if ! git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror; then
  echo "check-format: run clang-format -i on the files above" >&2
  exit 1
fi
echo "check-format: every file is formatted"
