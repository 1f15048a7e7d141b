#!/usr/bin/env bash
# Checks the Debian package the package preset packed: lintian, what it holds,
# that apt can install it here, and that the programs unpacked from it run as
# an ordinary user whose home is a fresh folder, the programs' own folder being
# root's as /usr/bin is. Everything runs in a folder of its own under /tmp that
# the user can reach, wherever the clone lies. Prints one line a check and
# "package: N checks passed, M failed"; exits 1 if any failed. Needs root.
# Usage: scripts/test-package.sh PACKAGE.deb VERSION (the test "package_checks")
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: scripts/test-package.sh PACKAGE.deb VERSION" >&2; exit 2; }
deb=$(realpath -m "$1")
version=$2
[ "$(id -u)" -eq 0 ] || { echo "run as root: the programs are run as user nobody" >&2; exit 1; }

passed=0
failed=0
check() {  # description command...
  local what=$1
  shift
  if "$@"; then
    echo "ok   $what"
    passed=$((passed + 1))
  else
    echo "FAIL $what"
    failed=$((failed + 1))
  fi
}
finish() {
  echo "package: $passed checks passed, $failed failed"
  [ "$failed" -eq 0 ]
}
trap 'finish || exit 1' EXIT

check "it is $deb" test -f "$deb"
[ -f "$deb" ] || exit 1
check "lintian finds no error" lintian --fail-on error "$deb"

tmp=$(mktemp -d)
cd "$tmp"
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap 'cleanup; finish || exit 1' EXIT

# --- what the package says and holds
field() { dpkg-deb -f "$deb" "$1"; }
has_depends() {  # each library package the programs link, and Qt's Russian texts, must be declared
  local d
  d=$(field Depends)
  for lib in libqt6widgets6 libzip4 libxlsxwriter4 libstdc++6 qt6-translations-l10n; do
    grep -q "\b$lib\b" <<<"$d" || { echo "Depends lacks $lib: $d"; return 1; }
  done
}
check "control: name, version $version, section, maintainer" \
  test "$(field Package)/$(field Version)/$(field Section)/$(field Maintainer | grep -c '^KRT-N56 setup tool developers <.*@.*>$')" \
  = "krt-n56-setup/$version/electronics/1"
check "control: the linked libraries are dependencies" has_depends

dpkg-deb -c "$deb" | awk '{print $1, $2, $6}' >"$tmp/contents"
holds() {  # mode path...
  local mode=$1 p
  shift
  for p; do
    grep -qxF -e "$mode root/root ./usr/$p" "$tmp/contents" || { echo "missing or not $mode root/root: /usr/$p"; return 1; }
  done
}
check "programs in /usr/bin, executable" \
  holds -rwxr-xr-x bin/krt-n56-setup bin/krt-n56-cli bin/krt-n56-sim
check "desktop entry, icon, copyright, changelog, manual pages" \
  holds -rw-r--r-- share/applications/krt-n56-setup.desktop \
  share/icons/hicolor/scalable/apps/krt-n56-setup.svg share/doc/krt-n56-setup/copyright \
  share/doc/krt-n56-setup/changelog.gz share/man/man1/krt-n56-setup.1.gz \
  share/man/man1/krt-n56-cli.1.gz share/man/man1/krt-n56-sim.1.gz
check "AppStream metadata" holds -rw-r--r-- share/metainfo/io.github.krt_n56.setup.metainfo.xml
check "nothing outside /usr" bash -c "! awk '{print \$3}' '$tmp/contents' | grep -v '^\./\$' | grep -v '^\./usr/'"

root=$tmp/root
dpkg-deb -x "$deb" "$root"
check "programs stripped" bash -c "! file -L '$root'/usr/bin/* | grep -v ', stripped'"
desktop=$root/usr/share/applications/krt-n56-setup.desktop
entry_ok() {
  grep -qx 'Name\[ru\]=.*' "$desktop" && grep -qx 'Name=.*' "$desktop" &&
    grep -qx 'Exec=krt-n56-setup' "$desktop" && grep -qx 'Icon=krt-n56-setup' "$desktop"
}
check "desktop entry: English and Russian names, starts the window, our icon" entry_ok
metainfo=$root/usr/share/metainfo/io.github.krt_n56.setup.metainfo.xml
check "AppStream metadata valid, launching the desktop entry" \
  bash -c "appstreamcli validate --no-net '$metainfo' >/dev/null &&
           grep -q '<launchable type=\"desktop-id\">krt-n56-setup.desktop</launchable>' '$metainfo'"
