#!/usr/bin/env bash
# Runs the brain-pass benchmark and its Lua peers side by side: ROUNDS rounds,
# each program in a fresh process pinned to one core, then the checksum gate
# and the ratios of the medians over the rounds.
#
#   bench/brain_pass_run.sh [BUILD_DIR] [ROUNDS] [CORE]
#
# BUILD_DIR is a build with -DGLIMMER_BENCH=ON (default: build); ROUNDS
# defaults to 5, CORE to 2. Extra Google Benchmark flags may be given in
# BENCH_FLAGS (for example --benchmark_repetitions=3).
set -euo pipefail
build="${1:-build}"
rounds="${2:-5}"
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
    # shellcheck disable=SC2086
    taskset -c "$core" "$dir/$p" ${BENCH_FLAGS:-} 2>/dev/null | grep -E '^(RESULT|CHECKSUM) ' >>"$results" || {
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
  $1 == "CHECKSUM" {
    if ($4 != "") bad[$2] = 1
    if (!($2 in sum)) sum[$2] = $3; else if (sum[$2] != $3) bad[$2] = 1
  }
  END {
    if (!("glimmer_shared" in count)) { compile_report(); exit 0 }
    reference = sum["glimmer_shared"]
    gate = 1
    printf "checksum gate (after 3000 tics, reference %s):\n", reference
    for (p in sum) {
      ok = !(p in bad) && sum[p] == reference
      if (!ok) gate = 0
      printf "  %-22s %s %s\n", p, sum[p], ok ? "passed" : "FAILED"
    }
    if (!gate) { print "the gate failed: no ratio counts"; exit 1 }
    split("cpp_O2 luajit_ffi_shared luajit_ffi_distinct lua54_c_api", peers, " ")
    ours = median("glimmer_shared"); distinct = median("glimmer_distinct")
    printf "\nbrain pass, ns per element brain run (median of %d processes)\n", rounds
    printf "  %-22s %9.1f\n", "glimmer_shared", ours
    printf "  %-22s %9.1f\n", "glimmer_distinct", distinct
    printf "  %-22s %9s   %-16s %s\n", "peer", "ns", "peer/shared", "peer/distinct"
    for (k = 1; k <= 4; ++k) {
      p = peers[k]
      if (!(p in count)) continue
      m = median(p)
      printf "  %-22s %9.1f   %-16.2f %.2f\n", p, m, m / ours, m / distinct
    }
    printf "\n"
    compile_report()
  }
  function compile_report(   c, k, p, m, loads) {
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
