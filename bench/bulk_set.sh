#!/usr/bin/env bash
# One `tavex set` of many operands on big models: 1,000 and 10,000 operands on models of
# 1,500 and 15,000 bodies, each operand choosing its body by index or by name. Every round
# runs every case, in an order that alternates round by round, beside its peers: the same
# set of one operand (reading, indexing and writing the model once) and `tavex get` of one
# value (reading it). An operand's cost is what the set takes beyond its one-operand peer,
# over the operands beyond the first; an edit that scales with the model would make the
# operand on the big model cost ten times the operand on the small one. Prints each case's
# times, then the median and the worst round of the big model's cost per operand against
# the small model's, of the whole set against the set of one operand and against the get.
# Where the operands together cost less than a run's noise (1,000 on the big model), the
# first ratio says little and the second shows how little they cost.
#
#   bench/bulk_set.sh [BUILD_DIR]
#   BENCH_BULK_ROUNDS (11), BENCH_DIR (where files go; default /dev/shm)
set -euo pipefail
. "$(dirname "$0")/tool_bench.sh" "${1:-build-bench}" bulk
rounds=${BENCH_BULK_ROUNDS:-11}

sizes=(1500 15000)
counts=(1000 10000)
for bodies in "${sizes[@]}"; do
  /usr/bin/python3 - "$bodies" "$folder/model_$bodies.xml" <<'PY'
import sys
count, path = int(sys.argv[1]), sys.argv[2]
body = """        <Body>
          <name>"body_{n}"</name>
          <mass>1</mass>
          <massUnits>"kg"</massUnits>
          <frames>
            <Frame ref = "{n}">
              <name>"CS1"</name>
              <position>0,0,0</position>
              <orientation>1,0,0,0,1,0,0,0,1</orientation>
            </Frame>
          </frames>
        </Body>
"""
with open(path, "w") as out:
    out.write('<?xml version="1.0"?>\n<KinovarXMLFile>\n  <subsystem>\n    <Subsystem>\n'
              '      <name>"plant"</name>\n      <bodies>\n')
    for n in range(1, count + 1):
        out.write(body.format(n=n))
    out.write("      </bodies>\n    </Subsystem>\n  </subsystem>\n</KinovarXMLFile>\n")
PY
done

# Wall-clock milliseconds of one run, to a tenth; a run that does not pass fails the
# benchmark.
timed() {
  local start end
  start=$(date +%s%N)
  "$TOOL" "$@" >/dev/null 2>&1 || { echo "bench: tavex $1 failed" >&2; exit 1; }
  end=$(date +%s%N)
  awk -v d="$((end - start))" 'BEGIN { printf "%.1f", d / 1000000 }'
}

# The operands of a case: body i of the model for the i-th operand, cycling through it.
operands() {
  local bodies=$1 count=$2 by=$3 i
  ops=()
  for ((i = 0; i < count; ++i)); do
    if [ "$by" = index ]; then
      ops+=("subsystem.bodies[$((i % bodies))].mass=2")
    else
      ops+=("subsystem.bodies[\"body_$((i % bodies + 1))\"].mass=2")
    fi
  done
}

cases=()
for count in "${counts[@]}"; do
  for by in index name; do
    for bodies in "${sizes[@]}"; do cases+=("$bodies $count $by"); done
  done
done
declare -A cost     # "bodies count by" -> per-operand microseconds, one per round
declare -A beyond   # "bodies count by" -> set time over the one-operand set's, one per round
declare -A against  # "bodies count by" -> set time over get time, one per round
echo "tavex set of many operands, $rounds rounds; peers: set of one operand, get of one value"
printf '%-6s %7s %7s %-6s %9s %9s %9s %14s\n' round bodies operands by "set (ms)" "one (ms)" \
  "get (ms)" "per operand"
timed get "$folder/model_${sizes[1]}.xml" 'subsystem.bodies[0].mass' >/dev/null  # warms the cache
for ((r = 1; r <= rounds; ++r)); do
  order=("${cases[@]}")
  if ((r % 2 == 0)); then
    order=()
    for ((c = ${#cases[@]} - 1; c >= 0; --c)); do order+=("${cases[c]}"); done
  fi
  for one in "${order[@]}"; do
    read -r bodies count by <<<"$one"
    model="$folder/model_$bodies.xml"
    operands "$bodies" "$count" "$by"
    read_ms=$(timed get "$model" 'subsystem.bodies[0].mass')
    first_ms=$(timed set "$model" -o "$folder/out.xml" "${ops[0]}")
    set_ms=$(timed set "$model" -o "$folder/out.xml" "${ops[@]}")
    micro=$(awk -v s="$set_ms" -v f="$first_ms" -v n="$count" \
      'BEGIN { printf "%.1f", (s - f) * 1000 / (n - 1) }')
    cost[$one]+="$micro "
    beyond[$one]+="$(awk -v s="$set_ms" -v f="$first_ms" 'BEGIN { printf "%.2f", s / (f > 0 ? f : 1) }') "
    against[$one]+="$(awk -v s="$set_ms" -v g="$read_ms" 'BEGIN { printf "%.2f", s / (g > 0 ? g : 1) }') "
    printf '%-6s %7s %7s %-6s %9s %9s %9s %11s us\n' "$r" "$bodies" "$count" "$by" "$set_ms" \
      "$first_ms" "$read_ms" "$micro"
  done
done

# The median and the worst (largest) of the numbers given.
median_worst() {
  printf '%s\n' "$@" | sort -g | awk '
    { r[NR] = $1 }
    END {
      median = NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2
      printf "median %.2f, worst round %.2f", median, r[NR]
    }'
}

echo
echo "cost per operand on ${sizes[1]} bodies against ${sizes[0]} (1: it does not grow with"
echo "the model; $((sizes[1] / sizes[0])): it grows as the model does), and the whole set on ${sizes[1]} bodies"
echo "against the set of one operand and against the get of one value:"
for count in "${counts[@]}"; do
  for by in index name; do
    read -ra small <<<"${cost[${sizes[0]} $count $by]}"
    read -ra big <<<"${cost[${sizes[1]} $count $by]}"
    ratios=()
    for ((r = 0; r < rounds; ++r)); do
      ratios+=("$(awk -v b="${big[r]}" -v s="${small[r]}" 'BEGIN { printf "%.2f", b / (s > 0 ? s : 0.1) }')")
    done
    read -ra more <<<"${beyond[${sizes[1]} $count $by]}"
    read -ra whole <<<"${against[${sizes[1]} $count $by]}"
    printf '  %5d operands by %-5s: per operand %s\n' "$count" "$by" "$(median_worst "${ratios[@]}")"
    printf '  %23s set/one %s; set/get %s\n' "" "$(median_worst "${more[@]}")" \
      "$(median_worst "${whole[@]}")"
  done
done
