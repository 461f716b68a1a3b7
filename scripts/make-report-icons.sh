#!/usr/bin/env bash
# Makes the report icons data/images/ico{Key}.gif from the program's SVG icons, so the HTML
# reports show the same pictures as the windows. Needs rsvg-convert and ImageMagick's convert
# (scripts/setup.sh --dev). The output is checked in; run this after changing an icon.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
icons="$root/src/controls/icons"
out="$root/data/images"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for key in File FolderOpen ArrowRedR ArrowRedL ArrowYellowDbl ArrowGreenDbl Checkmark; do
  rsvg-convert --width 16 --height 16 "$icons/$key.svg" -o "$work/$key.png"
  # GIF keeps one transparent colour: pixels at least half covered stay, the rest turn clear.
  convert "$work/$key.png" -channel A -threshold 50% +channel -strip "$out/ico$key.gif"
done
echo "report icons written to $out"
