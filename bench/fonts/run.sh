#!/usr/bin/env bash
# Times the font list over 3,000 faces: parvane-cli fonts beside fc-list (one fontconfig query
# each), parvane-cli font-sample of every face, and the engine's steps. The faces are links to
# the DejaVu fonts under 3,000 names in a temporary folder with a fontconfig configuration of
# its own, whose cache is built first (as an installed system has it). DISTINCT=1 gives every
# file a family of its own ("Face 12"), so the faces' names are 3,000 different families and
# styles, as on a desktop with many fonts installed.
#   bench/fonts/run.sh [BUILD_DIR]            (default: build)
#   bench/fonts/run.sh BUILD_DIR COMMAND...   set up, then run COMMAND with FONTCONFIG_FILE set,
#       e.g. the window: bench/fonts/run.sh build build/bench/fonts/parvane_bench_fonts_window --sample
# Needs parvane-cli and parvane_bench_fonts built, fontconfig's tools and hyperfine
# (scripts/setup.sh --bench).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
[ $# -gt 0 ] && shift
cli=$build/app/parvane-cli
bench=$build/bench/fonts/parvane_bench_fonts
for program in "$cli" "$bench"; do
  [ -x "$program" ] || { echo "run.sh: build $(basename "$program") in $build first" >&2; exit 2; }
done
for tool in fc-list fc-cache hyperfine /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (scripts/setup.sh --bench)" >&2; exit 2; }
done
faces=${FACES:-3000}
dejavu=/usr/share/fonts/truetype/dejavu

work=$(mktemp -d "${TMPDIR:-/tmp}/parvane-bench-fonts.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/fonts"
files=("$dejavu"/*.ttf)
for ((n = 0; n < faces; n++)); do
  source=${files[n % ${#files[@]}]}
  target=$work/fonts/f$n-$(basename "$source")
  ln "$source" "$target" 2>/dev/null || ln -s "$source" "$target"
done
rules=
if [ "${DISTINCT:-0}" = 1 ]; then
  for ((n = 0; n < faces; n++)); do
    rules+="<match target=\"scan\"><test name=\"file\" compare=\"contains\"><string>/f$n-</string></test>"
    rules+="<edit name=\"family\" mode=\"assign\" binding=\"strong\"><string>Face $n</string></edit></match>"
  done
fi
cat >"$work/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><dir>$work/fonts</dir><cachedir>$work/cache</cachedir>$rules</fontconfig>
CONF
export FONTCONFIG_FILE=$work/fonts.conf
fc-cache -f
echo "faces: $(fc-list | wc -l) (fc-list), $("$cli" fonts | head -n 1) (parvane-cli)"

if [ $# -gt 0 ]; then
  "$@"
  exit
fi

echo
echo "== The font list, whole process"
hyperfine --warmup 2 --runs 20 -N -n "parvane-cli fonts" "$cli fonts" -n "fc-list" "fc-list"

echo
echo "== The sample page of every face, whole process"
hyperfine --warmup 1 --runs 10 -N -n "parvane-cli font-sample" "$cli font-sample -o $work/page.htm"

echo
echo "== Peak memory"
/usr/bin/time -f "parvane-cli fonts: peak %M KB" "$cli" fonts >/dev/null
/usr/bin/time -f "fc-list: peak %M KB" fc-list >/dev/null
/usr/bin/time -f "parvane-cli font-sample: peak %M KB" "$cli" font-sample -o "$work/page.htm"

echo
echo "== The engine's steps"
"$bench"
