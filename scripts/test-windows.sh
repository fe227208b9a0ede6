#!/usr/bin/env bash
# Runs the 32-bit Windows build where it is meant to run: cross-builds everything with
# mingw-w64 (scripts/cross-build-windows.sh), runs the test programs under Wine, then
# compares what tavex.exe reads and writes with what the Linux tool does
# (scripts/compare-windows-output.sh); last it makes the zip a Windows user is given
# (scripts/windows-bundle.sh) and runs the tool from it, unpacked alone
# (scripts/check-windows-bundle.sh).
# Usage: scripts/test-windows.sh [Windows build folder] [Linux build folder]
#   (defaults: build-windows, build; the Linux tool is built there when missing)
# Wine runs quietly (WINEDEBUG=-all) in a throw-away prefix with one wineserver kept for
# the whole run, since a cold start costs seconds for every program.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-windows}
linux_build=${2:-build}
jobs=${JOBS:-4}

for program in wine wineserver; do
  if ! command -v "$program" >/dev/null; then
    echo "test-windows: $program not found (packages wine and wine32)" >&2
    exit 2
  fi
done

scripts/cross-build-windows.sh "$build"

if [ ! -x "$linux_build/tools/tavex" ]; then
  cmake -S . -B "$linux_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$linux_build" -j"$jobs" --target tavex_tool tavex
fi

export WINEDEBUG=-all WINEARCH=win32 WINEDLLOVERRIDES="mscoree,mshtml="
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/tavex-wine.XXXXXX")
export WINEPREFIX
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
trap 'exit 143' INT TERM
wineserver -p
wineboot -i >/dev/null 2>&1

(cd "$build" && ctest --output-on-failure -j"$jobs" --timeout 300)
scripts/compare-windows-output.sh "$linux_build/tools/tavex" "$build/bin"
scripts/check-windows-bundle.sh "$(scripts/windows-bundle.sh "$build")" "$linux_build/tools/tavex"
echo "test-windows: the Windows build passes its tests under Wine"
