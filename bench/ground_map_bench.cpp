// Ground-map building: the bounding-box build against the straightforward
// one (every cell of the 128 x 128 grid against every triangle) on a terrain
// of 10,000 triangles. Both builds are checked to give the same bytes, then
// timed side by side in this run, and the ratio of their medians printed.
// Depends on Google Benchmark and the scene's ground-map builder.
//
//   bench_ground_map [--benchmark_repetitions=N] [...]
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "median_collector.h"
#include "scene/ground.h"

namespace {

constexpr int kColumns = 100, kRows = 50;  // 2 x 100 x 50 = 10,000 triangles
constexpr uint32_t kListRoom = 16u << 20;

// Rolling ground over 200 m by 100 m in squares of 2 m, two triangles each.
std::vector<GroundTriangle> terrain() {
  auto height = [](int i, int j) {
    return int32_t(std::lround(3000 * std::sin(i * 0.21) * std::cos(j * 0.17) + 800 * std::sin((i + j) * 0.9)));
  };
  std::vector<GroundTriangle> t;
  for (int j = 0; j < kRows; ++j)
    for (int i = 0; i < kColumns; ++i) {
      const int32_t x0 = -100000 + 2000 * i, z0 = -50000 + 2000 * j, x1 = x0 + 2000, z1 = z0 + 2000;
      t.push_back({x0, height(i, j), z0, x0, height(i, j + 1), z1, x1, height(i + 1, j + 1), z1});
      t.push_back({x0, height(i, j), z0, x1, height(i + 1, j + 1), z1, x1, height(i + 1, j), z0});
    }
  return t;
}

struct Model {
  std::vector<GroundTriangle> triangles = terrain();
  std::vector<uint8_t> file = std::vector<uint8_t>(kGroundHeaderBytes + triangles.size() * sizeof(GroundTriangle) +
                                                   kGroundGridBytes + kListRoom);
  uint32_t build(GroundMapMethod method) {
    std::memcpy(file.data() + kGroundHeaderBytes, triangles.data(), triangles.size() * sizeof(GroundTriangle));
    return ground_map_build(file.data(), uint32_t(file.size()), int32_t(triangles.size()), 0, 64, method);
  }
};

Model& model() {
  static Model m;
  return m;
}

void BM_Straightforward(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(model().build(GroundMapMethod::reference));
}
void BM_BoundingBox(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(model().build(GroundMapMethod::fast));
}
BENCHMARK(BM_Straightforward)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BoundingBox)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

int main(int argc, char** argv) {
  Model& m = model();
  const uint32_t slow_size = m.build(GroundMapMethod::reference);
  const std::vector<uint8_t> slow(m.file.begin(), m.file.begin() + slow_size);
  const uint32_t fast_size = m.build(GroundMapMethod::fast);
  if (slow_size == 0 || slow_size != fast_size || std::memcmp(slow.data(), m.file.data(), slow_size) != 0) {
    std::fprintf(stderr, "the two builds differ: no timing\n");
    return 1;
  }
  std::printf("%zu triangles, map of %u bytes, both builds identical\n", m.triangles.size(), slow_size);
  benchmark::Initialize(&argc, argv);
  MedianCollector reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double slow_ms = reporter.median["BM_Straightforward"], fast_ms = reporter.median["BM_BoundingBox"];
  if (slow_ms > 0 && fast_ms > 0)
    std::printf("RESULT ground map build: bounding box %.3f ms, straightforward %.3f ms, %.1fx faster\n", fast_ms,
                slow_ms, slow_ms / fast_ms);
  benchmark::Shutdown();
  return 0;
}
