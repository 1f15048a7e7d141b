#!/usr/bin/env bash
# Draws docs/window-windows.png: krt-n56-setup.exe in demo mode after a full
# "Пуск", under Wine on a virtual X display at 96 dpi. With --monitor it draws
# docs/monitor-windows.png instead: "Монитор" after twelve seconds of readings
# of the demo sensor, whose values drift; with --inventory
# docs/inventory-windows.png: "Инвентаризация" after its sweep of the demo's
# line. Wine draws the window's
# frame itself (there is no window manager), in a Wine prefix of its own
# (build-win/wine-screen) so that the tests' prefix keeps its null display.
# With --lang CODE the window speaks that language and the file is named
# docs/<shot>-windows-CODE.png (docs/window-windows-en.png).
# The program runs from a scratch folder: its log and settings stay out of the build.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

shot=window
lang=
usage() { echo "usage: scripts/screenshot-windows.sh [--monitor|--inventory] [--lang CODE]" >&2; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    --monitor) shot=monitor ;;
    --inventory) shot=inventory ;;
    --lang) [ $# -ge 2 ] || usage; lang=$2; shift ;;
    *) usage ;;
  esac
  shift
done
[ -z "$lang" ] || [ -f "po/$lang.po" ] || { echo "no catalogue po/$lang.po" >&2; exit 2; }

scripts/deps.sh screenshot
scripts/build-windows.sh --target krt-n56-setup

export WINEPREFIX=$root/build-win/wine-screen
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

cp build-win/bin/krt-n56-setup.exe "$work/"
# Re-address the simulated sensor (address 1) to 5.
printf '[Setup]\r\nComPort=1\r\nAddr=5\r\nUseAddr=0\r\n' >"$work/krt-n56-setup.ini"

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done

# Wine draws the caption and border; no window manager would.
scripts/wine-run.sh reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
scripts/wine-run.sh reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
wineserver -k >/dev/null 2>&1 || true

if [ "$shot" = monitor ]; then
  options=(--screenshot-monitor -)
  caption="Монитор"
  settle=12
elif [ "$shot" = inventory ]; then
  options=(--screenshot-inventory -)
  caption="Инвентаризация"
  settle=20
else
  options=(--autostart)
  caption="Настройка датчика перемещения KRT-N56"
  settle=5
fi
# The window is found by its caption, in the language it speaks.
if [ -n "$lang" ] && [ "$lang" != ru ]; then
  msgfmt -o "$work/$lang.mo" "po/$lang.po"
  caption=$(python3 -c 'import gettext, sys
print(gettext.GNUTranslations(open(sys.argv[1], "rb")).gettext(sys.argv[2]))' "$work/$lang.mo" "$caption")
  options+=(--lang "$lang")
fi
scripts/wine-run.sh "$work/krt-n56-setup.exe" --demo "${options[@]}" </dev/null >/dev/null 2>&1 &
# The window, then the sequence (the read-back row ends it, after the
# simulated sensor's restart) or the readings.
id=
for _ in $(seq 300); do
  id=$(xwininfo -root -tree 2>/dev/null | grep "\"$caption" | awk '{print $1}' | head -n1 || true)
  [ -n "$id" ] && break
  sleep 0.2
done
sleep "$settle"
out="$root/docs/$shot-windows${lang:+-$lang}.png"
if [ "$shot" != window ]; then
  import -window "$id" "$out"
else
  # The root is black around the window: cut to it.
  import -window root -trim +repage "$out"
fi
echo "docs/$shot-windows${lang:+-$lang}.png written ($(identify -format '%wx%h' "$out"))"
