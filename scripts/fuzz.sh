#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each one briefly.
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DGLIMMER_FUZZ=ON -DGLIMMER_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-fuzz -j"$(nproc)"
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
for target in build-fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  mkdir -p "$corpus/$name"
  echo "fuzzing $name for ${seconds}s"
  # The kept corpus (fuzz/corpus/NAME, from scripts/fuzz-campaign.sh) seeds
  # the run; new inputs go to the temporary folder only.
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  "$target" -max_total_time="$seconds" -rss_limit_mb=2048 "$corpus/$name" "${seeds[@]}" >"$corpus/$name.log" 2>&1 || {
    tail -40 "$corpus/$name.log"
    exit 1
  }
done
