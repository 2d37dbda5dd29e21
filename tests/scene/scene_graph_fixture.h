// A small element scene for the scene set-up and render-pass tests: a base
// folder with the kit's default models, visual and texture, the math tables,
// a headless display, and builders that load cameras, flat shapes, lights and
// visuals through the real loaders into consecutive slots and fill each
// element's runtime record as the object phase would.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/config_files.h"
#include "core/math_tables.h"
#include "model_fixture.h"
#include "platform/display/display.h"
#include "platform/rm/rm.h"
#include "project/project.h"
#include "scene/scene.h"
#include "support/golden.h"
#include "ui/ui.h"

namespace scene_test {

// Position units per metre.
constexpr int32_t kMetre = 512000;
// Angle units per degree.
constexpr int32_t kDegree = 512;

// A PCX file of w x h 8-bit pixels with a palette of 256 colours.
inline std::string pcx_file(int w, int h, const std::vector<uint8_t>& pixels, const std::vector<uint32_t>& palette) {
  std::string f(128, '\0');
  f[0] = 10;
  f[1] = 5;
  f[2] = 1;
  f[3] = 8;
  auto put16 = [&](int at, int v) {
    f[size_t(at)] = char(v & 0xFF);
    f[size_t(at) + 1] = char((v >> 8) & 0xFF);
  };
  put16(8, w - 1);
  put16(10, h - 1);
  f[65] = 1;
  put16(66, w + (w & 1));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w + (w & 1); ++x) {
      f += char(0xC1);
      f += char(x < w ? pixels[size_t(y * w + x)] : 0);
    }
  f += char(12);
  for (int i = 0; i < 256; ++i) {
    const uint32_t c = i < int(palette.size()) ? palette[size_t(i)] : 0;
    f += char((c >> 16) & 0xFF);
    f += char((c >> 8) & 0xFF);
    f += char(c & 0xFF);
  }
  return f;
}

