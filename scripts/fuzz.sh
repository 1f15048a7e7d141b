#!/usr/bin/env bash
# Builds the reply fuzzer with clang in build-fuzz/ and runs it for about a
# minute from the committed seeds; fails on any crash.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKRT_FUZZ=ON -DKRT_BUILD_UI=OFF -DKRT_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz --target device_reply_fuzz -j 2

corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp tests/device/fuzz-seeds/* "$corpus"/
cd build-fuzz  # crash files land here
bin/device_reply_fuzz -max_total_time="$seconds" -max_len=512 -print_final_stats=1 "$corpus"
