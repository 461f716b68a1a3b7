#!/usr/bin/env bash
# Builds the Debian package parvane_<version>_amd64.deb into the project's root: a release build
# with Debian's compiler flags in build-package/ (or $PARVANE_PACKAGE_BUILD_DIR), installed under
# /usr, the library dependencies worked out by dpkg-shlibdeps. Then lintian checks it when it is
# there. Install it with: sudo apt-get install ./parvane_<version>_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --package
build="${PARVANE_PACKAGE_BUILD_DIR:-build-package}"

# Debian's flags, hardened: optimised, and with debugging symbols, which the package strips.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
export CXXFLAGS="$CXXFLAGS $CPPFLAGS" # CMake reads no CPPFLAGS
configure=(-S . -B "$build" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr
  -DPARVANE_DEBIAN_PACKAGE=ON -DPARVANE_BUILD_TESTS=OFF -DPARVANE_BUILD_BENCH=OFF)
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
  configure+=(-G Ninja)
fi
cmake "${configure[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/parvane_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(cd "$build" && ls parvane_*.deb)"
mv "$build/$deb" .
echo "wrote $PWD/$deb"
if command -v lintian >/dev/null 2>&1; then
  lintian --fail-on error "$deb"
fi
