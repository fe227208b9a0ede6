#!/usr/bin/env bash
# valgrind memcheck over the core tests of the ordinary build (the one `make test` made):
# no invalid access, no use of uninitialised memory, no leak. The set is chosen to stay
# fast; the sanitizer run covers every test.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${VALGRIND_BUILD:-build}
LOGS="$BUILD/valgrind"
mkdir -p "$LOGS"

# program [gtest filter]
programs=(
  "base/base_test_tavex_base -ObjectBase.FailedHandleAllocation*"  # replaces operator new, as valgrind does
  "xml/xml_test_values"
  "xml/xml_test_scanner"
  "xml/xml_test_parser"
  "xml/xml_test_reader"
  "xml/xml_test_writer"
  "model/model_test_child_rules"
  "model/model_test_copying"
  "model/model_test_documents"
  "model/model_test_layouts"
  "model/model_test_deep_document"
  "host/host_test_properties"
  "host/host_test_documents"
  "vornel/vornel_test_runtime"
)

run_one() {
  local program=$1 filter=${2:-}
  local name
  name=$(basename "$program")
  if valgrind -q --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect \
      "$BUILD/tests/$program" ${filter:+--gtest_filter="$filter"} >"$LOGS/$name.log" 2>&1; then
    echo "valgrind: $name clean"
  else
    echo "valgrind: $name FAILED"; cat "$LOGS/$name.log"; return 1
  fi
}
export -f run_one
export BUILD LOGS

printf '%s\n' "${programs[@]}" |
  xargs -P "${JOBS:-$(nproc)}" -I{} bash -c 'run_one {}'
