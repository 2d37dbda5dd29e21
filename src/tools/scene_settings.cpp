// The scene settings (run mode 12): clipping distance and closeness factor,
// fog distances, the fog colour picked from the 3D background picture, the
// background picture with its repetitions, and the hood editor that sets how
// the background is stretched over the screen rows. Only the values in
// memory change; the dispatcher saves the project and its collision file.
// Depends on ui (widgets, file browser, canvas, surfaces), scene (settings),
// core (input, math tables), platform (the display's back buffer).
#include <cstdlib>
#include <string>

#include "core/arena.h"
#include "core/host_input.h"
#include "core/math_tables.h"
#include "platform/display/display.h"
#include "scene/scene.h"
#include "scene/scene_settings.h"
#include "tools/tools.h"
#include "tools/tools_local.h"
#include "ui/file_browser.h"
#include "ui/fonts.h"
#include "ui/ui.h"
#include "ui/widgets.h"

namespace {

std::string pair_text(int32_t a, int32_t b) { return std::to_string(a) + "&" + std::to_string(b); }

int32_t part_of(const TextValue& answer, int32_t n) { return text_to_int(field_get(answer, n, '&')); }

void ask_clipping() {
  SceneSettings& s = scene_settings;
  std::string text = pair_text(s.clip_distance, s.closeness_factor);
  for (;;) {
    TextValue answer;
    text_copy(answer, input_box(400, text,
                                  "Clipping distance (meters) & closeness factor (1-100)|Format sample: 1000&50|NOTE: "
                                  "small closeness factors allow rendering for very close objects,|but reduces rendering "
                                  "quality for very far objects"));
    text = text_string(answer);
    const int32_t distance = part_of(answer, 1);
    if (distance > 0) {
      s.clip_distance = distance;
      s.closeness_factor = part_of(answer, 2);
      return;
    }
    // A script that has ended cannot correct the value: the old one stays.
    if (!tools_detail::tool_wait()) return;
  }
}

void ask_fog() {
  SceneSettings& s = scene_settings;
  for (;;) {
    // The answer is copied out of the result text before its parts are read.
    TextValue answer;
    text_copy(answer, input_box(400, pair_text(s.fog_start / 512, s.fog_end / 512), "Fog start&end distance (meters)"));
    s.fog_start = int32_t(int64_t(part_of(answer, 1)) * 512);
    s.fog_end = int32_t(int64_t(part_of(answer, 2)) * 512);
    if (s.fog_start <= s.fog_end) return;
    if (!tools_detail::tool_wait()) {
      s.fog_end = s.fog_start;  // never leave the fog inverted
      return;
    }
  }
}

bool power_of_two(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

void ask_background() {
  SceneSettings& s = scene_settings;
  TextValue chosen;
  text_copy(chosen, picture_browser(s.background_image, -7, make_text("Select 3D background image")));
  if (text_len(chosen) > 0) text_copy(s.background_image, chosen);
  std::string text = std::to_string(s.background_repetitions);
  for (;;) {
    TextValue answer;
    text_copy(answer, input_box(400, text, "Background image repetitions (must be 1,2,4,8,...)"));
    text = text_string(answer);
    const int32_t v = text_to_int(answer);
    if (power_of_two(v)) {
      s.background_repetitions = v;
      return;
    }
    if (!tools_detail::tool_wait()) return;
  }
}

// The picker's field: the 3D background picture scaled to 256 x 256 with its
// own palette, or, without a usable picture, a spectrum of hues (across)
// from white through the full colour to black (down).
struct PickerField {
  bool picture = false;
  int32_t width = 0, height = 0;
  const uint8_t* pixels = nullptr;
  const uint8_t* palette = nullptr;
};

PickerField picker_field_load() {
  PickerField f;
  if (text_len(scene_settings.background_image) == 0) return f;
  uint8_t* buffer = area_base(Area::picture_buffer);
  const uint32_t capacity = area_size(Area::picture_buffer);
  // Background pictures are BMP files, read in the UI palette; a PCX
  // picture brings its own palette.
  int32_t w = 0, h = 0;
  int32_t n = bmp_picture_load(scene_settings.background_image, buffer, capacity, w, h);
  if (n > 1) {
    f.palette = ui_palette();
  } else {
    n = pcx_load(scene_settings.background_image, buffer, kPcxPalette, capacity);
    w = ui_state.pcx_width, h = ui_state.pcx_height;
    f.palette = buffer + n;
  }
  if (n <= 1 || w <= 0 || h <= 0) return PickerField{};
  f.picture = true;
  f.width = w;
  f.height = h;
  f.pixels = buffer;
  return f;
}

uint16_t spectrum_pixel(int32_t x, int32_t y) {
  // Hue in six sectors of about 43 columns.
  const int32_t h = x * 6;
  const int32_t sector = h / 256;
  const int32_t t = h % 256;
  int32_t r = 0, g = 0, b = 0;
  switch (sector) {
    case 0: r = 255, g = t; break;
    case 1: r = 255 - t, g = 255; break;
    case 2: g = 255, b = t; break;
    case 3: g = 255 - t, b = 255; break;
    case 4: r = t, b = 255; break;
    default: r = 255, b = 255 - t; break;
  }
  if (y < 128) {  // towards white
    const int32_t w = 128 - y;
    r += (255 - r) * w / 128, g += (255 - g) * w / 128, b += (255 - b) * w / 128;
  } else {  // towards black
    const int32_t k = 255 - y;
    r = r * k / 127, g = g * k / 127, b = b * k / 127;
  }
  return rgb_to_pixel(r, g, b);
}

constexpr int32_t kFieldLeft = 320 - 128;
constexpr int32_t kFieldTop = 130 - 128;

void draw_picker_field(const PickerField& f) {
  int32_t pitch = 0;
  uint16_t* back = display_lock(DisplayBuffer::back, pitch);
  if (!back) return;
  const int32_t w = display_width(), h = display_height();
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) back[int64_t(y) * pitch + x] = 0;
  for (int32_t y = 0; y < 256; ++y) {
    const int32_t sy = kFieldTop + y;
    if (sy < 0 || sy >= h) continue;
    for (int32_t x = 0; x < 256; ++x) {
      const int32_t sx = kFieldLeft + x;
      if (sx >= w) break;
      uint16_t p;
      if (f.picture) {
        const uint8_t i = f.pixels[int64_t(y * f.height / 256) * f.width + x * f.width / 256];
        p = rgb_to_pixel(f.palette[3 * i], f.palette[3 * i + 1], f.palette[3 * i + 2]);
      } else {
        p = spectrum_pixel(x, y);
      }
      back[int64_t(sy) * pitch + sx] = p;
    }
  }
  display_unlock(DisplayBuffer::back);
}

// One pass of the hood editor's wait: a button held or a key typed.
bool hood_wait(bool& pressed) {
  for (;;) {
    take_key();
    if (input_state.key_scancode > 0) {
      pressed = false;
      return true;
    }
    canvas_present();
    pump_messages();
    if (input_state.mouse_buttons != 0) {
      pressed = true;
      return true;
    }
    if (!tools_detail::tool_wait()) return false;
  }
}

}  // namespace

