#!/usr/bin/env bash
# Runs the compile of 256 distinct brains of about 50 lines (read from their
# files and compiled) against LuaJIT's loadstring and Lua 5.4's load of the
# same behaviour as 256 distinct chunks: ROUNDS rounds, each program in a
# fresh process pinned to one core, then the medians over the rounds and
# their ratios. Only the compile benchmarks run (brain_pass_run.sh runs them
# together with the brain pass).
#
#   bench/brain_compile_run.sh [BUILD_DIR] [ROUNDS] [CORE]
#
# BUILD_DIR is a build with -DGLIMMER_BENCH=ON (default: build); ROUNDS
# defaults to 7, CORE to 2. Each program refuses to report when a brain does
# not compile or a chunk does not load.
set -euo pipefail
BENCH_FLAGS="--benchmark_filter=_compile_|_load ${BENCH_FLAGS:-}" \
  exec "$(dirname "$0")/brain_pass_run.sh" "${1:-build}" "${2:-7}" "${3:-2}"
