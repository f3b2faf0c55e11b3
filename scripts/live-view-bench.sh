#!/usr/bin/env bash
# Builds the Release benchmark tree and takes every live-display figure of docs/benchmarks.md
# in one go: scripts/live-view-bench.sh [OUTPUT_FOLDER] [SECONDS]
#   1. at rest: nothing connected and 16 tiles waiting for a recorder that is not there (30 s
#      each), then 1, 4, 9 and 16 tiles against the paced plain decoding and GStreamer;
#   2. the same tiles with stress-ng --cpu $(nproc) beside each measured window;
#   3. the accelerated display at 16 tiles, at rest and with stress-ng beside it;
#   4. the operator's actions (a drop onto an empty tile, the layout 1 -> 16, one camera and
#      back), 10 runs each, at rest and with stress-ng beside them.
# scripts/live-view-bench.sh --actions [--quick] [OUTPUT_FOLDER] takes only the last ones
# (--quick: 3 runs each, a few minutes).
# Each run's output goes to OUTPUT_FOLDER (default build/bench/results), headed by the
# machine's load (uptime) before it; the exit status is 1 when a target was missed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
actions_only=0
runs=10
while [[ $# -gt 0 && $1 == --* ]]; do
  case $1 in
    --actions) actions_only=1 ;;
    --quick) runs=3 ;;
    *) echo "usage: $0 [--actions [--quick]] [OUTPUT_FOLDER] [SECONDS]" >&2; exit 2 ;;
  esac
  shift
done
out=${1:-$root/build/bench/results}
seconds=${2:-20}
build=$root/build/bench
mkdir -p "$out"
if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKP_BUILD_TESTS=OFF >/dev/null || exit 2
fi
cmake --build "$build" --target Redirorurazur live_view_bench kp_pilote -- -j"$(nproc)" >/dev/null || exit 2
bench=("$build/bench/live_view_bench" --cache "$build/bench" --seconds "$seconds")
status=0
run() {
  local name=$1; shift
  { echo "# $(date -u '+%F %T') uptime: $(uptime)"; echo "# live_view_bench $*"; } | tee "$out/$name.txt"
  "${bench[@]}" "$@" 2>&1 | tee -a "$out/$name.txt"
  [[ ${PIPESTATUS[0]} -eq 0 ]] || status=1
  echo "# after: $(uptime)" | tee -a "$out/$name.txt"
}
if [[ $actions_only -eq 0 ]]; then
  run rest --idle 30 --counts 1,4,9,16
  run stress --idle 0 --counts 16 --stress
  run accelerated --accelerated --idle 0 --counts 16
  run accelerated-stress --accelerated --idle 0 --counts 16 --stress
fi
run actions --actions --runs "$runs"
run actions-stress --actions --runs "$runs" --stress
echo "figures in $out"
exit $status
