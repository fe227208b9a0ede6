#!/usr/bin/env bash
# Reads and writes every example, the value-form documents of tests/windows/documents and
# generated models of more than 3 MB (thousands of shared objects, one with CR LF line
# ends) with the Linux tool and with tavex.exe under Wine, and fails on any difference: the
# models read (`show --json`) must be the same, apart from the line ends of Windows' text
# output, and the written documents (`convert`) the same bytes, line ends and ref numbers
# included: each keeps the line ends of the file it read, and shared objects are numbered
# in document order on both.
# Usage: scripts/compare-windows-output.sh LINUX_TOOL WINDOWS_BIN_FOLDER
# Wine runs as the environment sets it up (WINEPREFIX, WINEDEBUG); scripts/test-windows.sh
# does that.
set -euo pipefail
cd "$(dirname "$0")/.."
linux_tool=$1
windows_tool=$2/tavex.exe
wine=${WINE:-wine}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/linux" "$work/windows" "$work/generated"

# The file without the CR of each CR LF line end.
lf_only() { sed 's/\r$//' "$1"; }

/usr/bin/python3 scripts/many-linkages.py 3300 >"$work/generated/linkages.xml"
/usr/bin/python3 scripts/many-linkages.py 3300 CR >"$work/generated/linkages_crlf.xml"
sed 's/$/\r/' examples/fourbar.xml >"$work/generated/fourbar_crlf.xml"

failed=0
fail() {
  echo "compare: $*" >&2
  failed=1
}
count=0
for doc in examples/*.xml tests/windows/documents/*.xml "$work"/generated/*.xml; do
  name=$(basename "$doc" .xml)
  for side in linux windows; do
    if [ "$side" = linux ]; then
      run=(env -u TAVEX_MODULE "$linux_tool")
    else
      run=(env -u TAVEX_MODULE "$wine" "$windows_tool")
    fi
    "${run[@]}" convert "$doc" -o "$work/$side/$name.xml" 2>"$work/$side/$name.err" ||
      fail "$side: convert $doc failed: $(cat "$work/$side/$name.err")"
    "${run[@]}" show --json "$doc" >"$work/$side/$name.json" 2>>"$work/$side/$name.err" ||
      fail "$side: show --json $doc failed: $(cat "$work/$side/$name.err")"
  done
  # The document written: the same bytes, with the line ends of the one read.
  if ! cmp -s "$work/linux/$name.xml" "$work/windows/$name.xml"; then
    fail "$doc: the written documents differ (Linux -, Windows +):"
    diff -u "$work/linux/$name.xml" "$work/windows/$name.xml" | head -40 >&2 || true
  fi
  if cmp -s <(lf_only "$doc") "$doc" && grep -q $'\r$' "$work/windows/$name.xml"; then
    fail "$doc: an LF document is written with CR on Windows"
  fi
  # The model read: Windows writes text to standard output with CR LF line ends.
  json_linux=$work/linux/$name.json
  json_windows=$work/windows/$name.json
  if grep -q -v $'\r$' "$json_windows"; then
    fail "$doc: the Windows JSON output has a line without CR LF"
  fi
  if ! cmp -s "$json_linux" <(lf_only "$json_windows"); then
    fail "$doc: the JSON outputs differ (Linux -, Windows +):"
    diff -u "$json_linux" <(lf_only "$json_windows") | head -40 >&2 || true
  fi
  count=$((count + 1))
done
if [ "$failed" -ne 0 ]; then exit 1; fi
echo "compare: $count documents read and written alike by the Linux tool and tavex.exe"
