#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: a normal build (the
# fault suite, label "faults", among its tests), a short soak, then
# AddressSanitizer + UndefinedBehaviorSanitizer, then ThreadSanitizer on the
# logging and threading tests, then the Windows build under Wine (its serial
# tests on the Linux simulator behind Wine COM ports), then the reply fuzzer
# for a bounded time, then the Debian package.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

scripts/deps.sh test

# A compiler cache, where the machine has one, makes the next run of any clone
# of this tree quick: paths are taken relative to the clone, and the folder the
# compiler ran in is left out of the key (it only names the sources' folder in
# the debug information).
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
fi

export QT_QPA_PLATFORM=offscreen
export CTEST_OUTPUT_ON_FAILURE=1
summary=()
passed=0
failed=0

finish() {
  echo
  echo "== summary"
  printf '%s\n' "${summary[@]}"
  echo "total: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

run_suite() {  # name builddir ctest-args...
  local name=$1 dir=$2
  shift 2
  local out rc=0 line total bad
  out=$(mktemp)
  ctest --test-dir "$dir" -j "$jobs" --timeout 600 "$@" 2>&1 | tee "$out" || rc=$?
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$out" | tail -n1 || true)
  rm -f "$out"
  if [ -z "$line" ]; then
    summary+=("$name: ctest ran no test")
    failed=$((failed + 1))
    finish
    exit 1
  fi
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
  bad=$(sed -E 's/.*tests passed, ([0-9]+) tests? failed.*/\1/' <<<"$line")
  passed=$((passed + total - bad))
  failed=$((failed + bad))
  summary+=("$name: $line")
  if [ "$rc" -ne 0 ] || [ "$bad" -ne 0 ]; then
    [ "$bad" -eq 0 ] && failed=$((failed + 1))
    finish
    exit 1
  fi
}

echo "== build (build/)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
run_suite "tests" build

echo "== short soak: the fault suite's hostile cases at scale"
soak_out=$(mktemp)
if scripts/soak.sh --short build | tee "$soak_out"; then
  summary+=("$(tail -n1 "$soak_out")")
  passed=$((passed + 1))
else
  summary+=("soak: FAILED: $(tail -n1 "$soak_out")")
  failed=$((failed + 1))
  rm -f "$soak_out"
  finish
  exit 1
fi
rm -f "$soak_out"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DKRT_SANITIZE=address;undefined" >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_suite "asan+ubsan" build-asan

echo "== ThreadSanitizer, logging and threading (build-tsan/)"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKRT_SANITIZE=thread -DKRT_BUILD_UI=OFF >/dev/null
cmake --build build-tsan -j "$jobs"
TSAN_OPTIONS=halt_on_error=1 run_suite "tsan" build-tsan -L threads

echo "== Windows build under Wine (build-win/)"
# The window tests run on Wine's null display driver, the same on every machine.
unset DISPLAY WAYLAND_DISPLAY
scripts/build-windows.sh
wine_prefix=$root/build-win/wine
stop_wine() { WINEPREFIX=$wine_prefix wineserver -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT
# The Wine server and its services start here (wineserver -p, then a first
# program), with every standard stream closed: started by a test, they would
# hold ctest's pipes open for minutes.
WINEPREFIX=$wine_prefix scripts/wine-run.sh cmd /c exit </dev/null >/dev/null 2>&1
run_suite "windows (wine)" build-win
stop_wine

echo "== reply fuzzer"
if scripts/fuzz.sh; then
  summary+=("fuzz: no crash")
  passed=$((passed + 1))
else
  summary+=("fuzz: FAILED")
  failed=$((failed + 1))
  finish
  exit 1
fi

echo "== Debian package (build-pkg/, dist/)"
out=$(mktemp)
rc=0
# It runs the programs as user nobody, which takes root.
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
$sudo scripts/test-package.sh 2>&1 | tee "$out" || rc=$?
line=$(grep -E '^package: [0-9]+ checks passed, [0-9]+ failed$' "$out" | tail -n1 || true)
rm -f "$out"
if [ -z "$line" ]; then
  summary+=("package: no result")
  failed=$((failed + 1))
else
  summary+=("$line")
  bad=$(sed -E 's/.* ([0-9]+) failed$/\1/' <<<"$line")
  passed=$((passed + $(sed -E 's/package: ([0-9]+) .*/\1/' <<<"$line")))
  failed=$((failed + bad))
  # Stopped by an error of its own before a check could fail.
  if [ "$rc" -ne 0 ] && [ "$bad" -eq 0 ]; then failed=$((failed + 1)); fi
fi

finish
