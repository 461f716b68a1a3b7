#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Parvane need.
# Idempotent: does nothing when everything is already there. Works as root or through sudo.
#   scripts/setup.sh          build, program and tests
#   scripts/setup.sh --bench  also the tools the benchmarks compare against
#   scripts/setup.sh --package  also the tools that make the Debian package (scripts/package.sh)
#   scripts/setup.sh --dev    also the tools for screenshots and regenerating icons
set -euo pipefail

packages=(
  cmake g++ make pkg-config ninja-build
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
  libxml2-dev libxslt1-dev libfontconfig-dev
  libsqlite3-dev libpcre2-dev libexiv2-dev libxxhash-dev
  libgtest-dev libgmock-dev
  xdg-utils clang-format util-linux
  # Tests read files of these or run their tools (the font tests copy DejaVu faces from both
  # font packages; ACLs, extended attributes, photo metadata and a database's version are set
  # with the tools; a replace's diff is applied with patch; the manual pages, the metainfo and
  # the desktop entry are checked by their validators).
  fonts-dejavu-core fonts-dejavu-extra acl attr exiv2 sqlite3 patch
  appstream desktop-file-utils groff-base
)
for arg in "$@"; do
  case "$arg" in
    --bench) packages+=(rsync ripgrep hyperfine time fontconfig e2fsprogs tree exiv2) ;;
    --package) packages+=(dpkg-dev file) ;;
    --dev) packages+=(xvfb imagemagick librsvg2-bin) ;;
    *) echo "setup.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  run=()
elif command -v sudo >/dev/null 2>&1; then
  run=(sudo)
else
  echo "setup.sh: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${run[@]}" apt-get update -qq
"${run[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
