#!/usr/bin/env bash
# Builds the Debian package dist/krt-n56-setup_<version>_<arch>.deb from a
# Release build of the three programs in build-pkg/ (no tests, no benchmarks,
# Debian's hardening flags) and checks it with lintian: an error fails the
# script, warnings are shown. The package workflow also runs the package's
# checks (scripts/test-package.sh, as root).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh package
cmake --preset package >/dev/null
cmake --build --preset package
rm -rf build-pkg/package
cpack --preset package >/dev/null
mkdir -p dist
deb=$(ls build-pkg/package/*.deb)
mv -f "$deb" dist/
deb=dist/$(basename "$deb")

lintian --fail-on error "$deb"
echo "$deb"
