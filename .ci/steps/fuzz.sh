#!/usr/bin/env bash
# The fuzz targets, each for about a minute, in a clang build of their own (without the
# Python front end, whose build imports the module, which the fuzzing build cannot serve).
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${FUZZ_BUILD:-build-fuzz}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DTAVEX_FUZZ=ON -DTAVEX_TESTS=OFF -DTAVEX_OCTAVE=OFF -DTAVEX_PYTHON=OFF -DTAVEX_WERROR=ON >/dev/null
cmake --build "$BUILD" -j"${JOBS:-$(nproc)}"
fuzz/run.sh "${FUZZ_SECONDS:-60}" "$BUILD"
