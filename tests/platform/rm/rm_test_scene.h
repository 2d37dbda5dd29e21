// A small scene for the scene library's tests: a device over a buffer, a
// scene with a camera at the origin looking along +z, and builders for
// boxes, quads and pictures made through the library's own routines.
#pragma once
#include <cmath>
#include <string>
#include <vector>

#include "platform/display/png_io.h"
#include "platform/rm/rm.h"

namespace rm_test {

struct TestScene {
  int width, height;
  std::vector<uint16_t> pixels;
  RmDevice* device = nullptr;
  RmFrame* scene = nullptr;
  RmFrame* camera = nullptr;
  RmViewport* viewport = nullptr;

  explicit TestScene(int w = 128, int h = 96) : width(w), height(h), pixels(size_t(w) * h, 0) {
    device = rm_device_create(w, h);
    rm_device_set_target(device, pixels.data(), w);
    scene = rm_frame_create(nullptr);
    camera = rm_frame_create(scene);
    viewport = rm_viewport_create(device, camera, 0, 0, w, h);
    rm_viewport_set_field(viewport, 0.5f);
    rm_viewport_set_front(viewport, 1.0f);
    rm_viewport_set_back(viewport, 50.0f);
  }
  ~TestScene() {
    rm_release(viewport);
    rm_release(camera);
    rm_release(scene);
    rm_release(device);
  }
  TestScene(const TestScene&) = delete;
  TestScene& operator=(const TestScene&) = delete;

  void render() {
    rm_viewport_clear(viewport, kRmClearTarget | kRmClearZbuffer);
    rm_viewport_render(viewport, scene);
  }
  RgbImage image() const { return rgb565_to_image(pixels.data(), width, height, width); }
  uint32_t rgb(int x, int y) const {
    const RgbImage im = image();
    const uint8_t* p = &im.rgb[(size_t(y) * width + x) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
};

// Adds the triangle a, b, c (clockwise seen from its front) as a face.
inline void add_triangle(RmMesh* mesh, RmVector a, RmVector b, RmVector c, RmColor color = 0xFFFFFFFFu) {
  RmFace* f = rm_face_create();
  rm_face_add_vertex(f, a.x, a.y, a.z);
  rm_face_add_vertex(f, b.x, b.y, b.z);
  rm_face_add_vertex(f, c.x, c.y, c.z);
  rm_face_set_color(f, color);
  rm_mesh_add_face(mesh, f);
  rm_release(f);
}

// A quad of half-size a × b around c facing along n (the side it is seen from).
inline void add_quad(RmMesh* mesh, RmVector c, RmVector a, RmVector b, RmColor color = 0xFFFFFFFFu) {
  auto p = [&](float sa, float sb) { return RmVector{c.x + a.x * sa + b.x * sb, c.y + a.y * sa + b.y * sb, c.z + a.z * sa + b.z * sb}; };
  add_triangle(mesh, p(-1, -1), p(-1, 1), p(1, 1), color);
  add_triangle(mesh, p(-1, -1), p(1, 1), p(1, -1), color);
}

// A box of half-sizes (hx, hy, hz) around the origin, each side a colour.
inline RmMesh* make_box(float hx, float hy, float hz, const RmColor colors[6] = nullptr) {
  RmMesh* m = rm_mesh_create();
  rm_mesh_reserve_space(m, 36, 36, 12);
  const RmVector x{hx, 0, 0}, y{0, hy, 0}, z{0, 0, hz};
  auto neg = [](RmVector v) { return RmVector{-v.x, -v.y, -v.z}; };
  // b × a points out of each side, so its corners run clockwise seen from outside.
  const RmVector centres[6] = {neg(z), z, neg(x), x, y, neg(y)};
  const RmVector as[6] = {x, neg(x), neg(z), z, x, x};
  const RmVector bs[6] = {y, y, y, y, z, neg(z)};
  for (int i = 0; i < 6; ++i) add_quad(m, centres[i], as[i], bs[i], colors ? colors[i] : 0xFFFFFFFFu);
  return m;
}

// A picture of w × h 32-bit pixels that owns its storage.
struct Picture {
  std::vector<uint32_t> pixels;
  RmImage image;
  Picture(int w, int h) : pixels(size_t(w) * h, 0) {
    image.width = w;
    image.height = h;
    image.depth = 32;
    image.rgb = true;
    image.bytes_per_line = 4 * w;
    image.pixels = reinterpret_cast<uint8_t*>(pixels.data());
    image.red_mask = 0xFF0000;
    image.green_mask = 0xFF00;
    image.blue_mask = 0xFF;
  }
  uint32_t& at(int x, int y) { return pixels[size_t(y) * image.width + x]; }
};

// A checker of 4 × 4 squares in two colours, with a red border row on top
// and a blue column on the left so that orientation shows.
inline Picture checker(int size, uint32_t a = 0xFFFFFF, uint32_t b = 0x208020) {
  Picture p(size, size);
  const int cell = size / 4;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) p.at(x, y) = ((x / cell + y / cell) % 2) ? b : a;
  for (int x = 0; x < size; ++x) p.at(x, 0) = 0xFF0000;
  for (int y = 0; y < size; ++y) p.at(0, y) = 0x0000FF;
  return p;
}

std::string golden_path(const std::string& name);

}  // namespace rm_test
