#!/usr/bin/env bash
# The 32-bit Windows build where it is meant to run: Wine installed when missing, then the
# cross build (DLL exports checked), its tests under Wine, the comparison of what
# tavex.exe reads and writes with the Linux tool's, and the zip for Windows users, made and
# run unpacked alone. Bounded: a hung Wine process ends the step instead of the whole run.
set -euo pipefail
scripts/setup.sh windows
export JOBS=${JOBS:-$(nproc)}
timeout --kill-after=30 1200 scripts/test-windows.sh build-windows build
