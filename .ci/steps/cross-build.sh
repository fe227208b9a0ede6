#!/usr/bin/env bash
# The module and the host libraries as 32-bit Windows DLLs, with their export tables checked.
set -euo pipefail
scripts/cross-build-windows.sh build-windows
