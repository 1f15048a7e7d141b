#!/usr/bin/env bash
# Cross-builds the Windows programs into build-win/bin/ with Debian's mingw-w64,
# statically linked (configure preset "windows"; its dependencies, built once
# into build-win/deps/ from what Debian ships, come first when missing).
# Usage: scripts/build-windows.sh [cmake --build arguments, e.g. --target krt-n56-cli]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh windows
cmake --preset windows >/dev/null
cmake --build --preset windows "$@"
