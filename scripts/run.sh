#!/usr/bin/env bash
# Installs what is missing, builds the window (only it: scripts/test.sh builds
# the tests and benchmarks), and starts it; arguments go to the program
# (scripts/run.sh --demo tries it with a simulated sensor).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target krt-n56-setup

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display: neither DISPLAY nor WAYLAND_DISPLAY is set." >&2
  echo "Run this from a desktop session (or over ssh -X); the program is at build/bin/krt-n56-setup." >&2
  exit 1
fi
exec build/bin/krt-n56-setup "$@"
