// The 2D elements drawn over the 3D view: counters (digit strips, optionally
// translucent), span sprites with their clip rules and flashing, frame
// pictures, and the overlay pass of a rendered frame.
// Depends on core (element states, resource table) and scene/scene.h entries.
#include <algorithm>
#include <cstring>

#include "core/arena.h"
#include "core/element_state.h"
#include "core/math_tables.h"
#include "core/resource_table.h"
#include "ui/ui.h"
#include "ui_local.h"

using namespace ui_detail;

namespace {

constexpr uint32_t kTranslucentFlag = 0x20;
constexpr uint32_t kActiveFlags = kFlagOn | kFlagVisible;
uint8_t g_flash_index = 0;

// The resource entry an element currently shows, or nullptr.
const ResourceEntry* current_entry(const ElementState& e) {
  const int i = resource_index_of(e.current_picture);
  return i < 0 ? nullptr : &resource_entry(i);
}

// The counter's pixels: the strip says where they are; every glyph must lie
// inside them.
bool glyph_inside(const CounterStrip& strip, int g) {
  const uint64_t size = uint64_t(uint32_t(strip.width)) * uint32_t(strip.height);
  if (strip.width <= 0 || strip.height <= 0 || strip.glyph_width[g] < 0) return false;
  if (!arena_contains(strip.glyph[0], uint32_t(std::min<uint64_t>(size, UINT32_MAX)))) return false;
  const uint64_t start = uint64_t(strip.glyph[g]) - strip.glyph[0];
  if (strip.glyph[g] < strip.glyph[0]) return false;
  const uint64_t last = start + uint64_t(strip.height - 1) * uint32_t(strip.width) + uint32_t(strip.glyph_width[g]);
  return last <= size;
}

}  // namespace

namespace {

// Walks the counter's glyphs as they are laid out: the sign glyph when
// shown, the digits, the decimal point. Each visit gets the glyph number and
// its x; the result is the final x.
template <class Visit>
int64_t counter_layout(const CounterState& c, Visit visit) {
  const CounterStrip& strip = *c.strip;
  int64_t x = c.x;
  auto glyph = [&](int g) {
    visit(g, x);
    x += strip.glyph_width[g];
  };
  int64_t value = c.value;
  if (c.show_sign) {
    if (value < 0) {
      glyph(11);
      value = -value;
    } else {
      glyph(10);
    }
  }
  int64_t divisor = c.divisor, point = c.point_divisor;
  // A zero divisor would never end the digits; it draws none.
  while (divisor != 0) {
    const int64_t digit = value / divisor;
    // Glyph numbers above 12 (negative ones too, as unsigned numbers) draw glyph 9.
    glyph(digit >= 0 && digit <= 12 ? int(digit) : 9);
    if (divisor == point) {
      glyph(12);
      point = 0;
    }
    value -= digit * divisor;
    divisor /= 10;
  }
  return x;
}

bool counter_placed(const CounterState& c) {
  return c.strip && c.x >= 0 && c.x < kCanvasWidth && c.y >= 0 && c.y < kCanvasHeight &&
         int64_t(c.y) + c.strip->height < kCanvasHeight;
}

}  // namespace

int32_t draw_counter(const CounterState& c, const Surface& s) {
  if (!surface_usable(s) || !counter_placed(c)) return 0;
  const CounterStrip& strip = *c.strip;
  const uint16_t* table = global_pixel_table();
  const int64_t end = counter_layout(c, [&](int g, int64_t x) {
    const int32_t gw = strip.glyph_width[g];
    // A glyph whose right end would reach x 640 is not drawn.
    if (gw <= 0 || x + gw >= kCanvasWidth || !glyph_inside(strip, g)) return;
    const uint8_t* pixels = arena_ptr<uint8_t>(strip.glyph[g]);
    // The glyph's columns that lie on the surface (a glyph of a negative
    // width before it moves x back).
    const int64_t first = std::max<int64_t>(0, -x), end = std::min<int64_t>(gw, s.width - x);
    const PixelFields fields = pixel_fields();
    for (int32_t r = 0; r < strip.height; ++r) {
      const int32_t sy = c.y + r;
      if (sy >= s.height) break;
      const uint8_t* src = pixels + int64_t(r) * strip.width;
      uint16_t* out = surface_at(s, 0, sy);
      for (int64_t i = first; i < end; ++i) {
        if (!src[i]) continue;
        out[x + i] = c.translucent ? average_pixels(table[src[i]], out[x + i], fields) : table[src[i]];
      }
    }
  });
  return int32_t(end - c.x);
}