class SceneGraphTest : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    math_tables_load();
    pixel_format_set(11, 5, 0);
    saved_data_fill_ = arena_state.data_area_fill;
    arena_state.data_area_fill = 0;
    saved_quality_ = config_state.quality_word;
    saved_mode_ = config_state.display_mode_code;
    saved_last_ = elements.last;
    saved_count_ = resource_table.count;
    saved_settings_ = scene_settings;
    // Normal display, no sound, no 3D background; 640 x 480.
    config_state.quality_word = 0x4;
    config_state.display_mode_code = 1;
    elements.last = -1;
    resource_table.count = 0;
    scene_settings.fog_start = 10240;
    scene_settings.fog_end = 15360;
    set_background(0xFF000000u);
    scene_settings.clip_distance = 30;
    scene_settings.closeness_factor = 100;
    scene_settings.background_image.len = 0;  // no 3D background picture
    ASSERT_TRUE(display_create(160, 120));
    live_before_ = rm_live_objects();
  }
  void TearDown() override {
    scene_device_release();
    for (int32_t i = 0; i <= elements.last && i < kElements; ++i) text_values.element_table[i].len = 0;
    EXPECT_EQ(rm_live_objects(), live_before_) << "every scene object is released";
    arena_state.data_area_fill = saved_data_fill_;
    config_state.quality_word = saved_quality_;
    config_state.display_mode_code = saved_mode_;
    elements.last = saved_last_;
    resource_table.count = saved_count_;
    scene_settings = saved_settings_;
    ModelFixture::TearDown();
  }

  static void set_background(uint32_t colour) {
    scene_settings.background_colour = colour;
    scene_settings.background_pixel = rgb565(uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour));
  }

  // The next element, showing resource slot `slot`: on and shown, scale 1000,
  // at (x, y, z) metres.
  ElementState& element_at_slot(int32_t slot, float x = 0, float y = 0, float z = 0) {
    const int32_t i = ++elements.last;
    ElementState& e = element_state(i);
    std::memset(&e, 0, sizeof e);
    e.current_picture = e.first_picture = resource_addr(slot);
    e.flags = kFlagOn | kFlagVisible | kFlagCollisions;
    e.scale_x = e.scale_y = e.scale_z = 1000;
    e.position[0] = int32_t(x * kMetre);
    e.position[1] = int32_t(y * kMetre);
    e.position[2] = int32_t(z * kMetre);
    e.sound_number = -1;
    return e;
  }

  // A camera whose viewport is (x, y, w, h) of the 640 x 480 layout.
  ElementState& camera(int32_t x, int32_t y, int32_t w, int32_t h, int32_t focal = -480) {
    std::string file(176, '\0');
    std::memcpy(&file[0], "d30.", 4);
    CameraBlock b{};
    b.left = x;
    b.top = y;
    b.width = w;
    b.height = h;
    b.right = x + w - 1;
    b.bottom = y + h - 1;
    b.focal = focal;
    std::memcpy(&file[64], &b, sizeof b);
    const std::string name = "cameras/c" + std::to_string(resource_table.count) + ".03d";
    put(name, file);
    const int32_t slot = resource_table.count++;
    load_camera(path(name), slot);
    return element_at_slot(slot);
  }

  // A flat shape from a PCX picture (transparency mode 1: black is clear).
  ElementState& flat_shape(int w, int h, const std::vector<uint8_t>& pixels, const std::vector<uint32_t>& palette,
                           float x, float y, float z) {
    const std::string name = "flats/f" + std::to_string(resource_table.count) + ".pcx";
    put(name, pcx_file(w, h, pixels, palette));
    const int32_t slot = resource_table.count++;
    load_flat_shape(path(name), slot, 1);
    return element_at_slot(slot, x, y, z);
  }

  // A light from its record field: "type/r-g-b/intensity".
  ElementState& light(const std::string& field, float x = 0, float y = 0, float z = 0) {
    const int32_t slot = resource_table.count++;
    load_light(make_text(field), slot);
    return element_at_slot(slot, x, y, z);
  }

  // A visual of one frame from its .v3d lines.
  ElementState& visual(const std::string& v3d, float x, float y, float z) {
    const std::string name = "v/v" + std::to_string(resource_table.count) + ".v3d";
    put(name, v3d);
    const int32_t slot = resource_table.count;
    const int32_t i = elements.last + 1;
    text_assign(text_values.element_table[i], "visual|" + base_ + name + "|");
    int32_t frames = 0;
    resource_table.count += load_visual_resources(path(name), slot, i, false, &frames);
    ElementState& e = element_at_slot(slot, x, y, z);
    EXPECT_EQ(&e, &element_state(i));
    return e;
  }

  static int32_t slot_of(const ElementState& e) { return resource_index_of(e.current_picture); }
  static RmFrame* frame_of(const ElementState& e) { return scene_graph.slot_frames[slot_of(e)]; }

  // The back buffer as a picture.
  static RgbImage back_buffer() {
    int32_t pitch = 0;
    const uint16_t* p = display_lock(DisplayBuffer::back, pitch);
    RgbImage image = rgb565_to_image(p, display_width(), display_height(), pitch);
    display_unlock(DisplayBuffer::back);
    return image;
  }
  static uint16_t back_pixel(int x, int y) {
    int32_t pitch = 0;
    const uint16_t* p = display_lock(DisplayBuffer::back, pitch);
    const uint16_t v = p[y * pitch + x];
    display_unlock(DisplayBuffer::back);
    return v;
  }
  static void clear_back() { display_fill(DisplayBuffer::back, nullptr, 0); }

  // Renders one picture into the back buffer (no flip) and compares it with
  // golden/<name>.png beside this file.
  static void expect_golden(const std::string& name) {
    clear_back();
    render_pass(false);
    const std::string here = __FILE__;
    const std::string golden = here.substr(0, here.rfind('/')) + "/golden/" + name + ".png";
    // The rasteriser's own rounding moves a few edge pixels; a wrong
    // transform, light or colour changes hundreds.
    const auto result = test_support::golden_compare(back_buffer(), golden, 12, 60);
    EXPECT_TRUE(result.ok) << result.message;
  }

  int live_before_ = 0;
  uint32_t saved_data_fill_ = 0;
  uint32_t saved_quality_ = 0;
  int32_t saved_mode_ = 0, saved_last_ = 0, saved_count_ = 0;
  SceneSettings saved_settings_;
};

// Lines of a .v3d: one colour-only part of the kit's cube in (r, g, b), with
// quality q (0 wireframe .. 3 Gouraud) and translucency t.
inline std::string colour_cube(int r, int g, int b, int q = 3, int t = 0) {
  TextValue line = make_text(std::string("1") + kDefaultPartRecord);
  const std::pair<int, std::string> fields[] = {{3, "./3dsfiles/default_.3ds"}, {4, "0"}, {5, std::to_string(q)},
                                                {10, std::to_string(t)}, {25, std::to_string(r)},
                                                {26, std::to_string(g)}, {27, std::to_string(b)}};
  for (const auto& [n, v] : fields) line = field_set(line, n, make_text(v), '|');
  return text_string(line) + "\r\n";
}

}  // namespace scene_test
