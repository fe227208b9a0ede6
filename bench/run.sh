#!/usr/bin/env bash
# Runs the whole benchmark of a benchmark build (configured with -DTAVEX_BENCH=ON):
# every phase on 10 KB to 100 MB documents, interleaved over rounds, with the peers.
#
#   bench/run.sh [BUILD_DIR]
#   BENCH_SIZES (MB, or KB with a k; default 10k,100k,1,100; add 1000 for 1 GB),
#   BENCH_ROUNDS (5), BENCH_SHARED (objects numbered,
#   default 1000000; 0 leaves that part out), BENCH_DIR (where files go; default /dev/shm),
#   BENCH_HOSTILE (with, only or none: the hostile shapes after the usual documents)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build-bench}
for program in "$BUILD/bench/tavex_bench" "$BUILD/bench/tavex_bench_phase" "$BUILD/tools/tavex"; do
  if [ ! -x "$program" ]; then
    echo "bench: $program is missing; build with -DTAVEX_BENCH=ON first" >&2
    exit 2
  fi
done
args=(--phase-program "$BUILD/bench/tavex_bench_phase" --tool "$BUILD/tools/tavex"
      --sizes "${BENCH_SIZES:-10k,100k,1,100}" --rounds "${BENCH_ROUNDS:-5}"
      --shared "${BENCH_SHARED:-1000000}" --hostile "${BENCH_HOSTILE:-with}")
[ -n "${BENCH_DIR:-}" ] && args+=(--dir "$BENCH_DIR")
exec "$BUILD/bench/tavex_bench" "${args[@]}"
