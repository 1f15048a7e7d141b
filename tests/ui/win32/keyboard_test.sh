#!/usr/bin/env bash
# Keys typed at the keyboard, not posted messages: on a virtual X display
# with a window manager (openbox, without key bindings of its own: it gives
# the keyboard focus to a new window, as a desktop does), xdotool presses F5 (the monitor opens) and Alt+F4 (the
# monitor closes, the main window stays), F6 and Alt+F4 (the same for the
# inventory), then Alt+F4 again (the program
# ends), through Wine's X11 driver as a user's keys arrive. Its own Wine prefix
# (build-win/wine-keys), so that the window tests' prefix keeps its null display.
# Usage: keyboard_test.sh krt-n56-setup.exe source-dir
set -euo pipefail
exe=$1
src=$2
export WINEPREFIX=$src/build-win/wine-keys
work=$(mktemp -d)
xvfb_pid=
wm_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

display=:$((200 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 100); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
# No key bindings of its own: Alt+F4 must reach the program as typed.
cat >"$work/openbox.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew></focus>
  <keyboard></keyboard>
</openbox_config>
XML
openbox --config-file "$work/openbox.xml" >/dev/null 2>&1 &
wm_pid=$!

# Wine's windows managed by the window manager, as on a desktop.
"$src/scripts/wine-run.sh" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d Y /f >/dev/null 2>&1
wineserver -k >/dev/null 2>&1 || true

cp "$exe" "$work/"
"$src/scripts/wine-run.sh" "$work/$(basename "$exe")" --demo </dev/null >/dev/null 2>&1 &
app_pid=$!

# The X window of a caption, empty while there is none; waits up to five
# minutes, the first start of a new Wine prefix included (a hang guard:
# nothing here depends on how long it takes).
window_of() { xdotool search --onlyvisible --name "^$1" 2>/dev/null | head -n1 || true; }
wait_for() {
  local end=$((SECONDS + 300))
  while [ $SECONDS -lt $end ]; do
    if eval "$1"; then return 0; fi
    sleep 0.2
  done
  echo "FAILED: $2" >&2
  exit 1
}
# Waits for the window of a caption and gives it the keyboard.
focus() {
  caption=$1
  wait_for '[ -n "$(window_of "$caption")" ]' "no window \"$caption\""
  xdotool windowactivate --sync "$(window_of "$caption")" >/dev/null 2>&1 || true
}

main="Настройка датчика перемещения KRT-N56"
focus "$main"
xdotool key F5
wait_for '[ -n "$(window_of Монитор)" ]' "F5 did not open the monitor"
focus Монитор
xdotool key alt+F4
wait_for '[ -z "$(window_of Монитор)" ]' "Alt+F4 did not close the monitor"
[ -n "$(window_of "$main")" ] || { echo "FAILED: the main window went with it" >&2; exit 1; }
focus "$main"
xdotool key F6
wait_for '[ -n "$(window_of Инвентаризация)" ]' "F6 did not open the inventory"
focus Инвентаризация
xdotool key alt+F4
wait_for '[ -z "$(window_of Инвентаризация)" ]' "Alt+F4 did not close the inventory"
[ -n "$(window_of "$main")" ] || { echo "FAILED: the main window went with the inventory" >&2; exit 1; }
focus "$main"
xdotool key alt+F4
wait_for '! kill -0 $app_pid 2>/dev/null' "Alt+F4 did not end the program"
app_pid=
echo "F5 and F6, Alt+F4 on the monitor and the inventory, Alt+F4 on the window: as typed"
