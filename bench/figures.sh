#!/usr/bin/env bash
# Measures every figure of bench/figures.table beside its peer and prints one Markdown table:
# for each figure and document the medians of tavex and of the peer over interleaved rounds,
# their ratio in the median and in the worst round, the goal, and whether it is met.
#
#   bench/figures.sh [BUILD_DIR]      (a build configured with -DTAVEX_BENCH=ON)
#   FIGURES_ROUNDS   rounds (default 7); in each, every row runs tavex and its peer in turn,
#                    in the opposite order every other round, and the rows themselves run
#                    forwards and backwards by turns
#   FIGURES_REPEAT   runs of each side in a round (default: 15 for documents up to 100 KB,
#                    fewer above, one from 10 MB); the round's figure is their median
#   FIGURES_SCALE    divides every size and shape count, for a quick run (default 1)
#   FIGURES_HUGE     1 measures the 1 GB rows too (about 1 GB in BENCH_DIR while they run)
#   FIGURES_ONLY     a grep -E pattern: only the figures whose name matches
#   BENCH_DIR        where documents and written files go (default /dev/shm, else /tmp)
#
# A row's figure is its measure of tavex's command divided by the document's bytes, against
# the same of the peer, so that the two may read documents of different sizes.
set -euo pipefail
. "$(dirname "$0")/tool_bench.sh" "${1:-build-bench}" figures
PHASE="$BUILD/bench/tavex_bench_phase"
GENERATE="$BUILD/bench/tavex_generate"
for program in "$PHASE" "$GENERATE"; do
  if [ ! -x "$program" ]; then
    echo "bench: $program is missing; build with -DTAVEX_BENCH=ON first" >&2
    exit 2
  fi
done
rounds=${FIGURES_ROUNDS:-7}
scale=${FIGURES_SCALE:-1}
huge=${FIGURES_HUGE:-0}
only=${FIGURES_ONLY:-}

trim() {
  local text=$1
  text=${text#"${text%%[![:space:]]*}"}
  echo "${text%"${text##*[![:space:]]}"}"
}

# Bytes a size names ("10k", "100m", "1g"), before scaling.
size_bytes() {
  case $1 in
    *k) echo $((${1%k} * 1000)) ;;
    *m) echo $((${1%m} * 1000000)) ;;
    *g) echo $((${1%g} * 1000000000)) ;;
    *) echo "bench: bad size $1" >&2; exit 2 ;;
  esac
}

# The path of the document a name gives (a size, or a shape), made on first use.
declare -A documents=()
document() {
  local doc_name=$1 path
  if [ -z "${documents[$doc_name]:-}" ]; then
    path="$folder/doc-${doc_name//\//-}.xml"
    case $doc_name in
      shape/*/*)
        local rest=${doc_name#shape/}
        local count=$((${rest#*/} / scale))
        "$GENERATE" --shape "${rest%%/*}" $((count > 0 ? count : 1)) "$path" 2>/dev/null ;;
      */flat)
        local kb=$(($(size_bytes "${doc_name%/flat}") / scale / 1024))
        "$GENERATE" --flat $((kb > 0 ? kb : 1)) "$path" 2>/dev/null ;;
      *)
        local kb=$(($(size_bytes "$doc_name") / scale / 1024))
        "$GENERATE" $((kb > 0 ? kb : 1)) "$path" 2>/dev/null ;;
    esac
    documents[$doc_name]=$path
  fi
}

# The rows' cells (one per figure and document), as parallel arrays.
cell_figure=() cell_doc=() cell_measure=() cell_tavex=() cell_peer=() cell_goal=()
cell_every=() cell_repeat=() cell_bytes=() cell_peer_bytes=()
skipped=()

