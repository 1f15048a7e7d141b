#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: a normal build, then
# AddressSanitizer + UndefinedBehaviorSanitizer, then ThreadSanitizer on the
# logging and threading tests, then the reply fuzzer for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

scripts/deps.sh test

export QT_QPA_PLATFORM=offscreen
export CTEST_OUTPUT_ON_FAILURE=1
summary=()

run_suite() {  # name builddir ctest-args...
  local name=$1 dir=$2
  shift 2
  local out
  out=$(mktemp)
  if ctest --test-dir "$dir" -j "$jobs" "$@" 2>&1 | tee "$out"; then
    summary+=("$name: $(grep -E 'tests passed' "$out" | tail -n1)")
    rm -f "$out"
  else
    summary+=("$name: FAILED")
    printf '%s\n' "${summary[@]}"
    rm -f "$out"
    exit 1
  fi
}

echo "== build (build/)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
run_suite "tests" build

echo "== AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DKRT_SANITIZE=address;undefined" >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_suite "asan+ubsan" build-asan

echo "== ThreadSanitizer, logging and threading (build-tsan/)"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKRT_SANITIZE=thread -DKRT_BUILD_UI=OFF >/dev/null
cmake --build build-tsan -j "$jobs"
TSAN_OPTIONS=halt_on_error=1 run_suite "tsan" build-tsan -L threads

if [ -x scripts/fuzz.sh ]; then
  echo "== reply fuzzer"
  if scripts/fuzz.sh; then summary+=("fuzz: passed"); else summary+=("fuzz: FAILED"); printf '%s\n' "${summary[@]}"; exit 1; fi
fi

echo
echo "== summary"
printf '%s\n' "${summary[@]}"