uint32_t fog_colour_picker(uint32_t colour) {
  uint16_t pixel = rgb_to_pixel(colour & 0xFFFFFFu);
  const PickerField field = picker_field_load();
  wait_mouse_release();
  for (;;) {
    pump_messages();
    take_key();
    const int32_t key = input_state.key_scancode;
    draw_picker_field(field);
    if (input_state.mouse_buttons == 1) pixel = surface_read(input_state.mouse_x, input_state.mouse_y);
    surface_fill(100, 300, 539, 470, pixel);
    surface_pointer();
    host_wait_vertical_blank();
    display_flip();
    if (key == 1) break;
    if (!tools_detail::tool_wait()) break;
  }
  return pixel_to_rgb(pixel);
}

void draw_hood_sketch(int32_t kind) {
  canvas_clear();
  int32_t px = 559, py = 240;
  for (int32_t degrees = 350; degrees >= 0; degrees -= 10) {
    const SinCos sc = sin_cos_big(degrees * 512);
    const int32_t x = 320 + mul_big(239, sc.cos);
    const int32_t y = 240 - mul_big(239, sc.sin);
    draw_line(px, py, x, y, -255);
    px = x, py = y;
  }
  draw_line(81, 240, 559, 240, kColourWhite);
  if (kind == 1 || kind == 2) {
    draw_line(94, 316, 546, 316, kColourWhite);
    fill_rect(0, 317, 639, 479, kColourBlack);
  }
  if (kind == 2 || kind == 4) {
    draw_line(156, 67, 484, 67, kColourWhite);
    fill_rect(0, 0, 639, 66, kColourBlack);
  }
  if (kind == 3 || kind == 4) fill_rect(0, 241, 639, 479, kColourBlack);
  text_colour_set(kColourWhite);
  write_text_centred(make_text("F1/F2 change hood type, MOUSE set bitmap stretching"), 320, 464);
}

void hood_lines_drag(int32_t& top, int32_t& bottom, int32_t row) {
  if (std::abs(row - top) <= std::abs(row - bottom)) {
    top = row;
    if (top > bottom) top = bottom - 7;
  } else {
    bottom = row;
    if (bottom < top) bottom = top + 7;
  }
}

void hood_editor() {
  SceneSettings& s = scene_settings;
  int32_t kind = s.hood_kind;
  int32_t top = s.hood_top_line, bottom = s.hood_bottom_line;
  draw_hood_sketch(kind);
  canvas_present_plain();
  display_area_frame(true, 0, top, 639, bottom);
  bool pressed = false;
  while (hood_wait(pressed)) {
    if (pressed) {
      hood_lines_drag(top, bottom, input_state.mouse_y + 1);
      display_area_frame(false);
      display_area_frame(true, 0, top, 639, bottom);
      continue;
    }
    if (input_state.key_scancode == 1) break;
    if (input_state.key_scancode == 59 || input_state.key_scancode == 60) {
      kind = wrap(kind + (input_state.key_scancode == 59 ? -1 : 1), 0, 4);
      display_area_frame(false);
      draw_hood_sketch(kind);
      display_area_frame(true, 0, top, 639, bottom);
    }
  }
  screen_clear();
  display_area_frame(false);
  s.hood_kind = kind;
  s.hood_top_line = top;
  s.hood_bottom_line = bottom;
}

void scene_settings_tool() {
  for (;;) {
    const int32_t choice = option_menu(
        "Set clipping distance & closeness factor|Set fog distance (visibility)|Set fog color|Set 3D background "
        "image|Set 3D Background hood");
    if (choice < 1 || choice > 5) break;
    switch (choice) {
      case 1: ask_clipping(); break;
      case 2: ask_fog(); break;
      case 3:
        scene_settings.background_colour = fog_colour_picker(scene_settings.background_colour);
        scene_settings.background_pixel = rgb_to_pixel(scene_settings.background_colour & 0xFFFFFFu);
        break;
      case 4: ask_background(); break;
      default: hood_editor(); break;
    }
  }
}
