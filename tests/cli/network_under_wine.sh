#!/usr/bin/env bash
# krt-n56-cli.exe on network lines through Winsock under Wine: "start" and
# "scan" against the Linux simulator serving 127.0.0.1, the same rows as the
# Linux build prints; a port nobody listens on and a name that does not
# resolve are each one failure with advice; "inventory" of two lines at once
# and a refused one, as rows and as JSON.
# Usage: network_under_wine.sh SIMULATOR WINEPREFIX CLI.exe WINE-RUN
set -euo pipefail
sim=$1 prefix=$2 cli=$3 wine_run=$4
export WINEPREFIX=$prefix
work=$(mktemp -d "$prefix/krt-network.XXXXXX")
cleanup() {
  local f
  for f in "$work"/pid.*; do [ -f "$f" ] && kill "$(cat "$f")" 2>/dev/null; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cp "$cli" "$work/krt-n56-cli.exe"
fail=0

# The simulator on a free port of 127.0.0.1; its port name. Called as $(serve
# …), a subshell: its pid goes to a file for the cleanup to find.
serve() {
  local out=$work/sim.$1
  setsid "$sim" "${@:2}" --"$1" 0 </dev/null >"$out" 2>/dev/null &
  echo $! >"$work/pid.$1.$!"
  for _ in $(seq 100); do [ -s "$out" ] && break; sleep 0.05; done
  head -1 "$out"
}

expected=$'L, мм\t12.500\r\nT, °C\t21.0\r\nVer\t1.2\r\nSN\t123456\r\nАдрес старый\t1\r\nАдрес новый\t7\r'
for mode in tcp rfc2217 mbtcp; do
  port=$(serve "$mode")
  out=$("$wine_run" "$work/krt-n56-cli.exe" --port "$port" start 7 2>"$work/err") || true
  [ "$out" = "$expected" ] || { echo "start on $port: $out $(cat "$work/err")"; fail=1; }
done

port=$(serve mbtcp --addr 3 --addr 9)
# A wait long enough for a loaded machine: no address may be missed.
out=$("$wine_run" "$work/krt-n56-cli.exe" --port "$port" scan --to 10 --wait 500 2>"$work/err") || true
[ "$out" = $'3\t123456\t1.2\r\n9\t123457\t1.2\r' ] || { echo "scan on $port: $out $(cat "$work/err")"; fail=1; }

a=$(serve tcp --addr 3)
b=$(serve tcp --addr 9)
rc=0
out=$("$wine_run" "$work/krt-n56-cli.exe" inventory --to 10 --wait 500 "$a" tcp://127.0.0.1:1 "$b" 2>"$work/err") || rc=$?
mapfile -t rows <<<"$out"
[ "$rc" -eq 1 ] && [ "${#rows[@]}" -eq 3 ] &&
  [ "${rows[0]}" = "$a"$'\t3\t123456\t1.2\t12.500\t21.0\tнайден\r' ] &&
  [[ "${rows[1]}" == tcp://127.0.0.1:1$'\t-\t-\t-\t-\t-\t'?* ]] &&
  [ "${rows[2]}" = "$b"$'\t9\t123456\t1.2\t12.500\t21.0\tнайден\r' ] ||
  { echo "inventory: rc $rc, $out $(cat "$work/err")"; fail=1; }
out=$("$wine_run" "$work/krt-n56-cli.exe" inventory --json --to 10 --wait 500 "$a" "$b" 2>"$work/err") || true
python3 -c 'import json, sys
rows = [json.loads(line) for line in sys.stdin]
assert [(r["address"], r["serial_number"], r["l"]) for r in rows] == [(3, 123456, 12.5), (9, 123456, 12.5)], rows' <<<"$out" ||
  { echo "inventory --json: $out $(cat "$work/err")"; fail=1; }

for case in "tcp://127.0.0.1:1|(tcp://127.0.0.1:1)" "mbtcp://sensor.invalid|Узел sensor.invalid"; do
  port=${case%%|*} advice=${case#*|}
  rc=0
  "$wine_run" "$work/krt-n56-cli.exe" --port "$port" read-l >/dev/null 2>"$work/err" || rc=$?
  [ "$rc" -eq 1 ] && grep -qF "$advice" "$work/err" || { echo "$port: rc $rc, $(cat "$work/err")"; fail=1; }
done
exit "$fail"
