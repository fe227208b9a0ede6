# Shared opening of the benchmarks that time the tool as a process: sourced with the build
# folder and a name for the scratch folder. Sets TOOL (the tool of that build, which must
# exist) and folder (a scratch folder, on /dev/shm where there is one, removed on exit).
#
#   . bench/tool_bench.sh BUILD_DIR NAME
cd "$(dirname "${BASH_SOURCE[0]}")/.."
BUILD=${1:-build-bench}
TOOL="$BUILD/tools/tavex"
if [ ! -x "$TOOL" ]; then
  echo "bench: $TOOL is missing; build it first" >&2
  exit 2
fi
base=${BENCH_DIR:-/dev/shm}
[ -d "$base" ] || base=${TMPDIR:-/tmp}
folder=$(mktemp -d "$base/tavex-$2-bench-XXXXXX")
trap 'rm -rf "$folder"' EXIT
