#!/usr/bin/env bash
# Cross-builds the host libraries and the module for 32-bit Windows (kdd.dll, vn.dll,
# tavex.dll) and checks that the module's export table names "tavex.dll" and exports the
# host's entry point vnkFunction.
# Usage: scripts/cross-build-windows.sh [build folder]   (default: build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-windows}
prefix=i686-w64-mingw32
jobs=${JOBS:-4}

if ! command -v ${prefix}-g++ >/dev/null && ! command -v ${prefix}-g++-posix >/dev/null; then
  echo "cross-build: ${prefix}-g++ not found (package g++-mingw-w64-i686)" >&2
  exit 2
fi

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
  -DCMAKE_BUILD_TYPE=Release -DTAVEX_TESTS=OFF -DTAVEX_OCTAVE=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target kdd vn tavex

dll=$(find "$build" -name tavex.dll -print -quit)
for lib in kdd.dll vn.dll; do
  if [ -z "$(find "$build" -name "$lib" -print -quit)" ]; then
    echo "cross-build: $lib was not built" >&2
    exit 1
  fi
done
if [ -z "$dll" ]; then
  echo "cross-build: tavex.dll was not built" >&2
  exit 1
fi

exports=$(${prefix}-objdump -p "$dll")
if ! grep -q '^Name .*tavex\.dll' <<<"$exports"; then
  echo "cross-build: the export table of $dll does not name tavex.dll" >&2
  exit 1
fi
if ! grep -qw 'vnkFunction' <<<"$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$exports")"; then
  echo "cross-build: $dll does not export vnkFunction" >&2
  exit 1
fi
# The DLLs load without the compiler's own run-time libraries.
for lib in "$dll" "$(find "$build" -name kdd.dll -print -quit)" "$(find "$build" -name vn.dll -print -quit)"; do
  if ${prefix}-objdump -p "$lib" | grep -E 'DLL Name: (libstdc\+\+|libgcc|libwinpthread)' >/dev/null; then
    echo "cross-build: $lib needs the compiler's run-time DLLs" >&2
    exit 1
  fi
done
echo "cross-build: $dll exports vnkFunction as tavex.dll"
