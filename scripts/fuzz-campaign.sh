#!/usr/bin/env bash
# A fuzzing campaign: every fuzz target (ASan and UBSan are built in) runs
# until it has made RUNS executions (default 1,000,000) or SECONDS have
# passed (default 3600), JOBS targets at once (default 6); TARGETs name the
# fuzz targets to run (fuzz_pcx_load ...), all of them when none is named.
# Each target's corpus lives in
# fuzz/corpus/NAME and is merged back minimised, so the inputs that reach the
# most code are kept. Prints the executions each target made.
# Usage: scripts/fuzz-campaign.sh [RUNS] [SECONDS] [JOBS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-1000000}
seconds=${2:-3600}
jobs=${3:-6}
shift $(( $# < 3 ? $# : 3 ))
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DGLIMMER_FUZZ=ON -DGLIMMER_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$jobs"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Inputs that made a target fail are kept here, and its log beside them.
artifacts=build-fuzz/artifacts
mkdir -p "$artifacts"
run_target() {
  local target=$1 name failed=0
  name=$(basename "$target")
  mkdir -p "fuzz/corpus/$name" "$work/$name"
  "$target" -runs="$runs" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$name-" "$work/$name" "fuzz/corpus/$name" >"$work/$name.log" 2>&1 || failed=1
  if [ $failed = 1 ]; then
    cp "$work/$name.log" "$artifacts/$name.log"
    echo "$name: FAILED after $(grep -m1 stat::number_of_executed_units "$work/$name.log" | awk '{print $2}')" \
      "executions (input and log in $artifacts/)"
    tail -40 "$work/$name.log"
    return 1
  fi
  mkdir -p "$work/$name.min"
  "$target" -merge=1 "$work/$name.min" "fuzz/corpus/$name" "$work/$name" >/dev/null 2>&1 || true
  if [ -n "$(ls -A "$work/$name.min")" ]; then
    rm -rf "fuzz/corpus/$name"
    mv "$work/$name.min" "fuzz/corpus/$name"
  fi
  echo "$name: $(grep -m1 stat::number_of_executed_units "$work/$name.log" | awk '{print $2}') executions," \
    "$(grep -m1 stat::average_exec_per_sec "$work/$name.log" | awk '{print $2}') per second," \
    "$(ls "fuzz/corpus/$name" | wc -l) inputs kept"
}
export -f run_target
export runs seconds work artifacts
status=0
if [ $# -gt 0 ]; then
  targets=("${@/#/build-fuzz/fuzz/}")
else
  targets=(build-fuzz/fuzz/fuzz_*)
fi
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_target {}' || status=1
exit $status
