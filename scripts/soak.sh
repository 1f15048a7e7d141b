#!/usr/bin/env bash
# Runs the hostile cases of the fault suite at scale against the built
# programs (build/bin by default) and the simulated sensor on pseudo-terminals:
#   kill -9 at random points of "start"  - the port is free again, no torn line
#   signals at random points of "start"  - SIGINT, SIGTERM, SIGHUP and a reader
#                                          that goes away: a clean end, log whole
#   two and four processes rotating one log - no line lost, archives contiguous
#   a disk filling up (a small tmpfs, as root) - no torn line, nothing hangs
#   several processes configuring sensors into one journal, kill -9 at random
#   points and the disk filling up under it - every record whole, none lost
# and prints one line of counts:
#   soak: runs=… lines_expected=… lines_lost=0 torn=0 hung=0 … journal_records_expected=…
#   journal_records_lost=0 journal_torn=0
# Usage: scripts/soak.sh [--short] [build dir, or the folder of the programs];
# --short takes about a minute (the test "soak" of the default preset), the
# long run five times that (SOAK_SCALE=n: n/2 times the short one).
set -uo pipefail
cd "$(dirname "$0")/.."

scale=${SOAK_SCALE:-10}
if [ "${1:-}" = "--short" ]; then
  scale=2
  shift
fi
build=${1:-build}
[ -x "$build/krt-n56-cli" ] || build=$build/bin
bin=$(cd "$build" && pwd)
for p in krt-n56-cli krt-n56-sim; do
  [ -x "$bin/$p" ] || { echo "soak: $bin/$p is not built" >&2; exit 2; }
done

