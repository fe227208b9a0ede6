#!/usr/bin/env bash
# Cross-builds everything for 32-bit Windows: the host libraries and the module (kdd.dll,
# vn.dll, tavex.dll), the tool tavex.exe and the test programs (GoogleTest compiled from
# Debian's googletest sources, with the posix-thread compilers). Checks that the module's
# export table names "tavex.dll" and exports the host's entry point vnkFunction, and that no
# binary has thread_local objects with destructors. The tests run under Wine with
# scripts/test-windows.sh.
# Usage: scripts/cross-build-windows.sh [build folder]   (default: build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-windows}
prefix=i686-w64-mingw32
jobs=${JOBS:-4}

# The posix-thread compilers: GoogleTest needs their thread support.
if ! command -v ${prefix}-g++-posix >/dev/null; then
  echo "cross-build: ${prefix}-g++-posix not found (package g++-mingw-w64-i686-posix)" >&2
  exit 2
fi

tests=ON
if [ ! -f /usr/src/googletest/CMakeLists.txt ]; then
  echo "cross-build: no GoogleTest sources in /usr/src/googletest (package googletest);" \
    "building without the tests" >&2
  tests=OFF
fi
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
  -DCMAKE_BUILD_TYPE=Release -DTAVEX_TESTS=$tests -DTAVEX_OCTAVE=OFF >/dev/null
cmake --build "$build" -j"$jobs"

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
# The DLLs and the tool carry the C++ library; of the compiler's run-time DLLs they need
# only the unwinder they share and its thread library, which the build puts beside them.
bin=$(dirname "$dll")
for lib in "$dll" "$bin/kdd.dll" "$bin/vn.dll" "$bin/tavex.exe"; do
  if [ ! -f "$lib" ]; then
    echo "cross-build: $lib was not built" >&2
    exit 1
  fi
  if ${prefix}-objdump -p "$lib" | grep -E 'DLL Name: libstdc\+\+' >/dev/null; then
    echo "cross-build: $lib needs the compiler's C++ library DLL" >&2
    exit 1
  fi
  for needed in $(${prefix}-objdump -p "$lib" | sed -n 's/^\s*DLL Name: \(lib.*\.dll\)$/\1/p'); do
    if [ ! -f "$bin/$needed" ]; then
      echo "cross-build: $lib needs $needed, which is not beside it" >&2
      exit 1
    fi
  done
done
# No function is split into a cold part (see CMakeLists.txt).
for lib in "$dll" "$bin/kdd.dll" "$bin/vn.dll" "$bin/tavex.exe"; do
  if ${prefix}-nm "$lib" | grep '\.cold$' >/dev/null; then
    echo "cross-build: $lib has functions split into cold parts" >&2
    exit 1
  fi
done
# No thread_local object with a destructor (the C++ library's __cxa_thread_atexit linked in
# says there is one): the thread library frees a thread's thread-local storage before such
# destructors run, so they would run on freed memory. core/thread_cache.hpp is the safe form.
for lib in "$dll" "$bin/kdd.dll" "$bin/vn.dll" "$bin/tavex.exe"; do
  if ${prefix}-nm "$lib" | grep '__cxa_thread_atexit' >/dev/null; then
    echo "cross-build: $lib has thread_local objects with destructors" >&2
    exit 1
  fi
done
echo "cross-build: $dll exports vnkFunction as tavex.dll"
