#!/usr/bin/env bash
# Builds the fuzzers (the reply decoder, the Telnet decoder, the MBAP decoder)
# with clang in build-fuzz/ and runs them for about a minute in all, each for
# its share, from the committed seeds (workflow preset "fuzz"); fails on any
# crash. FUZZ_SECONDS=n shares n seconds instead.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset fuzz -DKRT_FUZZ_SECONDS="${FUZZ_SECONDS:-60}" >/dev/null
cmake --workflow --preset fuzz
