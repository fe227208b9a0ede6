#!/usr/bin/env bash
# Checks the Windows zip as a user meets it: unpacked into a folder of its own, it holds
# tavex.exe, tavex.dll, README.txt and DLLs only, and the tool run from there under Wine,
# with nothing of the build on any path and no TAVEX_MODULE, shows, reads and writes a
# model as the Linux tool does, and says where to get Graphviz when there is no dot.
# Usage: scripts/check-windows-bundle.sh ZIP LINUX_TOOL
# Run with Wine set up (WINEPREFIX and a wineserver), as scripts/test-windows.sh does.
set -euo pipefail
cd "$(dirname "$0")/.."
zip=$(realpath "$1")
linux_tool=$(realpath "$2")
fail() { echo "windows bundle: $*" >&2; exit 1; }
unset TAVEX_MODULE WINEPATH

work=$(mktemp -d "${TMPDIR:-/tmp}/tavex-bundle.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/unpacked" "$work/models"
(cd "$work/unpacked" && cmake -E tar xf "$zip")
folders=("$work"/unpacked/*)
[ ${#folders[@]} -eq 1 ] && [ -d "${folders[0]}" ] || fail "the zip holds not one folder"
dir=${folders[0]}
[ "$(basename "$dir")" = "$(basename "$zip" .zip)" ] || fail "its folder is $(basename "$dir")"
for wanted in tavex.exe tavex.dll README.txt; do
  [ -f "$dir/$wanted" ] || fail "the zip lacks $wanted"
done
others=$(cd "$dir" && ls | grep -v -x -e tavex.exe -e README.txt | grep -v -i '\.dll$' || true)
[ -z "$others" ] || fail "the zip holds more than the tool, its DLLs and README.txt: $others"
grep -q $'\r$' "$dir/README.txt" || fail "README.txt has no CR LF line ends"

# The tool, run from the unpacked folder on a model in another folder.
cp examples/fourbar.xml "$work/models/"
cd "$work/models"
tool() { wine "$dir/tavex.exe" "$@"; }
version=$(sed -n 's/^project(tavex VERSION \([0-9.]*\).*/\1/p' "$OLDPWD/CMakeLists.txt")
[[ "$(tool --version | tr -d '\r')" == *"$version"* ]] || fail "tavex.exe --version does not say $version"
[ "$(tool show fourbar.xml | tr -d '\r')" = "$("$linux_tool" show fourbar.xml)" ] ||
  fail "tavex.exe show differs from the Linux tool's"
tool set fourbar.xml 'subsystem.bodies["rocker"].mass=0.5' -o edited.xml ||
  fail "tavex.exe set failed"
[ "$("$linux_tool" get edited.xml 'subsystem.bodies["rocker"].mass')" = 0.5 ] ||
  fail "the file tavex.exe wrote does not read back"
status=0
message=$(tool graph fourbar.xml -o fourbar.svg 2>&1 >/dev/null) || status=$?
[ $status -eq 1 ] || fail "tavex.exe graph without dot exited with $status"
grep -qF "https://graphviz.org/download/" <<<"$message" ||
  fail "without dot, tavex.exe graph does not say where to get Graphviz: $message"
echo "windows bundle: $(basename "$zip") unpacked alone works under Wine"
