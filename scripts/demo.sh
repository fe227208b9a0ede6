#!/usr/bin/env bash
# make demo: installs only what the tool needs (a compiler, CMake, Graphviz), builds only
# the module, the tool and the host runtime, then shows, lists and draws the four-bar
# linkage. The build's own output goes to BUILD/demo/build.log, shown only if it fails.
# Usage: scripts/demo.sh [BUILD [JOBS]]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
jobs=${2:-$(nproc)}
out=$build/demo
log=$out/build.log
tool=$build/tools/tavex
model=examples/fourbar.xml

step() { printf '\n== %s\n' "$*"; }
failed() {
  echo "demo: $1 failed; the last lines of $log:" >&2
  tail -n 30 "$log" >&2
  exit 1
}

step "installing what is missing: a compiler, CMake, Graphviz"
scripts/setup.sh demo
mkdir -p "$out"
: >"$log"
if [ ! -f "$build/CMakeCache.txt" ]; then
  step "configuring $build/ (module, tool and host runtime only)"
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVEX_TESTS=OFF >>"$log" 2>&1 ||
    failed "configuring"
fi
step "building the module, the tool and the host runtime"
cmake --build "$build" -j"$jobs" --target tavex tavex_tool vornel_runtime -- --no-print-directory \
  >>"$log" 2>&1 || failed "building"

step "tavex show $model"
"$tool" show "$model"
if "$tool" help tree >/dev/null 2>&1; then
  step "tavex tree $model"
  "$tool" tree "$model"
fi
step "tavex graph $model -o $out/fourbar.svg, and .png"
"$tool" graph "$model" -o "$out/fourbar.svg"
"$tool" graph "$model" -o "$out/fourbar.png"
printf '\nThe pictures are %s/fourbar.svg and %s/fourbar.png.\n' "$out" "$out"
echo "Next: '$tool --help', or 'make test' to build and test everything."
