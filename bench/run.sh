#!/usr/bin/env bash
# Runs the benchmarks of a benchmark build (configured with -DTAVEX_BENCH=ON).
#
#   bench/run.sh [BUILD_DIR]      BENCH_MB (document size, default 100), BENCH_ROUNDS (5)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build-bench}
program="$BUILD/bench/tavex_bench_parse"
if [ ! -x "$program" ]; then
  echo "bench: $program is missing; build with -DTAVEX_BENCH=ON first" >&2
  exit 2
fi
"$program" "${BENCH_MB:-100}" "${BENCH_ROUNDS:-5}"
