#!/usr/bin/env bash
# Runs a fuzzer for a bounded time from the committed seeds, in a
# corpus folder of its own (libFuzzer adds what it finds there); fails on any
# crash, whose input it leaves in the working folder.
# Usage: fuzz_run.sh FUZZER SEEDS_FOLDER SECONDS
set -euo pipefail
fuzzer=$1 seeds=$2 seconds=$3

corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp "$seeds"/* "$corpus"/
"$fuzzer" -max_total_time="$seconds" -max_len=512 -print_final_stats=1 "$corpus"
