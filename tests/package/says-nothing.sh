#!/usr/bin/env bash
# Runs a validator and passes only when it succeeds without a word on standard error, and for
# the ones that report on standard output, without a remark there either.
out="$("$@" 2>&1)"
status=$?
if [ $status -ne 0 ] || { [ -n "$out" ] && ! grep -qx '✔ Validation was successful.*' <<<"$out"; }; then
  printf '%s\n' "$out"
  echo "says-nothing: $* (exit status $status)" >&2
  exit 1
fi
