#!/usr/bin/env bash
# Work on several threads at once under ThreadSanitizer, in a build of its own: the parser's
# reentrancy test, and `tavex check` reading files on several threads through the runtime.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${TSAN_BUILD:-build-tsan}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVEX_TSAN=ON -DTAVEX_OCTAVE=OFF >/dev/null
cmake --build "$BUILD" -j"${JOBS:-$(nproc)}" --target reliability_test_threads tavex_tool tavex
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 exitcode=66"
"$BUILD/tests/reliability/reliability_test_threads"
# The examples, each several times over, and a file that fails: exit status 1, not a race.
files=()
for round in 1 2 3 4; do files+=(examples/*.xml tests/tools/fixtures/*.xml); done
status=0
printf '<Body>\n' > "$BUILD/bad.xml"
"$BUILD/tools/tavex" check -j 4 --format sarif "${files[@]}" "$BUILD/bad.xml" > /dev/null || status=$?
if [ "$status" -ne 1 ]; then
  echo "tsan: tavex check on several threads ended with status $status, not 1" >&2
  exit 1
fi
