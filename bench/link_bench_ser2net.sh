#!/usr/bin/env bash
# link_bench with ser2net's raw accepter in front of the simulated sensor's
# pseudo-terminal, beside the figures of its own peers, in one run.
# Usage: bench/link_bench_ser2net.sh [build folder, default build]
set -euo pipefail
build=${1:-build}
port=${KRT_BENCH_PORT:-40931}
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

"$build/bin/krt-n56-sim" --answer-at-once >"$work/sim" &
for _ in $(seq 100); do [ -s "$work/sim" ] && break; sleep 0.05; done
cat >"$work/ser2net.yaml" <<YAML
connection: &raw
  accepter: tcp,127.0.0.1,$port
  connector: serialdev,$(head -1 "$work/sim"),9600n81,local
YAML
/usr/sbin/ser2net -n -d -c "$work/ser2net.yaml" &
sleep 0.5
"$build/bin/link_bench" "tcp://127.0.0.1:$port"
