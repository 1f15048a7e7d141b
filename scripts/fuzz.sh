#!/usr/bin/env bash
# Builds the reply fuzzer with clang in build-fuzz/ and runs it for about a
# minute from the committed seeds (workflow preset "fuzz"); fails on any crash.
# FUZZ_SECONDS=n runs it n seconds instead.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset fuzz -DKRT_FUZZ_SECONDS="${FUZZ_SECONDS:-60}" >/dev/null
cmake --workflow --preset fuzz
