// The grid scenes of the rasteriser benchmark and our side of each frame.
// Depends on platform/raster.
#include "raster_scenes.h"

#include <cmath>

// Builds a waved grid with its texture and draws it with the rasteriser, one frame per call.
// glimmer_scene_init must run first: it makes the geometry and texels and sizes the vertex, colour
// and depth buffers that glimmer_scene_frame then writes by index without resizing. Each frame
// turns the stored eye-space grid into raster vertices, clears both buffers and draws the indexed
// triangles, with the scene's mode choosing the raster state.
std::string SceneKind::name() const {
  static const char* const kModes[] = {"gouraud", "tex", "fog", "blend"};
  return std::to_string(nx * ny * 2 / 1000) + "k " + kModes[int(mode)];
}

SceneGeometry scene_geometry(const SceneKind& kind) {
  SceneGeometry g;
  g.kind = kind;
  for (int j = 0; j <= kind.ny; ++j)
    for (int i = 0; i <= kind.nx; ++i) {
      g.position.push_back(160.0f + 320.0f * float(i) / float(kind.nx));
      g.position.push_back(96.0f + 288.0f * float(j) / float(kind.ny));
      // The wave keeps the eye distance between 2 and 6, inside the projection's range of 1 to 9.
      g.position.push_back(-(4.0f + 2.0f * std::sin(0.3f * float(i)) * std::cos(0.2f * float(j))));
      g.color.push_back(float(i) / float(kind.nx));
      g.color.push_back(float(j) / float(kind.ny));
      g.color.push_back(0.5f + 0.5f * std::sin(0.5f * float(i + j)));
      g.color.push_back(0.5f);
      g.texcoord.push_back(4.0f * float(i) / float(kind.nx));
      g.texcoord.push_back(4.0f * float(j) / float(kind.ny));
    }
  const uint32_t row = uint32_t(kind.nx + 1);
  for (int j = 0; j < kind.ny; ++j)
    for (int i = 0; i < kind.nx; ++i) {
      // Vertices are numbered row by row, nx + 1 to a row. With nx = 2 the first quad is a = 0, b
      // = 1, c = 4, d = 3, and its two triangles share the diagonal a-c.
      const uint32_t a = uint32_t(j) * row + uint32_t(i), b = a + 1, c = a + row + 1, d = a + row;
      g.indices.insert(g.indices.end(), {a, b, c, a, c, d});
    }
  return g;
}

std::vector<uint16_t> scene_texture_565() {
  std::vector<uint16_t> t(256 * 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const uint32_t r = ((x ^ y) >> 3) & 31;
      const uint32_t g = (((x >> 5) + (y >> 5)) & 1) ? 63 : 20;
      // The product reaches 65025, which shifts down to 63, so the mask wraps it into the five
      // blue bits.
      const uint32_t b = ((x * y) >> 10) & 31;
      t[size_t(y) * 256 + x] = uint16_t(r << 11 | g << 5 | b);
    }
  return t;
}

void glimmer_scene_init(GlimmerScene& scene, const SceneKind& kind) {
  scene.geometry = scene_geometry(kind);
  const std::vector<uint16_t> t565 = scene_texture_565();
  scene.texels.resize(t565.size());
  for (size_t i = 0; i < t565.size(); ++i) scene.texels[i] = 0xFF000000u | raster_pixel_rgb(t565[i]);
  // This points into the scene's own texels, so resizing them or copying the scene means setting
  // it again.
  scene.texture.texels = scene.texels.data();
  scene.texture.width_log2 = scene.texture.height_log2 = 8;
  scene.vertices.resize(size_t(scene.geometry.vertex_count()));
  scene.color.assign(size_t(kSceneWidth) * kSceneHeight, 0);
  scene.depth.assign(size_t(kSceneWidth) * kSceneHeight, 0);
}

void glimmer_scene_frame(GlimmerScene& scene) {
  const SceneGeometry& g = scene.geometry;
  const SceneMode mode = g.kind.mode;
  // The vertex stage: the orthographic projection glOrtho(0, 640, 480, 0,
  // 1, 9) of the eye-space grid, and linear fog from eye distance 2 to 8.
  const int n = g.vertex_count();
  for (int i = 0; i < n; ++i) {
    RasterVertex& v = scene.vertices[size_t(i)];
    const float* p = &g.position[size_t(i) * 3];
    const float* c = &g.color[size_t(i) * 4];
    v.x = p[0];
    v.y = p[1];
    // Depth is linear in distance: 1 gives 0, 5 gives 0.5 and 9 gives 1.
    v.z = (-p[2] - 1.0f) / 8.0f;
    v.w = 1.0f;
    v.r = c[0], v.g = c[1], v.b = c[2], v.a = c[3];
    v.u = g.texcoord[size_t(i) * 2];
    v.v = g.texcoord[size_t(i) * 2 + 1];
    // The factor is 1 at distance 2 and falls to 0 at 8; the grid's farthest possible point, 6,
    // gets a third.
    v.fog = (8.0f - -p[2]) / (8.0f - 2.0f);
  }
  RasterTarget target;
  target.color = scene.color.data();
  // Pitches count 16-bit pixels, not bytes.
  target.color_pitch = kSceneWidth;
  target.depth = scene.depth.data();
  target.depth_pitch = kSceneWidth;
  target.width = kSceneWidth;
  target.height = kSceneHeight;
  raster_clear(target, RasterRect{0, 0, kSceneWidth, kSceneHeight}, true, raster_pixel(0, 0, 64), true, 0xFFFF);
  RasterState state;
  state.clip = RasterRect{0, 0, kSceneWidth, kSceneHeight};
  state.depth = mode == SceneMode::blend ? RasterDepthMode::test : RasterDepthMode::test_write;
  // The modes build up: fog keeps the texture, and blend keeps both texture and fog.
  if (mode != SceneMode::gouraud) state.texture = &scene.texture;
  state.fog = mode == SceneMode::fog || mode == SceneMode::blend;
  state.fog_color = 0x808099;  // (0.5, 0.5, 0.6)
  state.blend = mode == SceneMode::blend;
  raster_draw_triangles(target, state, scene.vertices.data(), n, g.indices.data(), g.triangle_count());
}
