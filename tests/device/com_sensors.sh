#!/usr/bin/env bash
# Simulated sensors on Wine COM ports, for the Windows tests under Wine: each
# one the Linux simulator on a pseudo-terminal that $prefix/dosdevices/comN
# points at, so that \\.\COMN of a Windows program is that terminal.
#   COM21 a sound sensor       COM24 late replies
#   COM22 silent               COM25 garbage
#   COM23 split replies        COM26 answers at once (the link benchmark)
#   COM27 goes away after its first reply, as an adapter pulled out
# COM40 is never made: the port that does not exist.
# Usage: com_sensors.sh start SIMULATOR WINEPREFIX | stop WINEPREFIX
set -euo pipefail

sensors=(
  "21"
  "22 --fault silent"
  "23 --fault split"
  "24 --fault late"
  "25 --fault garbage"
  "26 --answer-at-once"
  "27 --vanish-after 1"
)

stop() {
  local state=$1/krt-sensors
  [ -f "$state/pids" ] || return 0
  while read -r pid; do
    kill "$pid" 2>/dev/null || true
  done <"$state/pids"
  rm -f "$state/pids"
}

case "${1:-}" in
  start)
    sim=$2 prefix=$3
    state=$prefix/krt-sensors
    [ -x "$sim" ] || { echo "no simulator at $sim: build the Linux programs first" >&2; exit 1; }
    stop "$prefix"
    mkdir -p "$state" "$prefix/dosdevices"
    for s in "${sensors[@]}"; do
      read -r n args <<<"$s"
      link=$prefix/dosdevices/com$n
      rm -f "$link"
      # Its own session and no inherited streams: nothing may hold ctest's pipes.
      # shellcheck disable=SC2086
      setsid "$sim" --link "$link" $args </dev/null >"$state/com$n.out" 2>&1 &
      echo $! >>"$state/pids"
    done
    for s in "${sensors[@]}"; do
      read -r n _ <<<"$s"
      for _ in $(seq 100); do
        [ -L "$prefix/dosdevices/com$n" ] && break
        sleep 0.1
      done
      [ -L "$prefix/dosdevices/com$n" ] || { echo "COM$n did not come up" >&2; stop "$prefix"; exit 1; }
    done
    ;;
  stop)
    stop "$2"
    ;;
  *)
    echo "usage: $0 start SIMULATOR WINEPREFIX | stop WINEPREFIX" >&2
    exit 2
    ;;
esac
