// The rasteriser against Mesa's llvmpipe (OSMesa) on pictures of the demo
// race: three moments of the drive the demo test makes (the start, the
// overtaking under the second gate, the run to the last checkpoint), with
// bilinear texels, fog, dithering, sprites, depth overlap and the head-up
// display. The pictures are recorded from a headless run, checked against
// the engine's own picture and the peer's through the image gate, then
// timed side by side.
//
//   bench_demo_scenes [--display=1024x768] [--threads=N] [--save=FOLDER] [benchmark options]
// --threads=N draws on N threads, ours and llvmpipe's (1: LP_NUM_THREADS=0,
// all work on the calling thread). Run it pinned (taskset) to as many cores
// as threads.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "demo_scenes.h"
#include "image_gate.h"
#include "median_collector.h"
#include "platform/display/png_io.h"

int main(int argc, char** argv) {
  std::string save_folder;
  int display_mode = 1, threads = 1;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--save=", 7) == 0) {
      save_folder = argv[i] + 7;
      continue;
    }
    if (std::strcmp(argv[i], "--display=1024x768") == 0) {
      display_mode = 16;
      continue;
    }
    if (std::strcmp(argv[i], "--display=640x480") == 0) continue;
    if (std::strncmp(argv[i], "--threads=", 10) == 0) {
      threads = std::atoi(argv[i] + 10);
      if (threads < 1 || threads > 64) {
        std::fprintf(stderr, "--threads takes 1 to 64\n");
        return 2;
      }
      continue;
    }
    args.push_back(argv[i]);
  }
  const std::string lp_threads = std::to_string(threads == 1 ? 0 : threads);
  setenv("LP_NUM_THREADS", lp_threads.c_str(), 1);
  setenv("GALLIUM_DRIVER", "llvmpipe", 1);
  raster_threads_set(threads);
  benchmark_start(args);

  std::vector<DemoScene> scenes;
  std::string error;
  if (!demo_scenes_record({112, 440, 800}, display_mode, scenes, error)) {
    std::fprintf(stderr, "the demo's pictures could not be recorded: %s\n", error.c_str());
    return 1;
  }
  struct Entry {
    const DemoScene* scene;
    DemoTarget ours;
    DemoPeer* peer = nullptr;
    ImageComparison engine, gate;
  };
  std::vector<Entry> entries(scenes.size());
  for (size_t i = 0; i < scenes.size(); ++i) {
    Entry& e = entries[i];
    const DemoScene& s = scenes[i];
    e.scene = &s;
    demo_target_init(e.ours, s);
    e.peer = demo_peer_create(s, error);
    if (!e.peer) {
      std::fprintf(stderr, "%s: the peer could not be set up: %s\n", s.name.c_str(), error.c_str());
      return 1;
    }
    demo_scene_draw(s, e.ours);
    demo_peer_bind(e.peer);
    demo_peer_frame(e.peer);
    // The replay against what the engine showed (the head-up display drawn
    // as one picture rounds its translucent plates differently), and the
    // peer against ours; every pixel counts.
    const size_t n = e.ours.color.size();
    e.engine = compare_images(e.ours.color.data(), s.engine_picture.data(), n, -1);
    e.gate = compare_images(e.ours.color.data(), demo_peer_pixels(e.peer).data(), n, -1);
    if (!save_folder.empty()) {
      std::string base = save_folder + "/demo_" + s.name;
      for (char& c : base)
        if (c == ' ') c = '_';
      png_write(base + "_glimmer.png", rgb565_to_image(e.ours.color.data(), s.width, s.height, s.width));
      png_write(base + "_llvmpipe.png", rgb565_to_image(demo_peer_pixels(e.peer).data(), s.width, s.height, s.width));
      png_write(base + "_engine.png", rgb565_to_image(s.engine_picture.data(), s.width, s.height, s.width));
    }
  }
  for (Entry& e : entries) {
    benchmark::RegisterBenchmark(("glimmer/" + e.scene->name).c_str(),
                                 [&e](benchmark::State& st) {
                                   for (auto _ : st) {
                                     demo_scene_draw(*e.scene, e.ours);
                                     benchmark::DoNotOptimize(e.ours.color.data());
                                   }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("llvmpipe/" + e.scene->name).c_str(),
                                 [&e](benchmark::State& st) {
                                   demo_peer_bind(e.peer);
                                   for (auto _ : st) demo_peer_frame(e.peer);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  MedianCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);

  std::printf("\nthreads: %d (ours %d, llvmpipe LP_NUM_THREADS=%s)\n", threads, raster_threads(), lp_threads.c_str());
  std::printf("%-18s %12s %10s %10s %7s   %s\n", "scene", "draws/tris", "glimmer", "llvmpipe", "ratio",
              "image gate against llvmpipe; replay against the engine");
  for (Entry& e : entries) {
    const std::string& n = e.scene->name;
    const auto ours = collector.median.find("glimmer/" + n), peer = collector.median.find("llvmpipe/" + n);
    if (ours == collector.median.end() || peer == collector.median.end()) continue;
    const double fps_ours = 1000.0 / ours->second, fps_peer = 1000.0 / peer->second;
    const bool passed = e.gate.passed() && e.engine.passed();
    const std::string counts = std::to_string(e.scene->draws.size()) + "/" + std::to_string(e.scene->triangle_count());
    std::printf("%-18s %12s %8.1f/s %8.1f/s %6.2fx   %s %s; %s\n", n.c_str(), counts.c_str(), fps_ours,
                fps_peer, passed ? fps_ours / fps_peer : 0.0, e.gate.summary().c_str(),
                passed ? "passed" : "FAILED: ratio does not count", e.engine.summary().c_str());
  }
  for (Entry& e : entries) demo_peer_destroy(e.peer);
  return 0;
}