bool counter_pixel_at(const CounterState& c, int32_t px, int32_t py) {
  if (!counter_placed(c) || py < c.y || py >= c.y + c.strip->height) return false;
  const CounterStrip& strip = *c.strip;
  bool hit = false;
  counter_layout(c, [&](int g, int64_t x) {
    const int32_t gw = strip.glyph_width[g];
    if (hit || px < x || px >= x + gw || !glyph_inside(strip, g)) return;
    hit = arena_ptr<uint8_t>(strip.glyph[g])[int64_t(py - c.y) * strip.width + (px - x)] != 0;
  });
  return hit;
}

bool counter_state_of(const ElementState& e, CounterState& out) {
  const ResourceEntry* entry = current_entry(e);
  if (!entry || !resource_has_tag(*entry, "d3h.")) return false;
  const CounterEntry& ce = reinterpret_cast<const CounterEntry&>(*entry);
  if (!arena_contains(ce.strip, sizeof(CounterStrip))) return false;
  out.x = e.position[0];
  out.y = e.position[1];
  out.value = e.credits;
  out.divisor = e.dimension[0];
  out.point_divisor = e.dimension[1];
  out.show_sign = e.dimension[2] != 0;
  out.translucent = (e.flags & kTranslucentFlag) != 0;
  out.strip = arena_ptr<CounterStrip>(ce.strip);
  return true;
}

void draw_span_sprite(int32_t element, const Surface& s) {
  if (element < 0 || element >= kElements || !surface_usable(s)) return;
  const ElementState& e = element_state(element);
  const ResourceEntry* entry = current_entry(e);
  if (!entry || !resource_has_tag(*entry, "d3e.")) return;
  const SpriteEntry& se = reinterpret_cast<const SpriteEntry&>(*entry);
  if (!arena_contains(se.runs, se.runs_size) || !arena_contains(se.pixel_table, 512)) return;
  const uint8_t* runs = arena_ptr<uint8_t>(se.runs);
  uint16_t table[256];
  std::memcpy(table, arena_ptr<uint8_t>(se.pixel_table), sizeof table);

  // The clip rectangle: the sprite's own while clipping, else the screen of
  // the display mode; never beyond the surface.
  const int32_t mode = ui_display_mode();
  int32_t cx1, cy1, cx2, cy2;
  if (ui_state.overlay_project_running || ui_state.sprite_clipping) {
    cx1 = e.dimension[0];
    cy1 = e.dimension[1];
    cx2 = e.dimension[2];
    cy2 = e.dimension[3];
  } else {
    cx1 = cy1 = 0;
    cx2 = mode == 4 ? 799 : mode == 16 ? 1023 : 639;
    cy2 = mode == 4 ? 599 : mode == 16 ? 767 : 479;
  }
  const int64_t clip_x1 = std::max<int64_t>(cx1, 0), clip_y1 = std::max<int64_t>(cy1, 0);
  const int64_t clip_x2 = std::min<int64_t>(cx2, s.width - 1), clip_y2 = std::min<int64_t>(cy2, s.height - 1);

  const bool translucent = (e.flags & kTranslucentFlag) != 0;
  const bool flashing = element == ui_state.sprite_flash_element;
  if (flashing) g_flash_index ^= 255;
  const int64_t ox = e.position[0], oy = e.position[1];

  const PixelFields fields = pixel_fields();
  uint32_t pos = 0;
  SpriteRun run;
  const uint8_t* pixels;
  while (sprite_run_next(runs, se.runs_size, pos, run, pixels)) {
    const int64_t sy = oy + run.row;
    if (sy < clip_y1 || sy > clip_y2) continue;
    // The run's pixels inside the clip columns.
    const int64_t x0 = ox + run.column;
    const int64_t first = std::max<int64_t>(0, clip_x1 - x0);
    const int64_t end = std::min<int64_t>(run.count, clip_x2 - x0 + 1);
    uint16_t* out = surface_at(s, 0, int32_t(sy));
    for (int64_t i = first; i < end; ++i) {
      const uint16_t p = table[flashing ? g_flash_index : pixels[i]];
      out[x0 + i] = translucent ? average_pixels(p, out[x0 + i], fields) : p;
    }
  }
  // In the editors the sprite's own rectangle is outlined on the canvas.
  if (!ui_state.overlay_project_running) frame_rect(e.dimension[0], e.dimension[1], e.dimension[2], e.dimension[3], 255);
}

