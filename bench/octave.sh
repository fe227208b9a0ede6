#!/usr/bin/env bash
# Runs the Octave front end's benchmark (bench/octave_front_end.m) with the front end of a
# build, when Octave and the front end are there; says so and does nothing otherwise.
#
#   bench/octave.sh [BUILD_DIR]
#   BENCH_OCTAVE_SIZES (bodies per model, default [1500 15000]), BENCH_OCTAVE_FRAMES
#   (add_frames calls, default 100000)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build-bench}
if ! command -v octave-cli >/dev/null || [ ! -f "$BUILD/octave/__tavex__.oct" ]; then
  echo "bench: no Octave front end in $BUILD; the Octave benchmark is left out"
  exit 0
fi
exec octave-cli --no-history --norc --quiet --path "$BUILD/octave" --path bench \
  --eval "octave_front_end(${BENCH_OCTAVE_SIZES:-[1500 15000]}, ${BENCH_OCTAVE_FRAMES:-100000})"
