#!/usr/bin/env bash
# Ctrl+C ends a wait of krt-n56-cli.exe at once: Wine turns SIGINT into the
# console's Ctrl+C event. The sensor (COM27) never comes back after the
# restart of "start", so the read-back attempts run on until interrupted.
# Usage: interrupt_under_wine.sh SIMULATOR WINEPREFIX CLI.exe WINE-RUN
set -euo pipefail
sim=$1 prefix=$2 cli=$3 wine_run=$4
export WINEPREFIX=$prefix
work=$(mktemp -d "$prefix/krt-interrupt.XXXXXX")
link=$prefix/dosdevices/com27
sim_pid=""
cli_pid=""
cleanup() {
  [ -n "$cli_pid" ] && kill "$cli_pid" 2>/dev/null
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

setsid "$sim" --restart-ms 600000 --link "$link" </dev/null >/dev/null 2>&1 &
sim_pid=$!
for _ in $(seq 100); do [ -L "$link" ] && break; sleep 0.1; done

cp "$cli" "$work/krt-n56-cli.exe"
"$wine_run" "$work/krt-n56-cli.exe" --port COM27 start 7 >"$work/out" 2>"$work/err" &
cli_pid=$!
# Interrupted once it asks for the new address, while its attempts go on.
for _ in $(seq 600); do
  grep -q 'Передано: 07 03' "$work/krt-n56-cli.log" 2>/dev/null && break
  sleep 0.05
done
kill -INT "$cli_pid"
rc=0
wait "$cli_pid" || rc=$?
cli_pid=""

fail=0
[ "$rc" -eq 1 ] || { echo "exit code $rc, not 1"; fail=1; }
# The address had gone out: after the text, the advice to read it at address 0.
[ "$(head -n1 "$work/err")" = $'Принудительное завершение\r' ] || { echo "stderr: $(cat "$work/err")"; fail=1; }
grep -q 'Новый адрес 7 уже отправлен датчику' "$work/err" || { echo "stderr: $(cat "$work/err")"; fail=1; }
tail -n1 "$work/out" | grep -q $'^Адрес старый\t1\r$' || { echo "stdout: $(cat "$work/out")"; fail=1; }
tail -c4 "$work/krt-n56-cli.log" | od -c | grep -q '\\r  \\n  \\r  \\n' || { echo "the log does not end with a bare line"; fail=1; }
exit "$fail"