# A command of a row with its words filled in for the document `doc_name`. Sets `expanded` and
# `expanded_doc` (the first document the command names).
expand() {
  local command=$1 doc_name=$2 word out=() other
  expanded_doc=""
  for word in $command; do
    case $word in
      "{phase}") out+=("$PHASE") ;;
      "{tool}") out+=("$TOOL") ;;
      "{spawn}") out+=("$PHASE" spawn) ;;
      "{out}") out+=("$folder/written.xml") ;;
      "{calls}")
        local bytes
        bytes=$(stat -c %s "${documents[$doc_name]}")
        local calls=$((20000000 / bytes))
        out+=($((calls < 3 ? 3 : calls > 2000 ? 2000 : calls))) ;;
      "{doc}")
        out+=("${documents[$doc_name]}")
        [ -n "$expanded_doc" ] || expanded_doc=${documents[$doc_name]} ;;
      "{doc:"*"}")
        other=${word#"{doc:"}
        other=${other%"}"}
        document "$other"
        out+=("${documents[$other]}")
        [ -n "$expanded_doc" ] || expanded_doc=${documents[$other]} ;;
      "{bin:"*"}")
        other=${word#"{bin:"}
        other=$(command -v "${other%"}"}") || { echo "bench: $word is not on PATH" >&2; exit 2; }
        out+=("$other") ;;
      *) out+=("$word") ;;
    esac
  done
  expanded="${out[*]}"
}

while IFS= read -r line; do
  case $line in '#'* | '') continue ;; esac
  IFS='|' read -r figure measure tavex peer doc_names goal every <<<"$line"
  figure=$(trim "$figure")
  [ -z "$only" ] || echo "$figure" | grep -Eq -- "$only" || continue
  IFS=',' read -ra doc_name_list <<<"$doc_names"
  for doc_name in "${doc_name_list[@]}"; do
    doc_name=$(trim "$doc_name")
    if [ "$huge" != 1 ] && [[ $doc_name =~ ^[0-9]+g ]]; then
      skipped+=("$figure at $doc_name")
      continue
    fi
    document "$doc_name"
    cell_figure+=("$figure")
    cell_doc+=("$doc_name")
    cell_measure+=("$(trim "$measure")")
    expand "$(trim "$tavex")" "$doc_name"
    cell_tavex+=("$expanded")
    cell_bytes+=("$(stat -c %s "$expanded_doc")")
    expand "$(trim "$peer")" "$doc_name"
    cell_peer+=("$expanded")
    cell_peer_bytes+=("$(stat -c %s "$expanded_doc")")
    cell_goal+=("$(trim "$goal")")
    cell_every+=("$(trim "$every")")
    bytes=$(stat -c %s "${documents[$doc_name]}")
    if [ -n "${FIGURES_REPEAT:-}" ]; then
      cell_repeat+=("$FIGURES_REPEAT")
    elif ((bytes <= 200000)); then
      cell_repeat+=(15)
    elif ((bytes <= 10000000)); then
      cell_repeat+=(5)
    else
      cell_repeat+=(1)
    fi
  done
done <"bench/figures.table"
cells=${#cell_figure[@]}
if ((cells == 0)); then
  echo "bench: no figure to measure" >&2
  exit 2
fi

# The measure of one run of a command (" + " adds commands' measures).
measure_of() {
  local measure=$1 command=$2 total=0 part line fields
  local column
  case $measure in
    cpu) column=1 ;;
    peak) column=3 ;;
    wall) column=5 ;;
    *) echo "bench: unknown measure $measure" >&2; exit 2 ;;
  esac
  while [ -n "$command" ]; do
    part=${command%% + *}
    [ "$part" = "$command" ] && command="" || command=${command#* + }
    line=$($part | tail -n 1) || { echo "bench: failed: $part" >&2; exit 1; }
    read -ra fields <<<"$line"
    if [[ $part == "$PHASE spawn "* ]] && [ "${fields[3]}" != 0 ]; then
      echo "bench: exit status ${fields[3]}: ${part#"$PHASE spawn "}" >&2
      exit 1
    fi
    total=$(awk -v a="$total" -v b="${fields[column - 1]}" 'BEGIN { printf "%.9g", a + b }')
    rm -f "$folder/written.xml"
  done
  echo "$total"
}