# The system's own Python: a version manager's shim costs seconds per call.
py=$(command -v /usr/bin/python3 || command -v python3)
work=$(mktemp -d /tmp/krt-soak.XXXXXX)
sims=()
mnt=""
cleanup() {
  for pid in "${sims[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  [ -n "$mnt" ] && umount "$mnt" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

runs=0 expected=0 lost=0 torn=0 hung=0 stuck=0
guard=30  # seconds; a run still going after it counts as hung

# start_sim name [sim options]: a simulated sensor; its terminal in $sim_dev.
start_sim() {
  local name=$1
  shift
  "$bin/krt-n56-sim" "$@" >"$work/$name.dev" 2>"$work/$name.err" &
  sims+=($!)
  for _ in $(seq 500); do
    [ -s "$work/$name.dev" ] && break
    sleep 0.01
  done
  sim_dev=$(head -n1 "$work/$name.dev")
}

# A folder with a copy of the command line, so the log beside it is its own.
make_dir() {
  mkdir -p "$1"
  cp "$bin/krt-n56-cli" "$1/"
}

# Waits for pid at most $guard s; its exit status in $status; counts a hang.
wait_guarded() {
  local pid=$1 t=0
  while kill -0 "$pid" 2>/dev/null; do
    if [ $t -ge $((guard * 100)) ]; then
      hung=$((hung + 1))
      kill -9 "$pid" 2>/dev/null
      break
    fi
    sleep 0.01
    t=$((t + 1))
  done
  wait "$pid"
  status=$?
}

# Lines of the logs that are not a line of ours: every line is a time stamp,
# a level tag and text, or bare (the end of a run).
count_torn() {  # files...
  "$py" - "$@" <<'PY'
import re, sys, zipfile
line = re.compile(rb'^\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d: \[[CEWIDV]\] .*$|^$')
torn = 0
import os
for path in sys.argv[1:]:
    if not os.path.exists(path):
        continue
    data = zipfile.ZipFile(path).read(zipfile.ZipFile(path).namelist()[0]) if path.endswith('.zip') else open(path, 'rb').read()
    if data and not data.endswith(b'\r\n'):
        torn += 1
    for l in data.split(b'\r\n')[:-1]:
        if b'\n' in l or b'\r' in l or not line.match(l):
            torn += 1
print(torn)
PY
}

# count_in pattern files...: how many lines of the logs and archives match.
count_in() {
  local pattern=$1
  shift
  "$py" - "$pattern" "$@" <<'PY'
import re, sys, zipfile
pat = re.compile(sys.argv[1].encode())
n = 0
import os
for path in sys.argv[2:]:
    if not os.path.exists(path):
        continue
    if path.endswith('.zip'):
        z = zipfile.ZipFile(path)
        data = z.read(z.namelist()[0])
    else:
        data = open(path, 'rb').read()
    lines = data.split(b'\r\n')
    if lines and lines[-1] == b'':
        lines.pop()  # after the last line end
    n += sum(1 for l in lines if pat.search(l))
print(n)
PY
}

port_claimed() {  # dev: 0 when the terminal is free (no lock, not exclusive)
  flock -n "$1" true || return 1
  "$py" - "$1" <<'PY'
import fcntl, os, struct, sys
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
excl = struct.unpack('i', fcntl.ioctl(fd, 0x80045440, b'\0\0\0\0'))[0]  # TIOCGEXCL
sys.exit(1 if excl else 0)
PY
}

# --- kill -9 at random points of "start"
phase_kill() {
  local n=$((8 * scale)) d=$work/kill i pid
  make_dir "$d"
  start_sim kill --addr 1 --restart-ms 100
  for i in $(seq "$n"); do
    "$d/krt-n56-cli" --port "$sim_dev" start 1 >/dev/null 2>&1 &
    pid=$!
    sleep "0.$((RANDOM % 90))"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    runs=$((runs + 1))
    port_claimed "$sim_dev" || stuck=$((stuck + 1))
  done
  # The log goes on whole after every kill: one clean run at the end.
  "$d/krt-n56-cli" --port "$sim_dev" --addr 1 read-l >/dev/null 2>&1 &
  wait_guarded $!
  runs=$((runs + 1))
  expected=$((expected + 1))
  [ "$(count_in '^$' "$d/krt-n56-cli.log")" -ge 1 ] || lost=$((lost + 1))
  torn=$((torn + $(count_torn "$d/krt-n56-cli.log")))
  echo "soak: kill -9: $n runs, port left claimed $stuck times"
}

# --- SIGINT, SIGTERM, SIGHUP at random points of "start"; a reader that leaves
phase_signals() {
  local n=$((12 * scale)) d=$work/signals i pid sig opened closed bare before
  make_dir "$d"
  start_sim signals --addr 1 --restart-ms 100
  local sigs=(INT TERM HUP PIPE)
  for i in $(seq "$n"); do
    sig=${sigs[$((i % 4))]}
    if [ "$sig" = PIPE ]; then
      # As "start | head -1": the reader goes after the first line.
      ( "$d/krt-n56-cli" --port "$sim_dev" start 1 2>/dev/null | head -n1 >/dev/null
        exit "${PIPESTATUS[0]}" ) &
      pid=$!
      wait_guarded "$pid"
    else
      "$d/krt-n56-cli" --port "$sim_dev" start 1 >/dev/null 2>&1 &
      pid=$!
      # After main() is under way: the first request has gone out.
      sleep "0.$((RANDOM % 60 + 5))"
      kill -s "$sig" "$pid" 2>/dev/null
      wait_guarded "$pid"
    fi
    runs=$((runs + 1))
    # Ended by itself (0 or 1), never by the signal.
    [ "$status" -le 1 ] || lost=$((lost + 1))
  done
  opened=$(count_in '\[D\] Открываем порт' "$d/krt-n56-cli.log")
  closed=$(count_in '\[D\] Порт закрыт' "$d/krt-n56-cli.log")
  bare=$(count_in '^$' "$d/krt-n56-cli.log")
  expected=$((expected + n + opened))
  lost=$((lost + (n - bare) + (opened - closed)))
  torn=$((torn + $(count_torn "$d/krt-n56-cli.log")))
  echo "soak: signals: $n runs, $opened ports opened, $closed closed, $bare runs ended in the log"
}

# --- P processes rotating one log
phase_rotate() {
  local procs=$1 per=$((6 * scale)) d=$work/rotate$1 p pids=() devs=()
  make_dir "$d"
  printf '[Log]\nMaxFileSize=2000\nMaxArchives=100000\n' >"$d/krt-n56-setup.ini"
  for p in $(seq "$procs"); do
    start_sim "rot$1-$p" --addr 1
    devs+=("$sim_dev")
  done
  for p in $(seq "$procs"); do
    (
      for _ in $(seq "$per"); do
        "$d/krt-n56-cli" --port "${devs[$((p - 1))]}" --addr 1 read-l >/dev/null 2>&1
      done
    ) &
    pids+=($!)
  done
  for p in "${pids[@]}"; do wait_guarded "$p"; done
  local files=("$d"/krt-n56-cli.log "$d"/krt-n56-cli.*.zip) n=$((procs * per)) got opened closed bare k
  runs=$((runs + n))
  # Every run logs its opening, its closing and its end, whatever the sensor
  # said; a reading that timed out on a loaded machine is no lost line.
  opened=$(count_in '\[D\] Открываем порт' "${files[@]}")
  closed=$(count_in '\[D\] Порт закрыт' "${files[@]}")
  bare=$(count_in '^$' "${files[@]}")
  got=$(count_in '\[I\] Принято: L=12\.500' "${files[@]}")
  expected=$((expected + 3 * n))
  lost=$((lost + (n - opened) + (n - closed) + (n - bare)))
  torn=$((torn + $(count_torn "${files[@]}")))
  # Archive numbers run 1..K without a gap.
  k=$(ls "$d" | grep -c '^krt-n56-cli\.[0-9]*\.zip$')
  for p in $(seq "$k"); do [ -f "$d/krt-n56-cli.$p.zip" ] || lost=$((lost + 1)); done
  echo "soak: $procs processes rotating one log: $n runs; logged: $opened opened, $closed closed," \
    "$bare ends, $got readings; $k archives"
}

# --- a disk that fills up under the log
phase_disk() {
  local d=$work/disk n=$((4 * scale)) i size
  if [ "$(id -u)" != 0 ]; then
    echo "soak: disk filling up: skipped (needs root for a tmpfs)"
    return
  fi
  mkdir -p "$d"
  size=$(($(stat -c %s "$bin/krt-n56-cli") + 64 * 1024))
  if ! mount -t tmpfs -o size=$((size / 4096 * 4096 + 4096)) tmpfs "$d" 2>/dev/null; then
    echo "soak: disk filling up: skipped (no tmpfs)"
    return
  fi
  mnt=$d
  cp "$bin/krt-n56-cli" "$d/"
  start_sim disk --addr 1
  # A log of a few pages first; then the disk fills up and the log's last page
  # is all the room left, so a line lands in part sooner or later.
  for i in 1 2 3 4 5 6; do
    "$d/krt-n56-cli" --port "$sim_dev" --addr 1 read-l >/dev/null 2>&1 &
    wait_guarded $!
    runs=$((runs + 1))
  done
  cat /dev/zero >"$d/filler" 2>/dev/null
  for i in $(seq "$n"); do
    "$d/krt-n56-cli" --port "$sim_dev" --addr 1 read-l >/dev/null 2>&1 &
    wait_guarded $!
    runs=$((runs + 1))
  done
  # Room again: the next run lands whole, on a line of its own.
  rm -f "$d/filler"
  "$d/krt-n56-cli" --port "$sim_dev" --addr 1 read-l >/dev/null 2>&1 &
  wait_guarded $!
  runs=$((runs + 1))
  expected=$((expected + 2))
  # The last run's reading and end are the log's last lines.
  tail -c 200 "$d/krt-n56-cli.log" | grep -q 'Порт закрыт' || lost=$((lost + 1))
  [ "$(tail -c 4 "$d/krt-n56-cli.log" | od -An -tx1 | tr -d ' ')" = 0d0a0d0a ] || lost=$((lost + 1))
  torn=$((torn + $(count_torn "$d/krt-n56-cli.log")))
  echo "soak: disk filling up: $((n + 7)) runs, $(stat -c %s "$d/krt-n56-cli.log") bytes of log kept," \
    "fatal.log: $(cat "$d/fatal.log" 2>/dev/null | wc -l) lines"
  umount "$d" && mnt=""
}

# --- several processes configuring sensors into one journal: kill -9 at random
# points, the disk filling up under it (a small tmpfs as root, else a file size
# limit), room again. A run that ended by itself without "Журнал наладки не записан"
# owes its record; a record is whole when it has the journal's ten fields.
phase_journal() {
  local procs=3 per=$((2 * scale)) d=$work/journal p w pids=() devs=() size limit=""
  mkdir -p "$d"
  if [ "$(id -u)" = 0 ]; then
    size=$(($(stat -c %s "$bin/krt-n56-cli") + 96 * 1024))
    mount -t tmpfs -o size=$((size / 4096 * 4096 + 4096)) tmpfs "$d" 2>/dev/null && mnt=$d
  fi
  cp "$bin/krt-n56-cli" "$d/"
  for p in $(seq "$procs"); do
    start_sim "journal$p" --addr 1 --restart-ms 50
    devs+=("$sim_dev")
  done
  # wave name: every process runs $per "Пуск"s, one in three killed at random.
  wave() {
    pids=()
    for p in $(seq "$procs"); do
      (
        local i pid owed=0 refused=0 err
        err=$work/journal-err$p
        for i in $(seq "$per"); do
          [ -n "$limit" ] && ulimit -f "$limit"
          "$d/krt-n56-cli" --port "${devs[$((p - 1))]}" start $((i % 200 + 2)) >/dev/null 2>"$err" &
          pid=$!
          if [ $((RANDOM % 3)) = 0 ]; then
            sleep "0.$((RANDOM % 40))"
            kill -9 "$pid" 2>/dev/null
          fi
          wait "$pid" 2>/dev/null
          status=$?
          # Ended by itself (a failed "Пуск" is recorded too) and the record not refused.
          if grep -q 'Журнал наладки не записан' "$err"; then
            refused=$((refused + 1))
          elif [ "$status" -le 3 ]; then
            owed=$((owed + 1))
          fi
        done
        echo "$owed" >>"$work/journal-owed$p"
        echo "$refused" >>"$work/journal-refused"
      ) &
      pids+=($!)
    done
    for p in "${pids[@]}"; do wait_guarded "$p"; done
  }
  wave room
  if [ -n "$mnt" ]; then
    # Whole records of a port of no run, until the journal's last page has less
    # room than a record: the next one lands in part.
    "$py" - "$d/krt-n56-journal.csv" <<'PY'
import os, sys
with open(sys.argv[1], 'ab') as f:
    while 4096 - f.tell() % 4096 > 60:
        f.write(b'2026-01-01 00:00:00,soak-filler,,,,,,1,,ok\r\n')
PY
    cat /dev/zero >"$d/filler" 2>/dev/null
  else
    limit=$(($(stat -c %s "$d/krt-n56-journal.csv" 2>/dev/null || echo 0) / 512 + 1))
  fi
  wave full
  rm -f "$d/filler"
  limit=""
  wave "room again"
  local report
  report=$("$py" - "$d/krt-n56-journal.csv" "$work" "$procs" "${devs[@]}" <<'PY'
import csv, io, sys
path, work, procs, devs = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
data = open(path, 'rb').read() if __import__('os').path.exists(path) else b''
torn = 0
if not data.startswith(b'\xef\xbb\xbf') or data.count(b'\xef\xbb\xbf') != 1:
    torn += 1
if data and not data.endswith(b'\r\n'):
    torn += 1
rows = list(csv.reader(io.StringIO(data[3:].decode('utf-8', 'replace'), newline='')))
header, records = (rows[0], rows[1:]) if rows else ([], [])
torn += sum(1 for r in records if len(r) != 10 or r == header)
owed = [sum(int(x) for x in open(f"{work}/journal-owed{p}").read().split()) for p in range(1, procs + 1)]
got = [sum(1 for r in records if len(r) == 10 and r[1] == dev) for dev in devs]
lost = sum(max(0, o - g) for o, g in zip(owed, got))
print(sum(owed), lost, torn, len(records))
PY
)
  read -r jexpected jlost jtorn jrecords <<<"$report"
  runs=$((runs + 3 * procs * per))
  echo "soak: journal: $((3 * procs * per)) runs by $procs processes, $jrecords records," \
    "$jexpected owed, $(awk '{n += $1} END {print n + 0}' "$work/journal-refused") refused on a full disk"
  if [ -n "$mnt" ]; then umount "$d" && mnt=""; fi
}

start=$SECONDS
jexpected=0 jlost=0 jtorn=0
phase_kill
phase_signals
phase_rotate 2
phase_rotate 4
phase_disk
phase_journal
echo "soak: runs=$runs lines_expected=$expected lines_lost=$lost torn=$torn hung=$hung" \
  "port_left_claimed=$stuck journal_records_expected=$jexpected journal_records_lost=$jlost" \
  "journal_torn=$jtorn ($((SECONDS - start)) s)"
[ "$lost" -eq 0 ] && [ "$torn" -eq 0 ] && [ "$hung" -eq 0 ] && [ "$stuck" -eq 0 ] &&
  [ "$jlost" -eq 0 ] && [ "$jtorn" -eq 0 ]
