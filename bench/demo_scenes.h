// Pictures of the demo race as the rasteriser was asked to draw them: every
// clear and triangle draw of one picture with its vertices, state and
// textures, and the head-up display as one screen-sized picture drawn over
// them with blending. Recorded from a headless run of the demo driven as
// its test drives it; drawn again by our rasteriser (on any number of
// threads) and by the peer. Depends on platform/raster.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/raster/raster.h"

struct RecordedTexture {
  std::vector<uint32_t> texels;
  int width_log2 = 0, height_log2 = 0;
};

struct RecordedDraw {
  bool clear = false;
  // A clear: the rectangle and what it sets.
  RasterRect rect;
  bool clear_color = false, clear_depth = false;
  uint16_t color = 0, depth = 0xFFFF;
  // Triangles: the state (its texture pointer is not used), the texture by
  // its place in DemoScene::textures (-1: none), the vertices and indices.
  RasterState state;
  int texture = -1;
  std::vector<RasterVertex> vertices;
  std::vector<uint32_t> indices;
};

struct DemoScene {
  std::string name;
  int width = 0, height = 0;
  std::vector<uint16_t> start;  // the colour buffer before the picture's first draw
  std::vector<RecordedTexture> textures;
  std::vector<RecordedDraw> draws;  // the head-up display last
  std::vector<uint16_t> engine_picture;  // the picture the engine showed
  size_t triangle_count() const;
};

// Runs the demo race headless at the display mode (1: 640 x 480, 16: 1024 x
// 768) and records the pictures of the given tics, named "tic N WxH".
bool demo_scenes_record(const std::vector<int>& tics, int display_mode, std::vector<DemoScene>& scenes,
                        std::string& error);

// Our side: the picture drawn into color (width × height, rows top to
// bottom), from the recorded start, on the rasteriser's threads.
struct DemoTarget {
  DemoTarget() = default;
  DemoTarget(const DemoTarget&) = delete;
  DemoTarget& operator=(const DemoTarget&) = delete;
  ~DemoTarget() { raster_work_destroy(work); }
  std::vector<uint16_t> color, depth;
  std::vector<RasterTexture> textures;
  RasterWork* work = nullptr;
};
void demo_target_init(DemoTarget& target, const DemoScene& scene);
void demo_scene_draw(const DemoScene& scene, DemoTarget& target);

// The peer: the same clears and draws through OpenGL.
struct DemoPeer;
DemoPeer* demo_peer_create(const DemoScene& scene, std::string& error);
void demo_peer_bind(DemoPeer* peer);
void demo_peer_frame(DemoPeer* peer);
const std::vector<uint16_t>& demo_peer_pixels(DemoPeer* peer);
void demo_peer_destroy(DemoPeer* peer);
