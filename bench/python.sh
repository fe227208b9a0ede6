#!/usr/bin/env bash
# Runs the Python front end's benchmarks (bench/python_front_end.py, bench/python_save_load.py)
# with the front end of a build, when the front end is there; says so and does nothing otherwise.
#
#   bench/python.sh [BUILD_DIR]
#   BENCH_PYTHON_SIZE (MB, default 100), BENCH_PYTHON_ROUNDS (default 3), BENCH_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build-bench}
if [ ! -d "$BUILD/python/tavex" ] || [ ! -x "$BUILD/bench/tavex_bench_runtime" ]; then
  echo "bench: no Python front end in $BUILD; the Python benchmark is left out"
  exit 0
fi
args=("$BUILD" --size "${BENCH_PYTHON_SIZE:-100}" --rounds "${BENCH_PYTHON_ROUNDS:-3}")
[ -n "${BENCH_DIR:-}" ] && args+=(--dir "$BENCH_DIR")
/usr/bin/python3 bench/python_front_end.py "${args[@]}"
# save and load at two sizes, against emit and parse of the same models.
save_args=("$BUILD" --rounds "${BENCH_PYTHON_ROUNDS:-3}")
[ -n "${BENCH_DIR:-}" ] && save_args+=(--dir "$BENCH_DIR")
exec /usr/bin/python3 bench/python_save_load.py "${save_args[@]}"
