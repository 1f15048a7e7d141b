#!/usr/bin/env bash
# Builds the Debian package dist/krt-n56-setup_<version>_<arch>.deb from a
# Release build of the three programs in build-pkg/ (no tests, no benchmarks)
# and checks it with lintian: an error fails the script, warnings are shown.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh package

# Debian's own hardening flags, as a Debian package is built with.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cmake -S . -B build-pkg -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKRT_BUILD_TESTS=OFF -DKRT_BUILD_BENCH=OFF \
  "-DCMAKE_CXX_FLAGS=$cppflags $(dpkg-buildflags --get CXXFLAGS)" \
  "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build build-pkg -j "$(nproc)"

rm -rf build-pkg/package
(cd build-pkg && cpack -G DEB >/dev/null)
mkdir -p dist
deb=$(ls build-pkg/package/*.deb)
mv -f "$deb" dist/
deb=dist/$(basename "$deb")

lintian --fail-on error "$deb"
echo "$deb"
