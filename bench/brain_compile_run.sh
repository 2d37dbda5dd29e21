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
build="${1:-build}"
rounds="${2:-7}"
core="${3:-2}"
dir="$build/bench"
programs=(bench_brain_pass bench_brain_pass_luajit bench_brain_pass_lua54)
for p in "${programs[@]}"; do
  if [ ! -x "$dir/$p" ]; then
    echo "missing $dir/$p: build with -DGLIMMER_BENCH=ON (and scripts/install-deps.sh --bench)" >&2
    exit 1
  fi
done
results="$(mktemp)"
trap 'rm -f "$results"' EXIT
for ((r = 1; r <= rounds; ++r)); do
  for p in "${programs[@]}"; do
    echo "round $r/$rounds: $p" >&2
    taskset -c "$core" "$dir/$p" --benchmark_filter='_compile_|_load' 2>/dev/null | grep -E '^RESULT ' >>"$results" || {
      echo "$p failed" >&2
      exit 1
    }
  done
done
awk -v rounds="$rounds" '
  function median(name,   n, i, j, t, v) {
    n = count[name]
    for (i = 1; i <= n; ++i) v[i] = value[name, i]
    for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  $1 == "RESULT" { value[$2, ++count[$2]] = $3 }
  END {
    if (!("glimmer_compile_256" in count)) { print "no result of glimmer_compile_256"; exit 1 }
    c = median("glimmer_compile_256")
    printf "compile of 256 brains of about 50 lines, ms for all 256 (median of %d processes)\n", rounds
    printf "  %-22s %9.2f\n", "glimmer_compile_256", c * 256 / 1e6
    split("luajit_loadstring_256 lua54_load_256", loads, " ")
    for (k = 1; k <= 2; ++k) {
      p = loads[k]
      if (!(p in count)) continue
      m = median(p)
      printf "  %-22s %9.2f   glimmer/peer %.2f\n", p, m * 256 / 1e6, c / m
    }
  }' "$results"
