#!/usr/bin/env bash
# A long campaign of generated hostile brains under AddressSanitizer and
# UndefinedBehaviorSanitizer: COUNT brains (default 100000) split over JOBS
# processes (default the cores), each with seeds of its own.
# Usage: scripts/hostile-brains.sh [COUNT] [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-100000}
jobs=${2:-$(nproc)}
build=build-sanitize
bash scripts/install-deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMMER_TESTS=ON -DGLIMMER_SANITIZE=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target test_brain
per=$(((count + jobs - 1) / jobs))
logs=$(mktemp -d)
pids=()
for ((j = 0; j < jobs; ++j)); do
  GLIMMER_HOSTILE_BRAINS=$per GLIMMER_HOSTILE_SEED=$((1 + j * per)) \
    "$build/tests/brain/test_brain" --gtest_filter='HostileGenerator.*' >"$logs/$j.log" 2>&1 &
  pids+=($!)
done
failed=0
for ((j = 0; j < jobs; ++j)); do
  if ! wait "${pids[$j]}"; then
    failed=1
    echo "seeds $((1 + j * per)) to $(((j + 1) * per)) failed:"
    tail -30 "$logs/$j.log"
  fi
done
grep -h "generated projects compiled" "$logs"/*.log || true
rm -rf "$logs"
[ "$failed" = 0 ] && echo "every generated brain ran: $((per * jobs)) projects of three brains"
exit "$failed"
