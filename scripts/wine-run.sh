#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's own Wine prefix
# (build-win/wine unless WINEPREFIX is set), quietly. The first run starts and
# warms the Wine server with every standard stream closed: Wine's background
# services would otherwise inherit the caller's pipes, and ctest would wait
# for them long after the program has ended.
# Usage: scripts/wine-run.sh program.exe [arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$root/build-win/wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# The benches' Windows speaks Russian, and so does this one: Wine takes the
# user's display language from the Linux locale (scripts/deps.sh makes it).
# A program's --lang chooses another.
export LANG=ru_RU.UTF-8
unset LC_ALL LC_MESSAGES

# Unhandled exceptions end the program with a short note instead of a debugger dump.
quiet_crashes() {
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d '' /f
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
}

# Windows need a display driver: X when there is a display, else Wine's null
# driver, on which windows work unseen (the window tests, CI). Called with the
# server just started: the desktop takes the driver the registry names as the
# session begins, so a change needs a new session.
display_driver() {
  local graphics=null
  [ -n "${DISPLAY:-}" ] && graphics=x11
  grep -q "^\"Graphics\"=\"$graphics\"" "$WINEPREFIX/user.reg" 2>/dev/null && return
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d "$graphics" /f
  wineserver -k
  wineserver -w
  wineserver -p
}

warm() {
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    # The lock stays with this shell: no Wine process may inherit it.
    if [ ! -f "$WINEPREFIX/.krt-ready" ]; then
      wineserver -p 9>&- || true
      wineboot -i 9>&-
      quiet_crashes 9>&-
      # Saved as the server ends; the next one starts with every setting in place.
      wineserver -k 9>&- || true
      wineserver -w 9>&-
      touch "$WINEPREFIX/.krt-ready"
    fi
    # Started here (not already running): warm it up, services included.
    if wineserver -p 9>&-; then
      display_driver 9>&-
      wine cmd /c exit 9>&-
    fi
  ) 9>"$WINEPREFIX/.krt-lock" </dev/null >/dev/null 2>&1
}

warm
exec wine "$@"
