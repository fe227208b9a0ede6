#!/usr/bin/env bash
# Reads and writes every example and the value-form documents of tests/windows/documents
# with the Linux tool and with tavex.exe under Wine, and fails on any difference: the
# models read (`show --json`) must be the same, and the written documents (`convert`) the
# same bytes apart from line ends, which are CR LF on Windows, on every line, and from the
# ref numbers, which follow the shared objects' addresses (they are compared renumbered in
# the order they first appear; a difference in them alone is reported, not failed).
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
mkdir -p "$work/linux" "$work/windows"

# The file without the CR of each CR LF line end.
lf_only() { sed 's/\r$//' "$1"; }
# The text with its ref numbers renumbered 1, 2, 3, ... in the order they first appear.
renumbered() {
  awk '{
    out = ""; line = $0
    while (match(line, /ref = "-?[0-9]+"/)) {
      number = substr(line, RSTART + 7, RLENGTH - 8)
      if (!(number in seen)) seen[number] = ++count
      out = out substr(line, 1, RSTART - 1) "ref = \"" seen[number] "\""
      line = substr(line, RSTART + RLENGTH)
    }
    print out line
  }'
}

failed=0
fail() {
  echo "compare: $*" >&2
  failed=1
}
count=0
for doc in examples/*.xml tests/windows/documents/*.xml; do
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
  for kind in xml json; do
    linux=$work/linux/$name.$kind
    windows=$work/windows/$name.$kind
    if grep -q -v $'\r$' "$windows"; then
      fail "$doc: the Windows $kind output has a line without CR LF"
    fi
    if cmp -s "$linux" <(lf_only "$windows"); then continue; fi
    if cmp -s <(renumbered <"$linux") <(lf_only "$windows" | renumbered); then
      echo "compare: $doc: the $kind outputs number the shared objects otherwise"
      continue
    fi
    fail "$doc: the $kind outputs differ (Linux -, Windows +):"
    diff -u <(renumbered <"$linux") <(lf_only "$windows" | renumbered) | head -40 >&2 || true
  done
  count=$((count + 1))
done
if [ "$failed" -ne 0 ]; then exit 1; fi
echo "compare: $count documents read and written alike by the Linux tool and tavex.exe"
