#!/usr/bin/env bash
# Makes the zip a Windows user is given: tavex-VERSION-win32/ holding tavex.exe, the module
# tavex.dll, every DLL of the cross build they need (found from their import tables, so
# nothing else of the build, none of its test programs), stripped, and README.txt, with CR LF
# line ends.
# Usage: scripts/windows-bundle.sh [Windows build folder]   (default: build-windows)
# Writes BUILD/tavex-VERSION-win32.zip and prints its path.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-windows}
objdump=i686-w64-mingw32-objdump
bin=$build/bin
fail() { echo "windows-bundle: $*" >&2; exit 1; }
command -v $objdump >/dev/null || fail "$objdump not found (package binutils-mingw-w64-i686)"
for file in tavex.exe tavex.dll; do
  [ -f "$bin/$file" ] || fail "$bin/$file is missing: run scripts/cross-build-windows.sh $build"
done
version=$(sed -n 's/^project(tavex VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=tavex-$version-win32

# The DLLs the tool and the module need, and the ones those need, that the build holds; the
# system's own (KERNEL32.dll, msvcrt.dll, ...) are not in it and stay out.
wanted=(tavex.exe tavex.dll)
for ((i = 0; i < ${#wanted[@]}; i++)); do
  while read -r needed; do
    found=$(find "$bin" -maxdepth 1 -iname "$needed" -printf '%f\n' -quit)
    if [ -n "$found" ] && ! printf '%s\n' "${wanted[@]}" | grep -qixF "$found"; then
      wanted+=("$found")
    fi
  done < <($objdump -p "$bin/${wanted[$i]}" | sed -n 's/^\s*DLL Name: \(.*\)$/\1/p')
done

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/$name"
for file in "${wanted[@]}"; do
  cp "$bin/$file" "$stage/$name/"
  # Symbols and debugging information are of no use to the user and most of the size.
  i686-w64-mingw32-strip --strip-unneeded "$stage/$name/$file"
done
sed -e "s/@VERSION@/$version/" -e 's/$/\r/' scripts/windows-bundle/README.txt >"$stage/$name/README.txt"
zip=$(cd "$build" && pwd)/$name.zip
rm -f "$zip"
(cd "$stage" && cmake -E tar cf "$zip" --format=zip "$name")
echo "$zip"
