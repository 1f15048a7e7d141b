#!/usr/bin/env bash
# The Win32 window records into the journal's PostgreSQL database under Wine:
# krt-n56-setup.exe, set to the Linux simulator on 127.0.0.1 (section "Ports")
# and to a server of the test's own ([Journal] Database=), presses "Пуск"
# itself (--autostart, as the screenshot script does); its record arrives with
# the bench's values, once, and closing the window leaves nothing waiting.
# Named krt-n56-setup-db.exe so that closing it (taskkill, a WM_CLOSE as the
# close button sends) reaches no other test's window.
# Usage: journal_db_window.sh SIMULATOR WINEPREFIX krt-n56-setup.exe WINE-RUN
set -euo pipefail
sim=$1 prefix=$2 exe=$3 wine_run=$4
export WINEPREFIX=$prefix
unset DISPLAY # Wine's null display driver, as the window tests have it
# shellcheck source=../../support/pg_server.sh
. "$(dirname "$0")/../../support/pg_server.sh"
work=$(mktemp -d "$prefix/krt-window-db.XXXXXX")
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null
  pg_stop
  [ -f "$work/pid.sim" ] && kill "$(cat "$work/pid.sim")" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$work" "${PG_DIR:-}"
}
trap cleanup EXIT
fail=0
check() { # check WHAT EXPECTED ACTUAL
  [ "$2" = "$3" ] || { echo "$1: expected [$2], got [$3]"; fail=1; }
}
# Up to two minutes (a hang guard only: the first start of a Wine prefix is slow).
wait_for() { # wait_for CONDITION
  for _ in $(seq 1200); do
    eval "$1" && return 0
    sleep 0.1
  done
  return 1
}
rows() { pg_sql "SELECT count(*) FROM krt_journal" 2>/dev/null || echo 0; }

# The server's folder outside the Wine prefix: nobody must reach it when root.
pg_make "$(mktemp -d /tmp/krt-pg-XXXXXX)"
pg_start
setsid "$sim" --tcp 0 </dev/null >"$work/sim" 2>/dev/null &
echo $! >"$work/pid.sim"
wait_for '[ -s "$work/sim" ]'
port=$(head -1 "$work/sim")

cp "$exe" "$work/krt-n56-setup-db.exe"
printf '[Ports]\r\nCOM9=%s\r\n[Setup]\r\nComPort=9\r\nAddr=5\r\nUseAddr=0\r\n[Journal]\r\nDatabase=%s\r\n' \
  "$port" "$(pg_conninfo)" >"$work/krt-n56-setup-db.ini"
"$wine_run" "$work/krt-n56-setup-db.exe" --autostart </dev/null >/dev/null 2>&1 &
app_pid=$!

wait_for '[ "$(rows)" = 1 ]' || echo "no record in the database: $(cat "$work"/*.log 2>/dev/null)"
bench=$("$wine_run" cmd /c echo %COMPUTERNAME% | tr -d '\r')
check "the record" "COM9|123456|1.2|12.5|21|1|5|5|настроен|$bench|f|t" \
  "$(pg_sql "SELECT port, serial_number, version, displacement_mm, temperature_c, old_address,
             address_asked, address_read, result, bench, demo, os_user <> '' FROM krt_journal")"

"$wine_run" taskkill /im krt-n56-setup-db.exe >/dev/null 2>&1 || true
wait_for '! kill -0 "$app_pid" 2>/dev/null' || { echo "the window did not close"; fail=1; }
app_pid=
check "records" "1|1" "$(pg_sql "SELECT count(*), count(DISTINCT id) FROM krt_journal")"
check "waiting" "" "$(tail -n +2 "$work/krt-n56-outbox.csv" 2>/dev/null)"
exit "$fail"
