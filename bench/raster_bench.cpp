// The rasteriser against Mesa's llvmpipe (OSMesa, all work on the calling
// thread) on the eight grid scenes: the per-pixel image gate first, then
// frame times side by side, then frames per second and their ratio.
// Depends on Google Benchmark, the peer and platform/display for PNG files.
//
//   bench_raster [--save=FOLDER] [--benchmark_repetitions=N] [...]
// Run it pinned to one core (taskset -c N) in several fresh processes and
// compare the ratios; absolute figures of shared machines are not stable.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "image_gate.h"
#include "median_collector.h"
#include "platform/display/png_io.h"
#include "raster_scenes.h"

namespace {

struct Entry {
  SceneKind kind;
  GlimmerScene ours;
  PeerScene* peer = nullptr;
  ImageComparison gate;
};

}  // namespace

int main(int argc, char** argv) {
  // All of llvmpipe's work on the calling thread, and all of ours.
  setenv("LP_NUM_THREADS", "0", 1);
  raster_threads_set(1);
  setenv("GALLIUM_DRIVER", "llvmpipe", 1);

  std::string save_folder;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--save=", 7) == 0) {
      save_folder = argv[i] + 7;
      continue;
    }
    args.push_back(argv[i]);
  }
  benchmark_start(args);

  const SceneMode modes[] = {SceneMode::gouraud, SceneMode::tex, SceneMode::fog, SceneMode::blend};
  const int sizes[][2] = {{50, 30}, {150, 100}};
  std::vector<Entry*> entries;
  for (auto& size : sizes)
    for (SceneMode mode : modes) {
      auto* e = new Entry;
      e->kind = SceneKind{size[0], size[1], mode};
      glimmer_scene_init(e->ours, e->kind);
      std::string error;
      e->peer = peer_scene_create(e->kind, error);
      if (!e->peer) {
        std::fprintf(stderr, "%s: the peer could not be set up: %s\n", e->kind.name().c_str(), error.c_str());
        return 1;
      }
      // The gate: one frame of each, compared.
      glimmer_scene_frame(e->ours);
      peer_scene_bind(e->peer);
      peer_scene_frame(e->peer);
      // Only the pixels the grid covers count, not the clear around it.
      e->gate = compare_images(e->ours.color.data(), peer_scene_pixels(e->peer).data(), e->ours.color.size(),
                               raster_pixel(0, 0, 64));
      if (!save_folder.empty()) {
        std::string base = save_folder + "/" + e->kind.name();
        for (char& c : base)
          if (c == ' ') c = '_';
        png_write(base + "_glimmer.png", rgb565_to_image(e->ours.color.data(), kSceneWidth, kSceneHeight, kSceneWidth));
        png_write(base + "_llvmpipe.png",
                  rgb565_to_image(peer_scene_pixels(e->peer).data(), kSceneWidth, kSceneHeight, kSceneWidth));
      }
      entries.push_back(e);
    }

  for (Entry* e : entries) {
    benchmark::RegisterBenchmark(("glimmer/" + e->kind.name()).c_str(),
                                 [e](benchmark::State& st) {
                                   for (auto _ : st) {
                                     glimmer_scene_frame(e->ours);
                                     benchmark::DoNotOptimize(e->ours.color.data());
                                   }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("llvmpipe/" + e->kind.name()).c_str(),
                                 [e](benchmark::State& st) {
                                   peer_scene_bind(e->peer);
                                   for (auto _ : st) peer_scene_frame(e->peer);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  MedianCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);

  if (!entries.empty()) std::printf("\npeer: %s, LP_NUM_THREADS=0\n", peer_scene_renderer(entries[0]->peer).c_str());
  std::printf("\n%-12s %10s %10s %7s   image gate: mean at most %.0f, off by more than %d on at most %.1f %%\n",
              "scene", "glimmer", "llvmpipe", "ratio", kGateMeanLimit, kGateOffThreshold, kGateOffShareLimit * 100);
  for (Entry* e : entries) {
    const std::string n = e->kind.name();
    const auto ours = collector.median.find("glimmer/" + n), peer = collector.median.find("llvmpipe/" + n);
    if (ours == collector.median.end() || peer == collector.median.end()) continue;
    const double fps_ours = 1000.0 / ours->second, fps_peer = 1000.0 / peer->second;
    const bool passed = e->gate.passed();
    std::printf("%-12s %8.1f/s %8.1f/s %6.2fx   %s %s\n", n.c_str(), fps_ours, fps_peer,
                passed ? fps_ours / fps_peer : 0.0, e->gate.summary().c_str(),
                passed ? "passed" : "FAILED: ratio does not count");
  }
  for (Entry* e : entries) {
    peer_scene_destroy(e->peer);
    delete e;
  }
  return 0;
}
