#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time, all at once, each from its
# corpus in fuzz/corpus/<name>/ (copied, so the committed corpus stays as it is). Fails when
# any target finds a crash, a leak, undefined behaviour, a timeout or runs out of memory;
# the input that did it is kept in the build folder.
#
#   fuzz/run.sh [SECONDS_PER_TARGET [BUILD_DIR [TARGET...]]]
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET=${1:-60}
BUILD=${2:-build-fuzz}
shift $(( $# > 2 ? 2 : $# ))
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for program in "$BUILD"/fuzz/fuzz_*; do
    [ -x "$program" ] && targets+=("$(basename "$program")")
  done
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no fuzz targets in $BUILD/fuzz; build with -DTAVEX_FUZZ=ON first" >&2
  exit 2
fi

OUT="$BUILD/fuzz-run"
rm -rf "$OUT"
mkdir -p "$OUT"
pids=()
for target in "${targets[@]}"; do
  name=${target#fuzz_}
  mkdir -p "$OUT/$name/corpus"
  if [ -d "fuzz/corpus/$name" ]; then cp -r "fuzz/corpus/$name/." "$OUT/$name/corpus/"; fi
  # The target's own dictionary, else the dialect's words.
  dict=fuzz/dict/$name.dict
  [ -f "$dict" ] || dict=fuzz/dict/model.dict
  "$BUILD/fuzz/$target" -max_total_time="$SECONDS_PER_TARGET" -timeout=30 -rss_limit_mb=2560 \
    -dict="$dict" -print_final_stats=1 -artifact_prefix="$OUT/$name/" "$OUT/$name/corpus" \
    >"$OUT/$name/log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  name=${targets[$i]#fuzz_}
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$OUT/$name/log")
    echo "fuzz: ${targets[$i]}: ${runs:-?} executions in ${SECONDS_PER_TARGET} s, nothing found"
  else
    status=1
    echo "fuzz: ${targets[$i]}: FINDING (log and input in $OUT/$name/)"
    # The target's own message comes just before the sanitizer's report.
    awk '/ERROR: /{for(i=NR-6;i<NR;i++) if(i in l) print l[i]; print; n=NR} {l[NR]=$0}
         /SUMMARY|Test unit written/{print}' "$OUT/$name/log" | head -30 || true
  fi
done
exit $status
