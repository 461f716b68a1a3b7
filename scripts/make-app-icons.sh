#!/usr/bin/env bash
# Makes the program's icon at the usual theme sizes, data/icons/hicolor/NxN/apps/*.png, from
# data/parvane.svg (the scalable icon installed beside them). Needs rsvg-convert
# (scripts/setup.sh --dev). The output is checked in; run this after changing the icon.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
id=org.parvane.Parvane
for size in 16 22 24 32 48 64 128 256 512; do
  out="$root/data/icons/hicolor/${size}x${size}/apps"
  mkdir -p "$out"
  rsvg-convert --width "$size" --height "$size" "$root/data/parvane.svg" -o "$out/$id.png"
done
echo "icons written to $root/data/icons/hicolor"
