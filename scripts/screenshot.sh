#!/usr/bin/env bash
# Draws docs/window.png: the window in demo mode after a full "Пуск", on a
# virtual X display at 96 dpi. The program runs from a scratch folder so that
# its log and settings stay out of the build.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${KRT_BUILD_DIR:-build}

scripts/deps.sh test
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target krt-n56-setup

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/bin/krt-n56-setup" "$work/"
# Re-address the simulated sensor (address 1) to 5.
printf '[Setup]\nComPort=1\nAddr=5\nUseAddr=0\n' >"$work/krt-n56-setup.ini"

xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" \
  "$work/krt-n56-setup" --demo --screenshot "$work/window.png"
cp "$work/window.png" "$root/docs/window.png"
echo "docs/window.png written"