median() {
  printf '%s\n' "$@" | sort -g |
    awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Every run: "cell round side value" lines, side t (tavex) or p (peer).
results="$folder/results"
: >"$results"
started=$(date +%s)
for ((r = 1; r <= rounds; ++r)); do
  for ((n = 0; n < cells; ++n)); do
    c=$((r % 2 ? n : cells - 1 - n))
    measure=${cell_measure[c]}
    t_values=() p_values=()
    for ((k = 0; k < cell_repeat[c]; ++k)); do
      if (((r + k) % 2)); then
        t_values+=("$(measure_of "$measure" "${cell_tavex[c]}")")
        p_values+=("$(measure_of "$measure" "${cell_peer[c]}")")
      else
        p_values+=("$(measure_of "$measure" "${cell_peer[c]}")")
        t_values+=("$(measure_of "$measure" "${cell_tavex[c]}")")
      fi
    done
    echo "$c $r t $(median "${t_values[@]}")" >>"$results"
    echo "$c $r p $(median "${p_values[@]}")" >>"$results"
  done
  echo "round $r of $rounds done ($(($(date +%s) - started)) s)" >&2
done

# The table.
cell_info="$folder/cells"
: >"$cell_info"
for ((c = 0; c < cells; ++c)); do
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$c" "${cell_figure[c]}" "${cell_doc[c]}" \
    "${cell_measure[c]}" "${cell_goal[c]}" "${cell_every[c]}" "${cell_bytes[c]}" \
    "${cell_peer_bytes[c]}" >>"$cell_info"
done
echo "Figures of $rounds interleaved rounds (medians; worst: the round furthest from the goal)"
[ "$scale" = 1 ] || echo "Sizes divided by $scale."
echo
awk -F'\t' -v results="$results" '
  function med(list, n,    i, j, t, v) {
    split(list, v, " ")
    for (i = 2; i <= n; ++i) for (j = i; j > 1 && v[j - 1] > v[j]; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  function shown(value, measure, bytes) {
    if (measure == "peak") return sprintf("%.1f MB (%.2fx file)", value * 1024 / 1e6, value * 1024 / bytes)
    if (value >= 1) return sprintf("%.3f s", value)
    if (value >= 0.001) return sprintf("%.2f ms", value * 1e3)
    return sprintf("%.0f us", value * 1e6)
  }
  BEGIN {
    while ((getline line < results) > 0) {
      split(line, f, " ")
      key = f[1] SUBSEP f[2]
      if (f[3] == "t") t[key] = f[4]; else p[key] = f[4]
      if (f[2] > rounds) rounds = f[2]
    }
    print "| figure | document | tavex | peer | ratio | worst round | goal | met |"
    print "|---|---|---:|---:|---:|---:|---|---|"
  }
  {
    c = $1; measure = $4; goal = $5; every = $6; bytes = $7; peer_bytes = $8
    split(goal, g, " ")
    kind = g[1]; op = g[2]; bound = g[3] + 0
    tl = ""; pl = ""; rl = ""; worst = ""
    for (r = 1; r <= rounds; ++r) {
      key = c SUBSEP r
      tv = t[key] + 0; pv = p[key] + 0
      if (kind == "faster") ratio = (pv / peer_bytes) / (tv > 0 ? tv / bytes : 1e-300)
      else if (kind == "slower") ratio = (tv / bytes) / (pv > 0 ? pv / peer_bytes : 1e-300)
      else ratio = tv * 1024 / bytes
      tl = tl " " tv; pl = pl " " pv; rl = rl " " ratio
      if (worst == "" || (kind == "faster" ? ratio < worst : ratio > worst)) worst = ratio
    }
    ratio = med(rl, rounds)
    judged = every == "yes" ? worst : ratio
    if (op == "") met = "reported"
    else if (op == ">=") met = judged >= bound ? "met" : "**missed**"
    else met = judged <= bound ? "met" : "**missed**"
    what = kind == "faster" ? "peer / tavex" : kind == "slower" ? "tavex / peer" : "x file"
    printf "| %s | %s | %s | %s | %.2f | %.2f | %s%s | %s |\n", $2, $3,
      shown(med(tl, rounds), measure, bytes), shown(med(pl, rounds), measure, peer_bytes),
      ratio, worst, (op == "" ? what : what " " op " " g[3]), (every == "yes" ? ", every round" : ""), met
  }' "$cell_info"
for s in "${skipped[@]}"; do echo "(not measured: $s; FIGURES_HUGE=1 measures it)"; done