check "copyright: the licence of LICENSE in Debian's format" \
  bash -c "grep -qx 'License: Expat' '$root/usr/share/doc/krt-n56-setup/copyright' &&
           grep -qF ' THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR' \
             '$root/usr/share/doc/krt-n56-setup/copyright'"
check "apt can install it with its dependencies" \
  bash -c "apt-get install -s -y '$deb' >'$tmp/apt.out' 2>&1 || { cat '$tmp/apt.out'; false; }"

# --- the unpacked programs, run as nobody with a fresh home
chmod 755 "$tmp"
home=$tmp/home
mkdir "$home"
chown nobody:nogroup "$home"
as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env
           env HOME="$home" QT_QPA_PLATFORM=offscreen)
as_user() { "${as_nobody[@]}" "$@"; }
spawn_as_user() {  # output-file command...: in the background, $! the program itself
  local out=$1
  shift
  (exec "${as_nobody[@]}" "$@") >"$out" 2>&1 &
}
bin=$root/usr/bin

usage_ok() {
  local out rc=0
  out=$(as_user "$bin/$1" --help 2>&1) || rc=$?
  if [ "$rc" -ge 128 ] || ! grep -q "^Использование: $1" <<<"$out"; then
    echo "$1 --help: exit $rc: $out"
    return 1
  fi
}
check "krt-n56-cli --help" usage_ok krt-n56-cli
check "krt-n56-sim --help" usage_ok krt-n56-sim

# The command line reads the simulated sensor: both from the package.
read_addr() {
  spawn_as_user "$tmp/sim.out" "$bin/krt-n56-sim" --addr 7
  sim_pid=$!
  local port=""
  for _ in $(seq 600); do  # hang guard only
    port=$(head -n1 "$tmp/sim.out")
    [ -n "$port" ] && break
    sleep 0.1
  done
  local out
  out=$(as_user "$bin/krt-n56-cli" --port "$port" --addr 7 read-addr 2>&1) || { echo "$out"; return 1; }
  [ "$out" = 7 ] || { echo "read-addr printed: $out"; return 1; }
}
check "krt-n56-cli reads krt-n56-sim" read_addr

# The window in demo mode until SIGTERM, which closes it like its close button.
# It is sent once the program catches it (it then waits for the event loop), so
# a slow start cannot turn the close into a kill.
catches_term() {
  local mask
  mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$1/status" 2>/dev/null) || return 1
  [ -n "$mask" ] && (((16#$mask >> 14) & 1))  # bit 14: signal 15
}
window() {
  spawn_as_user "$tmp/window.out" "$bin/krt-n56-setup" --demo
  local pid=$! rc=0
  for _ in $(seq 600); do  # hang guard only
    catches_term "$pid" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null || { wait "$pid" || rc=$?; echo "ended early, exit $rc"; cat "$tmp/window.out"; return 1; }
  kill -TERM "$pid"
  for _ in $(seq 600); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && { echo "still running after SIGTERM"; kill -KILL "$pid"; }
  wait "$pid" || rc=$?
  [ "$rc" -eq 0 ] || { echo "exit $rc"; cat "$tmp/window.out"; return 1; }
}
check "krt-n56-setup --demo starts and closes on SIGTERM" window

# Installed in /usr/bin the programs cannot write beside themselves; the
# user's own folders take the log and the settings.
user_files() {
  local f
  for f in .local/state/krt-n56/krt-n56-setup.log .local/state/krt-n56/krt-n56-cli.log \
    .config/krt-n56/krt-n56-setup.ini; do
    [ -s "$home/$f" ] || { echo "no ~/$f"; (cd "$home" && find . -type f); return 1; }
  done
}
if grep -q XDG_STATE_HOME "$bin/krt-n56-setup"; then
  check "log and settings in the user's folders" user_files
else
  echo "skip log and settings in the user's folders: this build keeps them beside the program"
fi
