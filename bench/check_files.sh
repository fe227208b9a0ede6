#!/usr/bin/env bash
# `tavex check` of many small files on all cores against the same run on one core: a folder
# of 500 model files (the examples, copied), checked with -r, the two runs interleaved
# round by round in alternating order. Prints each round's wall-clock times and their
# ratio (one core / all cores), then the median and the worst round's ratio.
#
#   bench/check_files.sh [BUILD_DIR]
#   BENCH_CHECK_FILES (500), BENCH_CHECK_ROUNDS (9), BENCH_DIR (where files go; default
#   /dev/shm)
set -euo pipefail
. "$(dirname "$0")/tool_bench.sh" "${1:-build-bench}" check
files=${BENCH_CHECK_FILES:-500}
rounds=${BENCH_CHECK_ROUNDS:-9}
examples=(examples/*.xml)
for ((i = 0; i < files; ++i)); do
  cp "${examples[i % ${#examples[@]}]}" "$folder/model_$i.xml"
done
cores=$(nproc)

# Wall-clock milliseconds of one run; a run that does not pass fails the benchmark.
timed() {
  local start end
  start=$(date +%s%N)
  "$TOOL" check -r "$folder" "$@" 2>/dev/null || { echo "bench: check failed" >&2; exit 1; }
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

echo "tavex check -r: $files files ($(du -sk "$folder" | cut -f1) KB), $cores cores, $rounds rounds"
printf '%-6s %12s %14s %8s\n' round "-j 1 (ms)" "-j $cores (ms)" ratio
ratios=()
timed -j 1 >/dev/null  # a first run warms the page cache and the module's loading
for ((r = 1; r <= rounds; ++r)); do
  if ((r % 2)); then
    one=$(timed -j 1)
    all=$(timed)
  else
    all=$(timed)
    one=$(timed -j 1)
  fi
  ratio=$(awk -v a="$one" -v b="$all" 'BEGIN { printf "%.2f", a / (b > 0 ? b : 1) }')
  ratios+=("$ratio")
  printf '%-6s %12s %14s %8s\n' "$r" "$one" "$all" "$ratio"
done
printf '%s\n' "${ratios[@]}" | sort -g | awk -v cores="$cores" '
  { r[NR] = $1 }
  END {
    median = NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2
    printf "all %d cores against one: median %.2f times as fast, worst round %.2f\n", cores, median, r[1]
  }'
