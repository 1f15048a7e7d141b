#!/usr/bin/env bash
# krt-n56-cli.exe records into the journal's PostgreSQL database under Wine,
# through the static libpq of the Windows build, against a server of the
# test's own on 127.0.0.1 (scram login): "start" against the Linux simulator
# leaves its record there with the bench's values; with the server stopped
# "start" still succeeds and "journal --sync" says one record waits (exit 1);
# once the server is back "journal --sync" sends it, and nothing is doubled.
# sslmode=require, which this build cannot do, is refused with a clear reason.
# Usage: journal_db_under_wine.sh SIMULATOR WINEPREFIX CLI.exe WINE-RUN
set -euo pipefail
sim=$1 prefix=$2 cli=$3 wine_run=$4
export WINEPREFIX=$prefix
# shellcheck source=../support/pg_server.sh
. "$(dirname "$0")/../support/pg_server.sh"
work=$(mktemp -d "$prefix/krt-journal-db.XXXXXX")
cleanup() {
  pg_stop
  [ -f "$work/pid.sim" ] && kill "$(cat "$work/pid.sim")" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$work" "${PG_DIR:-}"
}
trap cleanup EXIT
cp "$cli" "$work/krt-n56-cli.exe"
fail=0
check() {  # check WHAT EXPECTED ACTUAL
  [ "$2" = "$3" ] || { echo "$1: expected [$2], got [$3] $(cat "$work/err" 2>/dev/null)"; fail=1; }
}
settings() {
  printf '[Journal]\r\nDatabase=%s\r\n' "$1" >"$work/krt-n56-setup.ini"
}
cli() {  # cli ARGS...: stdout in $out, the exit code in $rc, stderr in $work/err
  rc=0
  out=$("$wine_run" "$work/krt-n56-cli.exe" "$@" 2>"$work/err") || rc=$?
}

# The server's folder outside the Wine prefix: nobody must reach it when root.
pg_make "$(mktemp -d /tmp/krt-pg-XXXXXX)"
pg_start
settings "$(pg_conninfo)"
setsid "$sim" --tcp 0 </dev/null >"$work/sim" 2>/dev/null &
echo $! >"$work/pid.sim"
for _ in $(seq 100); do [ -s "$work/sim" ] && break; sleep 0.05; done
port=$(head -1 "$work/sim")

cli --port "$port" start 7
check "start" 0 "$rc"
cli journal --sync
check "sync" $'0\nЖдут отправки: 0\r' "$rc"$'\n'"${out#*$'\n'}"
bench=$("$wine_run" cmd /c echo %COMPUTERNAME% | tr -d '\r')
check "the record" "$port|123456|1.2|12.5|21|1|7|7|$bench|f|t" \
  "$(pg_sql "SELECT port, serial_number, version, displacement_mm, temperature_c, old_address,
             address_asked, address_read, bench, demo, os_user <> '' FROM krt_journal")"

pg_ctl_ stop -m fast
cli --port "$port" start 7
check "start, the server stopped" 0 "$rc"
cli journal --sync
check "sync, the server stopped" 1 "$rc"
[[ "$out" == *"Ждут отправки: 1 (с "* ]] || { echo "sync, the server stopped: $out"; fail=1; }
pg_start
cli journal --sync
check "sync, the server back" $'0\nОтправлено в базу данных: 1\r\nЖдут отправки: 0\r' "$rc"$'\n'"$out"
check "records" "2|2" "$(pg_sql "SELECT count(*), count(DISTINCT id) FROM krt_journal")"

settings "$(pg_conninfo) sslmode=require"
cli journal --sync
check "sslmode=require" 1 "$rc"
grep -q "sslmode=require: в этой сборке нет TLS" "$work/err" ||
  { echo "sslmode=require: $(cat "$work/err")"; fail=1; }
exit "$fail"
