#!/usr/bin/env bash
# Runs bench_demo_scenes on one thread pinned to one core, then on THREADS
# threads pinned to as many cores, at one display size, and prints the two
# tables (frame rates and ratios from the same run each).
#   bench/run_demo_scenes.sh BUILD_DIR [THREADS] [FIRST_CORE] [--display=1024x768]
set -euo pipefail
build=${1:?build folder configured with -DGLIMMER_BENCH=ON}
threads=${2:-8}
core=${3:-2}
display=${4:---display=640x480}
echo "one thread, core $core"
taskset -c "$core" "$build/bench/bench_demo_scenes" "$display" --threads=1 2>/dev/null | sed -n '/^threads:/,$p'
echo
echo "$threads threads, cores $core-$((core + threads - 1))"
taskset -c "$core-$((core + threads - 1))" "$build/bench/bench_demo_scenes" "$display" --threads="$threads" 2>/dev/null |
  sed -n '/^threads:/,$p'