void draw_frame_picture(int32_t slot, const Surface& s, int32_t mode) {
  if (slot < 0 || slot >= kResourceEntries) return;
  const ResourceEntry& entry = resource_entry(slot);
  if (!resource_has_tag(entry, "d3f.")) return;
  const FrameEntry& fe = reinterpret_cast<const FrameEntry&>(entry);
  if (fe.pixel_table < fe.code || !arena_contains(fe.code, fe.pixel_table - fe.code) ||
      !arena_contains(fe.pixel_table, 512))
    return;
  uint16_t table[256];
  std::memcpy(table, arena_ptr<uint8_t>(fe.pixel_table), sizeof table);
  int32_t ox, oy;
  mode_offset(mode, ox, oy);
  rle_draw16(table, kCanvasWidth, kCanvasHeight, arena_ptr<uint8_t>(fe.code), fe.pixel_table - fe.code, s, ox, oy);
}

namespace {

// Every active camera stores its rotation, negated and normalised, as the
// current camera angles; the last one in element order wins.
void store_camera_angles(int32_t last) {
  for (int32_t i = 0; i <= last; ++i) {
    const ElementState& e = element_state(i);
    if ((e.flags & kActiveFlags) != kActiveFlags) continue;
    const ResourceEntry* entry = current_entry(e);
    if (entry && resource_has_tag(*entry, "d30."))
      for (int k = 0; k < 3; ++k) ui_state.camera_angles[k] = angle_normalise(int32_t(0u - uint32_t(e.rotation[k])));
  }
}

void draw_overlays(const Surface& s, int32_t last) {
  for (int32_t i = 0; i <= last; ++i) {
    const ElementState& e = element_state(i);
    if ((e.flags & kActiveFlags) != kActiveFlags) continue;
    const ResourceEntry* entry = current_entry(e);
    if (!entry) continue;
    if (resource_has_tag(*entry, "d3h.")) {
      CounterState c;
      if (counter_state_of(e, c)) draw_counter(c, s);
    } else if (resource_has_tag(*entry, "d3e.")) {
      draw_span_sprite(i, s);
    }
  }
}

}  // namespace

void overlay_pass_to(const Surface& s, int32_t last_element) {
  const int32_t last = std::min(last_element, kElements - 1);
  store_camera_angles(last);
  draw_overlays(s, last);
}

void overlay_pass(int32_t last_element) {
  const int32_t last = std::min(last_element, kElements - 1);
  store_camera_angles(last);
  Surface s;
  if (!lock_surface(SurfaceKind::back, s)) return;
  draw_overlays(s, last);
  unlock_surface(SurfaceKind::back);
}
