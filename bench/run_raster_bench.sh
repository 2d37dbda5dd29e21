#!/usr/bin/env bash
# Runs bench_raster in several fresh processes pinned to one core and prints,
# per scene, the median of the frame rates and of the ratios over the runs.
#   bench/run_raster_bench.sh BUILD_DIR [RUNS] [CORE]
set -euo pipefail
build=${1:?build folder configured with -DGLIMMER_BENCH=ON}
runs=${2:-5}
core=${3:-2}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for ((i = 0; i < runs; ++i)); do
  taskset -c "$core" "$build/bench/bench_raster" --benchmark_repetitions=5 2>/dev/null |
    awk '/^[0-9]+k / && /passed|FAILED/ { print }' >>"$out"
done
echo "median over $runs runs on core $core"
printf "%-12s %10s %10s %7s\n" scene glimmer llvmpipe ratio
for scene in "3k gouraud" "3k tex" "3k fog" "3k blend" "30k gouraud" "30k tex" "30k fog" "30k blend"; do
  grep "^$scene " "$out" | awk -v s="$scene" '
    { n++; g[n] = $3 + 0; l[n] = $4 + 0; r[n] = $5 + 0 }
    function median(a, n,   i, j, t) {
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    END { if (n) printf "%-12s %8.1f/s %8.1f/s %6.2fx\n", s, median(g, n), median(l, n), median(r, n) }'
done
