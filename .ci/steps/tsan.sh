#!/usr/bin/env bash
# Parsing on several threads at once under ThreadSanitizer: only the reentrancy test, in a
# build of its own.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${TSAN_BUILD:-build-tsan}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVEX_TSAN=ON -DTAVEX_OCTAVE=OFF >/dev/null
cmake --build "$BUILD" -j"${JOBS:-$(nproc)}" --target reliability_test_threads
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  "$BUILD/tests/reliability/reliability_test_threads"
