#!/usr/bin/env bash
# Packs the Windows programs: dist/krt-n56-setup-<version>-win64.zip (the
# window, the command line, a README in Russian and English) and an installer
# dist/krt-n56-setup-<version>-win64-setup.exe made with Debian's NSIS, and
# checks both (workflow preset "package-windows").
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh windows
scripts/deps.sh windows-package
cmake --workflow --preset package-windows
mkdir -p dist
for f in build-win/package/*-win64.zip build-win/package/*-win64-setup.exe; do
  cp "$f" dist/
  echo "dist/$(basename "$f")"
done
