#!/usr/bin/env bash
# Draws docs/window.png: the window in demo mode after a full "Пуск", on a
# virtual X display at 96 dpi. With --monitor it draws docs/monitor.png
# instead: "Монитор" after twelve seconds of readings of a target that moves;
# with --inventory docs/inventory.png: "Инвентаризация" once its sweep of the
# demo's line has ended.
# With --lang CODE the window speaks that language and the file is named
# docs/<shot>-CODE.png (docs/window-en.png).
# The program runs from a scratch folder so that its log and settings stay out
# of the build.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=build  # the default preset's folder

shot=window
lang=
usage() { echo "usage: scripts/screenshot.sh [--monitor|--inventory] [--lang CODE]" >&2; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    --monitor) shot=monitor ;;
    --inventory) shot=inventory ;;
    --lang) [ $# -ge 2 ] || usage; lang=$2; shift ;;
    *) usage ;;
  esac
  shift
done
name=$shot${lang:+-$lang}

scripts/deps.sh test
cmake --preset default >/dev/null
cmake --build --preset default --target krt-n56-setup

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/bin/krt-n56-setup" "$work/"
# Re-address the simulated sensor (address 1) to 5.
printf '[Setup]\nComPort=1\nAddr=5\nUseAddr=0\n' >"$work/krt-n56-setup.ini"

if [ "$shot" = monitor ]; then
  option=--screenshot-monitor
elif [ "$shot" = inventory ]; then
  option=--screenshot-inventory
else
  option=--screenshot
fi
xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" \
  "$work/krt-n56-setup" --demo ${lang:+--lang "$lang"} "$option" "$work/$name.png"
cp "$work/$name.png" "$root/docs/$name.png"
echo "docs/$name.png written"
