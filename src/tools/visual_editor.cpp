// The visual editor (run mode 7): a visual's frames and parts walked through,
// every field of a part set from the field panel, the texture projections
// lined up with the mouse over a full-size display of the texture, and the
// result saved under base folder + "visuals/myvisual/". The chosen file is
// never written: every change goes into an edit copy (data folder +
// "temp.tmp"), and saving copies that.
// Depends on ui (canvas, fonts, boxes, choosers, presentation), scene
// (visual files and frames, the BMP reader of the scene library), project
// (the remembered visual path) and core (files, input, math).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/arena.h"
#include "core/files.h"
#include "core/host_input.h"
#include "core/math_tables.h"
#include "platform/rm/image_file.h"
#include "project/settings_files.h"
#include "scene/scene.h"
#include "scene/visual.h"
#include "tools/tools.h"
#include "tools/tools_local.h"
#include "ui/file_browser.h"
#include "ui/fonts.h"
#include "ui/ui.h"
#include "ui/widgets.h"

namespace {

// The panel has 17 rows of 11 pixels: row r starts at y = 292 + 11 * r, so row 16 starts at 468,
// which is also where the swatch begins. The clicks turn y back into a row with the same two
// constants, so drawing and hit test move together.
constexpr int32_t kPanelX = 98;
constexpr int32_t kPanelY = 292;
constexpr int32_t kRowHeight = 11;
constexpr int32_t kOptX = 338;
// The texture view and the part of it where drags act.
constexpr int32_t kTextureViewBottom = 269;
constexpr int32_t kDragBottom = 259;
// The texture shown at 256 x 256 pixels centred at (320, 130).
constexpr int32_t kCentreX = 320;
constexpr int32_t kCentreY = 130;
constexpr int32_t kTextureSide = 256;
// The texture covers rows 2 to 257 (130 - 128 up to 130 + 128, end excluded), so this limit leaves
// it whole as long as the centre and the side stay as they are.
constexpr int32_t kPreviewRows = 260;
// The colour swatch on row 16.
constexpr int32_t kSwatchX1 = 226, kSwatchY1 = 468, kSwatchX2 = 314, kSwatchY2 = 476;
// The top view of the part.
constexpr int32_t kTopX1 = 380, kTopY1 = 293, kTopX2 = 542, kTopY2 = 477;

// The entries are fetched by a number that starts at 1. Fields that count from 0 are therefore
// looked up with + 1, while the wrap direction is stored as 1 to 6 and is used directly.
const char kModeList[] = "COLOR ONLY|SIX VIEWS|FLAT PROJECTION|CYLINDRICAL WRAP";
const char kNoYesList[] = "NO|YES";
const char kDirectionList[] = "BACK|RIGHT|FRONT|LEFT|TOP|BOTTOM";
const char kQualityList[] = "WIREFRAME|UNLITFLAT|FLAT|GOURAUD";
const char kMaterialList[] = "DULL|METAL";
// YES comes first, so a stored 0 reads as YES and a stored 1 as NO.
const char kFlipList[] = "YES|NO";

// All four edges belong to the window: a point on x2 or y2 still counts as inside.
struct ClipWindow {
  int32_t x1 = 0, y1 = 0, x2 = 639, y2 = 479;
};
// Shared state: clip_line and view_wireframe use whatever window is set here, so code that narrows
// it for a moment has to put the old one back.
ClipWindow g_clip;

// The editor's state between cycles.
struct Editor {
  TextValue edit;       // the edit copy
  TextValue record;     // the current part's 31 fields, paths expanded
  TextValue clipboard;  // a whole part record, empty at start
  // Numbers start at 1. load_cycle reads both counts again from the edit copy and brings part back
  // into range.
  int32_t frame = 1, part = 1, frames = 1, parts = 1;
  // Set once a button acts in the texture view and cleared when both buttons are up. While it is
  // set, keys and panel clicks are ignored.
  bool drag = false;
  // The view whose marker was nearest the pointer, its offsets, the pointer and the scale, all
  // noted while no button is down. Drags are computed from these values, not from the previous
  // cycle's result.
  int32_t view = 0, grab_u = 0, grab_v = 0, grab_x = 0, grab_y = 0, grab_scale = 0;
  uint32_t cycle = 0;
  uint16_t swatch = 0;
  ImageFile texture;
  bool texture_ok = false;
};

// The editor of the running task (g_editor points at it while the task runs).
Editor g_editor_state;
Editor* g_editor = nullptr;

// Parses the text of the record in memory on each call, so a value just set is seen at once, even
// before it is written to the edit copy.
int32_t field(int32_t n) { return text_to_int(field_get(g_editor->record, n, '|')); }

// Changes the record in memory only. It reaches the edit copy with the next replace_part, and a
// load_cycle before that would read the old record back over it.
void field_set_int(int32_t n, int32_t value) {
  TextValue t;
  text_copy(t, int_to_text(value));
  field_put(g_editor->record, n, t, '|');
}

void field_set_text(int32_t n, const TextValue& value) {
  TextValue t;
  text_copy(t, value);
  field_put(g_editor->record, n, t, '|');
}

int32_t texture_mode() { return field(kVisualTextureMode); }

// n counts from 1, as in field_get.
std::string list_entry(const char* list, int32_t n) {
  return std::string(text_view(field_get(make_text(list), n, '|')));
}

// The file name of a field's path, at most 15 characters.
std::string short_name(int32_t n) {
  TextValue t;
  text_copy(t, field_get(g_editor->record, n, '|'));
  text_copy(t, path_name(t));
  return std::string(text_view(text_left(t, 15)));
}

// Tells the user when a change could not be written to the edit copy
// (result -1 of the visual's editing operations); the copy keeps its last
// written state and the chosen file is never touched. True when written.
bool edit_written(int32_t result) {
  // Success can be any value from 0 up, because visual_rearrange_frames passes its frame count
  // through here as well.
  if (result >= 0) return true;
  font_select(false);
  message_box("The working copy could not be saved:|" + text_string(g_editor->edit) +
                  "|The change was lost; the file on disk was left as it was.",
              " OK ", " OK ");
  font_select(true);
  return false;
}

// Stores the record under the current frame and part numbers. Call it before changing either
// number, or the record would overwrite a different part. A failed write is reported to the user
// and the editor carries on.
void replace_part() {
  edit_written(visual_replace_part(g_editor->edit, g_editor->frame, g_editor->part, g_editor->record));
}

// --- Texture and its display ------------------------------------------------

void load_texture() {
  Editor& e = *g_editor;
  e.texture = ImageFile{};
  TextValue name;
  text_copy(name, field_get(e.record, kVisualTexture, '|'));
  e.texture_ok = image_file_read(resolve_path(text_view(name)), e.texture);
  // An unreadable texture is replaced by error.bmp from the data folder. If that cannot be read
  // either, texture_ok stays false and compose_screen leaves the texture area black.
  if (!e.texture_ok) {
    text_copy(name, file_state.data_folder);
    text_append(name, make_text("error.bmp"));
    e.texture_ok = image_file_read(resolve_path(text_view(name)), e.texture);
  }
}

// The screen behind the canvas: the texture at 256 x 256 pixels centred at
// (320, 130) on black, and the swatch in "COLOR ONLY" mode.
uint16_t* compose_screen() {
  // Builds the picture in the shared picture buffer and returns a pointer into it, so the next
  // call overwrites the result. The colour pick reads its pixel from the same picture that is put
  // behind the canvas.
  Editor& e = *g_editor;
  uint16_t* screen = reinterpret_cast<uint16_t*>(area_base(Area::picture_buffer));
  std::memset(screen, 0, size_t(kCanvasBytes) * 2);
  if (e.texture_ok && e.texture.image.width > 0 && e.texture.image.height > 0) {
    const int32_t x0 = kCentreX - kTextureSide / 2, y0 = kCentreY - kTextureSide / 2;
    for (int32_t y = std::max(y0, 0); y < std::min(y0 + kTextureSide, kPreviewRows); ++y) {
      // Takes the nearest source row without blending: for a texture 64 rows high, display row 100
      // reads 100 * 64 / 256 = row 25. Columns work the same way, so a texture of any size fills
      // the square.
      const int32_t ty = (y - y0) * e.texture.image.height / kTextureSide;
      for (int32_t x = x0; x < x0 + kTextureSide; ++x) {
        const int32_t tx = (x - x0) * e.texture.image.width / kTextureSide;
        const uint32_t argb = image_pixel_argb(e.texture.image, tx, ty);
        screen[size_t(y) * kCanvasWidth + x] = rgb_to_pixel(argb & 0xFFFFFF);
      }
    }
  }
  if (texture_mode() == kModeColorOnly)
    for (int32_t y = kSwatchY1; y <= kSwatchY2; ++y)
      for (int32_t x = kSwatchX1; x <= kSwatchX2; ++x) screen[size_t(y) * kCanvasWidth + x] = e.swatch;
  return screen;
}

// --- Wireframes ----------------------------------------------------------

enum : int { kOutLeft = 1, kOutRight = 2, kOutAbove = 4, kOutBelow = 8 };

// Zero means inside. A point beyond a corner gets two bits, for example left and above, and
// clip_line then handles one side per step.
int outcode(int32_t x, int32_t y) {
  int c = 0;
  if (x < g_clip.x1) c |= kOutLeft;
  if (x > g_clip.x2) c |= kOutRight;
  if (y < g_clip.y1) c |= kOutAbove;
  if (y > g_clip.y2) c |= kOutBelow;
  return c;
}

// The bounds of the model vertex array of slot 0, in the top view's axes.
struct Bounds {
  // The limits start inverted so that the first vertex sets all four. If no triangle is visited,
  // max stays below min, which draw_top_view takes as nothing to draw.
  int64_t min_h = INT64_MAX, max_h = INT64_MIN, min_w = INT64_MAX, max_w = INT64_MIN;
};

}  // namespace

void visual_editor_clip_window(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { g_clip = {x1, y1, x2, y2}; }

// Cohen-Sutherland clipping against g_clip. The end points are shortened in place, and the result
// is false when no part of the line is left; the arguments may have been changed by then, so they
// should not be drawn.
bool clip_line(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) {
  int c1 = outcode(x1, y1), c2 = outcode(x2, y2);
  // Each step moves one end onto one edge, and the limit guarantees an end even if rounding keeps
  // a point just outside. A line still unsettled after eight steps is dropped.
  for (int step = 0; step < 8; ++step) {
    if (!(c1 | c2)) return true;
    // Both ends lie beyond the same edge, so the line cannot cross the window. Passing this test
    // also keeps the divisions below valid: if one end is above, the other is not, so dy is not 0,
    // and likewise for dx.
    if (c1 & c2) return false;
    const int c = c1 ? c1 : c2;
    const int64_t dx = int64_t(x2) - x1, dy = int64_t(y2) - y1;
    int64_t x = 0, y = 0;
    // The slope in fixed point with 10 fraction bits.
    if (c & kOutAbove) {
      y = g_clip.y1;
      x = x1 + (((dx << 10) / dy) * (y - y1) >> 10);
    } else if (c & kOutBelow) {
      y = g_clip.y2;
      // Example with y2 = 269 and a line from (0,0) to (100,300): the slope is 102400 / 300 = 341,
      // and 341 * 269 >> 10 = 89, so the lower end becomes (89,269).
      x = x1 + (((dx << 10) / dy) * (y - y1) >> 10);
    } else if (c & kOutLeft) {
      x = g_clip.x1;
      y = y1 + (((dy << 10) / dx) * (x - x1) >> 10);
    } else {
      x = g_clip.x2;
      y = y1 + (((dy << 10) / dx) * (x - x1) >> 10);
    }
    // A steep slope can carry the result past 32 bits; the clamp keeps the narrowing below well
    // defined.
    x = std::clamp<int64_t>(x, INT32_MIN / 2, INT32_MAX / 2);
    y = std::clamp<int64_t>(y, INT32_MIN / 2, INT32_MAX / 2);
    // c equals c1 exactly when the first end was the one outside; with c1 at 0 the second end is
    // moved.
    if (c == c1) {
      x1 = int32_t(x), y1 = int32_t(y);
      c1 = outcode(x1, y1);
    } else {
      x2 = int32_t(x), y2 = int32_t(y);
      c2 = outcode(x2, y2);
    }
  }
  return false;
}

namespace {

// (h, w) of a model vertex in a view (0 BACK .. 5 BOTTOM).
void view_axes(int32_t view, const VisualVertex& v, int64_t& h, int64_t& w) {
  // h grows to the right and w upwards. Opposite sides use the same axes with h mirrored. The view
  // numbers follow the order of kDirectionList, so view k is the stored wrap direction k + 1.
  switch (view) {
    case 0: h = v.x, w = v.y; break;
    case 1: h = v.z, w = v.y; break;
    // Widened before the minus sign, so that negating the most negative 32-bit value cannot
    // overflow.
    case 2: h = -int64_t(v.x), w = v.y; break;
    case 3: h = -int64_t(v.z), w = v.y; break;
    case 4: h = v.x, w = v.z; break;
    default: h = -int64_t(v.x), w = v.z; break;
  }
}

// The three model vertices of a polygon of slot 0.
template <class Fn>
void for_each_triangle(Fn fn) {
  const VisualFrameEntry* entry = visual_frame_entry(0);
  if (!entry || entry->polygon_count <= 0) return;
  const PolygonRecord* polygons = visual_polygons(*entry);
  const VisualVertex* model = visual_vertices(*entry);
  if (!polygons || !model) return;
  for (int32_t i = 0; i < entry->polygon_count; ++i) {
    const VisualVertex* v[3];
    bool ok = true;
    for (int k = 0; k < 3; ++k) {
      // The polygons refer to vertices by address within the transformed array, at 12 bytes a
      // vertex. The distance from its start gives the index, for example 36 / 12 = 3, and the same
      // index picks the untransformed vertex from the model array.
      const int64_t index = (int64_t(polygon_vertex_address(polygons[i].vertex[k])) - entry->transformed) / 12;
      if (index < 0 || index >= entry->vertex_count) ok = false;
      else v[k] = &model[index];
    }
    // A triangle with a vertex index outside the array is skipped as a whole, since its pointer in
    // v was never set.
    if (ok) fn(*v[0], *v[1], *v[2]);
  }
}

}  // namespace

// Draws slot 0's triangles around (cx, cy), clipped to the window currently in g_clip. The scale
// has 20 fraction bits: 1048576 is one pixel per model unit, so at 524288 a vertex with h = 200
// lands 100 pixels to the right of cx.
void view_wireframe(int32_t view, int32_t cx, int32_t cy, int32_t scale, int32_t colour) {
  for_each_triangle([&](const VisualVertex& a, const VisualVertex& b, const VisualVertex& c) {
    const VisualVertex* v[3] = {&a, &b, &c};
    int32_t sx[3], sy[3];
    for (int k = 0; k < 3; ++k) {
      int64_t h, w;
      view_axes(view, *v[k], h, w);
      sx[k] = int32_t(std::clamp<int64_t>(cx + ((h * scale) >> 20), INT32_MIN / 4, INT32_MAX / 4));
      // w is negated because screen rows grow downwards.
      sy[k] = int32_t(std::clamp<int64_t>(cy + ((-w * scale) >> 20), INT32_MIN / 4, INT32_MAX / 4));
    }
    for (int k = 0; k < 3; ++k) {
      int32_t x1 = sx[k], y1 = sy[k], x2 = sx[(k + 1) % 3], y2 = sy[(k + 1) % 3];
      if (clip_line(x1, y1, x2, y2)) draw_line(x1, y1, x2, y2, colour);
    }
  });
}

namespace {

// The top view fitted into its rectangle as the model previews fit theirs.
void draw_top_view() {
  Bounds b;
  for_each_triangle([&](const VisualVertex& p, const VisualVertex& q, const VisualVertex& r) {
    for (const VisualVertex* v : {&p, &q, &r}) {
      int64_t h, w;
      view_axes(4, *v, h, w);
      b.min_h = std::min(b.min_h, h), b.max_h = std::max(b.max_h, h);
      b.min_w = std::min(b.min_w, w), b.max_w = std::max(b.max_w, w);
    }
  });
  // No triangles, or a model with no extent along one of the two axes: there is nothing to fit,
  // and the divisions below would be by zero.
  if (b.max_h <= b.min_h || b.max_w <= b.min_w) return;
  constexpr int64_t kOne = int64_t(1) << 20;
  const int64_t dh = b.max_h - b.min_h, dw = b.max_w - b.min_w;
  // The smaller ratio serves both axes, so the shape keeps its proportions. With dh = 1000 and dw
  // = 500, 162 / 1000 is less than 184 / 500, so the width decides.
  const int64_t scale = std::min(int64_t(kTopX2 - kTopX1) * kOne / dh, int64_t(kTopY2 - kTopY1) * kOne / dw);
  const int64_t ox = kTopX1 - int64_t(kTopX2 - kTopX1) * b.min_h / dh;
  // The model's origin is placed at the same fraction of the rectangle as it has within the
  // bounds. For w from -250 to 250 this is 477 + 184 * -250 / 500 = 385, the middle row, so a
  // symmetric model is centred even when the other axis set the scale.
  const int64_t oy = kTopY2 + int64_t(kTopY2 - kTopY1) * b.min_w / dw;
  const ClipWindow saved = g_clip;
  g_clip = {kTopX1, kTopY1, kTopX2, kTopY2};
  view_wireframe(4, int32_t(ox), int32_t(oy), int32_t(std::min<int64_t>(scale, INT32_MAX)), kColourWhite);
  // The markers' wireframes are drawn next and need the texture view's window again.
  g_clip = saved;
}

// --- Cycles ------------------------------------------------------------------

void load_cycle() {
  Editor& e = *g_editor;
  screen_clear();
  TextValue line;
  // Part 1 is looked up just for the two counts. e.part may be out of range at this point, since a
  // step on the part row changes it without wrapping.
  visual_find_part(e.edit, e.frame, 1, line, &e.frames, &e.parts);
  e.frames = std::max(e.frames, 1);
  e.parts = std::max(e.parts, 1);
  e.part = wrap(e.part, 1, e.parts);
  resource_slots_reset();
  // The current part goes into slot 0, the slot from which for_each_triangle takes the triangles
  // of the markers and the top view.
  load_visual_frame(e.edit, 0, 0, e.frame, e.part);
  // A part that cannot be found is shown with the default record, so the panel has fields to work
  // with.
  if (!visual_find_part(e.edit, e.frame, e.part, e.record)) {
    text_assign(e.record, "1");
    text_append(e.record, make_text(kDefaultPartRecord));
  }
  // Has to follow the record lookup, because the texture path comes from the record.
  load_texture();
}

// The row numbers are shared with panel_click and with the paste switch in interaction_cycle, so
// moving a row means changing all three. Rows 1 and 7 are blank. A "-" marks a field that the
// current texture mode does not use.
std::string row_text(int32_t row) {
  Editor& e = *g_editor;
  const int32_t mode = texture_mode();
  switch (row) {
    case 0: return "VISUAL NAME...: " + std::string(text_view(path_name(curpaths_line(kCurpathsVisual))));
    case 2: return "FRAME.........# " + std::to_string(e.frame) + " of " + std::to_string(e.frames);
    case 3: return "PART..........# " + std::to_string(e.part) + " of " + std::to_string(e.parts);
    case 4: return "PART SOURCE...: " + short_name(kVisualSource);
    case 5: return "PART TARGET.... " + short_name(kVisualTarget);
    case 6: return "MORPHING:.....% " + std::string(text_view(field_get(e.record, kVisualMorphing, '|')));
    case 8: return "TEXTURE NAME..: " + short_name(kVisualTexture);
    case 9: return "TEXTURE MODE..: " + list_entry(kModeList, mode + 1);
    case 10:
      return "TRANSPARENCY..: " + (mode == kModeColorOnly ? std::string("-") : list_entry(kNoYesList, field(kVisualTransparency) + 1));
    case 11: return "TRANSLUCENCY..: " + list_entry(kNoYesList, field(kVisualTranslucency) + 1);
    case 12:
      return "WRAP DIRECTION: " + (mode <= kModeSixViews ? std::string("-") : list_entry(kDirectionList, field(kVisualWrapDirection)));
    case 13: return "QUALITY.......: " + list_entry(kQualityList, field(kVisualQuality) + 1);
    case 14: return "MATERIAL......: " + list_entry(kMaterialList, field(kVisualMaterial) + 1);
    case 15: return "FACES FLIP....: " + list_entry(kFlipList, field(kVisualFacesFlip) + 1);
    // In colour mode the text is left empty because compose_screen paints the swatch in this
    // place.
    case 16: return std::string("COLOR.........: ") + (mode == kModeColorOnly ? "" : "-");
    default: return "";
  }
}

// A panel row: the fixed font's glyphs reach below the last row's 11 pixels,
// so they are clipped to the canvas one by one instead of being left out.
void write_row(const std::string& text, int32_t x, int32_t y) {
  for (const char c : text) {
    write_char_clipped(uint8_t(c), x, y);
    x += text_width(make_text(std::string(1, c)));
  }
}

void panel_cycle() {
  Editor& e = *g_editor;
  // Without this wait, a button still down after a click would act again in the next interaction
  // cycle, and one click would step a field several times.
  wait_mouse_release();
  e.swatch = rgb_to_pixel(field(kVisualRed), field(kVisualGreen), field(kVisualBlue));
  canvas_clear();
  text_colour_set(kColourWhite);
  for (int32_t row = 0; row < 17; ++row) {
    const int32_t y = kPanelY + row * kRowHeight;
    write_row(row_text(row), kPanelX, y);
    if (row == 2 || row == 3) write_row("[opt]", kOptX, y);
  }
  frame_rect(95, 289, 543, 479, kColourWhite);
  draw_line(379, 289, 379, 479, kColourWhite);
  draw_line(96, 373, 379, 373, kColourWhite);
  // Inverts what is already drawn in the band of row 0, turning it into a title bar. It therefore
  // has to come after the row texts.
  for (int32_t y = 290; y <= 304; ++y)
    for (int32_t x = 96; x <= 378; ++x) canvas_row(y)[x] ^= 0xFF;
  draw_top_view();
}

// A chooser for a path field; an empty result keeps the field.
void choose_file(int32_t target_field, int32_t start_field, int32_t kind, const char* title) {
  // The browser opens at the path in start_field, which may differ from the field being set: the
  // target's chooser starts at the source model.
  TextValue start;
  text_copy(start, field_get(g_editor->record, start_field, '|'));
  font_select(false);
  TextValue chosen;
  text_copy(chosen, picture_browser(start, kind, make_text(title)));
  font_select(true);
  if (chosen.len > 0) field_set_text(target_field, chosen);
}

// The label of a marker, centred on it and kept on the texture view.
void marker_label(const std::string& label, int32_t x, int32_t y) {
  if (label.empty()) return;
  const TextValue t = make_text(label);
  const int32_t w = text_width(t) / 2;
  // Keeps the whole box on the screen: a label 40 pixels wide has w = 20, so x stays within 20 to
  // 619. Together with the limits on y, the box covers rows 1 to 268 at most.
  x = std::min(std::max(x, w), 639 - w);
  y = std::clamp(y, 5, 264);
  fill_rect(x - w, y - 4, x + w, y + 4, kColourBlack);
  text_colour_set(kColourWhite);
  write_text_centred(t, x, y);
}

bool marker_shown(int32_t k, int32_t view_key) {
  const int32_t mode = texture_mode();
  if (mode == kModeColorOnly) return false;
  // A view_key of -1 means that no view key is held and all six markers show; otherwise just the
  // chosen one does.
  if (mode == kModeSixViews) return view_key < 0 || k == view_key;
  return (mode == kModeFlatProjection || mode == kModeCylindricalWrap) && k + 1 == field(kVisualWrapDirection);
}

// What the main loop does next: stay runs another interaction cycle, panel redraws the panel from
// the record, reload first reads the part, model and texture again from the edit copy, and leave
// ends the editing.
enum class Next { stay, panel, reload, leave };

// A click on the field panel at (x, row) with the step of this cycle.
Next panel_click(int32_t x, int32_t row, uint32_t buttons, int32_t step) {
  Editor& e = *g_editor;
  const bool left = buttons == 1;
  // The path rows open their choosers with the left button. A right click on them matches no case
  // in the switch and changes no field.
  if (left && (row == 4 || row == 5 || row == 8)) {
    if (row == 4) choose_file(kVisualSource, kVisualSource, -4, "Select a .3ds model");
    if (row == 5) choose_file(kVisualTarget, kVisualSource, -4, "Select a .3ds model");
    if (row == 8) choose_file(kVisualTexture, kVisualTexture, -7, "Select a .bmp texture");
    replace_part();
    return Next::reload;
  }
  switch (row) {
    case 2:
      // The record is stored under its old frame number before e.frame moves; the reload then
      // fetches the new one.
      replace_part();
      if (x < kOptX) {
        e.frame = wrap(e.frame + step, 1, e.frames);
      } else {
        font_select(false);
        const int32_t n = visual_rearrange_frames(e.edit);
        font_select(true);
        // The frame count may have changed, so the current number is brought back into 1 to n.
        // After a failed write the number stays as it was.
        if (edit_written(n)) e.frame = clamp(e.frame, 1, std::max(n, 1));
      }
      return Next::reload;
    case 3:
      replace_part();
      if (x < kOptX) {
        // May leave the range, for example 0 after a step down from part 1; load_cycle wraps it.
        e.part += step;
      } else {
        font_select(false);
        const int32_t choice = option_menu("ADD NEW PART|DELETE CURRENT PART|CANCEL");
        font_select(true);
        if (choice == 1) {
          if (edit_written(visual_duplicate_part(e.edit, e.frame, e.part))) {
            // The count is raised before the wrap. On part 2 of 2 it becomes 3, so the editor
            // moves on to part 3 instead of wrapping to 1.
            ++e.parts;
            e.part = wrap(e.part + 1, 1, e.parts);
          }
        } else if (choice == 2 && e.parts > 1) {
          if (edit_written(visual_delete_part(e.edit, e.frame, e.part))) {
            --e.parts;
            e.part = clamp(e.part, 1, e.parts);
          }
        }
      }
      return Next::reload;
    case 6: {
      font_select(false);
      TextValue answer, current;
      text_copy(current, field_get(e.record, kVisualMorphing, '|'));
      text_copy(answer, input_box(400, current, make_text("Morphing percentage")));
      font_select(true);
      if (answer.len == 0) text_assign(answer, "0");
      field_set_text(kVisualMorphing, answer);
      replace_part();
      return Next::reload;
    }
    // The cases that end in break change a field that needs no new model or texture, so writing
    // the record and redrawing the panel below is enough.
    case 9: field_set_int(kVisualTextureMode, wrap(texture_mode() + step, 0, 3)); break;
    case 10: field_set_int(kVisualTransparency, wrap(field(kVisualTransparency) + step, 0, 1)); break;
    case 11: field_set_int(kVisualTranslucency, wrap(field(kVisualTranslucency) + step, 0, 1)); break;
    case 12: field_set_int(kVisualWrapDirection, wrap(field(kVisualWrapDirection) + step, 1, 6)); break;
    case 13: field_set_int(kVisualQuality, wrap(field(kVisualQuality) + step, 0, 3)); break;
    case 14: field_set_int(kVisualMaterial, wrap(field(kVisualMaterial) + step, 0, 1)); break;
    case 15: field_set_int(kVisualFacesFlip, wrap(field(kVisualFacesFlip) + step, 0, 1)); break;
    case 16: {
      const std::string current = std::to_string(pixel_red(e.swatch)) + "-" + std::to_string(pixel_green(e.swatch)) +
                                  "-" + std::to_string(pixel_blue(e.swatch));
      font_select(false);
      TextValue answer;
      text_copy(answer, input_box(400, current, "RGB color"));
      font_select(true);
      // An empty answer sets white; it does not keep the old colour.
      if (answer.len == 0) text_assign(answer, "255-255-255");
      TextValue part;
      // The answer is split at "-" and its pieces are stored as typed in three consecutive fields,
      // starting at red.
      for (int32_t k = 0; k < 3; ++k) {
        text_copy(part, field_get(answer, k + 1, '-'));
        field_set_text(kVisualRed + k, part);
      }
      replace_part();
      return Next::reload;
    }
    default: break;
  }
  replace_part();
  return Next::panel;
}

// One interaction cycle.
Next interaction_cycle() {
  // One pass reads the input, applies drags, keys and clicks to the record, and redraws the
  // texture view. Drags and colour picks stay in memory here; a later replace_part, from a panel
  // click, a paste or the end of the editor, writes them to the edit copy.
  Editor& e = *g_editor;
  pump_messages();
  const int32_t held = held_key();
  take_key();
  const int32_t typed = input_state.key_scancode;
  const uint32_t buttons = input_state.mouse_buttons & 3;
  const int32_t px = input_state.mouse_x, py = input_state.mouse_y;
  const int32_t mode = texture_mode();
  if (buttons == 0) e.drag = false;

  int32_t scale = e.grab_scale;
  if (py < kDragBottom) {
    if (buttons == 1 && mode > kModeColorOnly) {
      // The new offset is the noted one plus the pointer's travel: u = 10 grabbed at x = 300 and
      // dragged to 325 gives 35. The fields of view k are the pair starting at kVisualFirstOffset
      // + 2 * k.
      field_set_int(kVisualFirstOffset + 2 * e.view, e.grab_u + (px - e.grab_x));
      field_set_int(kVisualFirstOffset + 1 + 2 * e.view, e.grab_v + (clamp(py, 0, kDragBottom) - e.grab_y));
      e.drag = true;
    } else if (buttons == 2) {
      const int32_t s = e.grab_scale;
      // Ten pixels make one percent, in whole steps: 57 pixels to the right of the grab point give
      // 5, so a scale of 2048 becomes 2048 + 10240 / 100 = 2150. Starting from the noted scale
      // keeps the change from compounding from cycle to cycle.
      scale = s + (s * ((px - e.grab_x) / 10)) / 100;
      field_set_int(kVisualTextureScale, scale);
      e.drag = true;
    }
  }
  const bool on_panel = px >= kPanelX && px < 378 && py >= kPanelY && py < 479;
  const int32_t row = (py - kPanelY) / kRowHeight;
  int32_t view_key = -1;
  // A drag that wanders onto the panel must not count as a click there.
  if (!e.drag) {
    // Codes 2 to 7 become views 0 to 5; a held 4 shows view 2, FRONT, alone.
    if (mode == kModeSixViews && held >= 2 && held <= 7) view_key = held - 2;
    // The whole record is kept, and it survives a change of frame or part, so fields can be pasted
    // into another part.
    if (typed == kScanC) text_copy(e.clipboard, e.record);
    if (typed == kScanV && e.clipboard.len > 0) {
      auto copy = [&](int32_t from, int32_t to) {
        TextValue t;
        for (int32_t f = from; f <= to; ++f) {
          text_copy(t, field_get(e.clipboard, f, '|'));
          field_put(e.record, f, t, '|');
        }
      };
      // What is pasted depends on the pointer: over a panel row just that row's field or colour,
      // elsewhere the texture scale and the offsets of all six views.
      if (on_panel) {
        switch (row) {
          case 4: copy(kVisualSource, kVisualSource); break;
          case 5: copy(kVisualTarget, kVisualTarget); break;
          case 6: copy(kVisualMorphing, kVisualMorphing); break;
          case 8: copy(kVisualTexture, kVisualTexture); break;
          case 9: copy(kVisualTextureMode, kVisualTextureMode); break;
          case 10: copy(kVisualTransparency, kVisualTransparency); break;
          case 11: copy(kVisualTranslucency, kVisualTranslucency); break;
          case 12: copy(kVisualWrapDirection, kVisualWrapDirection); break;
          case 13: copy(kVisualQuality, kVisualQuality); break;
          case 14: copy(kVisualMaterial, kVisualMaterial); break;
          case 15: copy(kVisualFacesFlip, kVisualFacesFlip); break;
          case 16: copy(kVisualRed, 28); break;
          default: break;
        }
      } else {
        copy(kVisualTextureScale, kVisualFirstOffset + 11);
      }
      replace_part();
      return Next::panel;
    }
    if (buttons != 0 && on_panel) {
      // The left button steps up and the right one down. Both together are rejected two lines
      // below.
      int32_t step = buttons & 1 ? 1 : -1;
      if (typed == kScanSpace) step *= 3;
      if (buttons == 1 || buttons == 2) return panel_click(px, row, buttons, step);
    }
    // In colour mode a press outside the panel samples the composed screen under the pointer, and
    // goes on doing so while the button is held. The swatch is set directly because the panel is
    // not redrawn in between.
    if (mode == kModeColorOnly && buttons == 1 && !on_panel) {
      const ColourPick pick = colour_pick(compose_screen(), px, py);
      field_set_int(kVisualRed, pick.red);
      field_set_int(kVisualGreen, pick.green);
      field_set_int(kVisualBlue, pick.blue);
      e.swatch = pick.pixel;
    }
  }

  // Without a button the pointer and the scale are noted for the next drag,
  // also when no marker is shown (a right-drag scales in every mode).
  if (buttons == 0) {
    e.grab_x = px, e.grab_y = py;
    e.grab_scale = field(kVisualTextureScale);
    scale = e.grab_scale;
  }
  // The markers of the shown views, their wireframes and labels.
  fill_rect(0, 0, 639, kTextureViewBottom, kColourBlack);
  int32_t nearest = -1;
  for (int32_t k = 0; k < 6; ++k) {
    if (!marker_shown(k, view_key)) continue;
    const int32_t u = field(kVisualFirstOffset + 2 * k), v = field(kVisualFirstOffset + 1 + 2 * k);
    const int32_t mx = kCentreX + u, my = kCentreY + v;
    // While no button is down, the marker nearest the pointer is chosen for the next drag. The
    // choice then stays fixed until release, even if the pointer passes another marker. A held
    // view key leaves one marker to choose, which helps where several overlap.
    if (buttons == 0) {
      const int32_t d = int32_t(std::lround(std::hypot(double(mx - px), double(my - py))));
      if (nearest < 0 || d < nearest) {
        nearest = d;
        e.view = k;
        e.grab_u = u, e.grab_v = v;
      }
    }
    view_wireframe(k, mx, my, buttons == 2 ? scale : e.grab_scale, kColourWhite);
    // The label changes every 16 cycles: none, direction, offsets, scale. Cycle 40 gives 40 >> 4 =
    // 2, the offsets. During a drag it is fixed to the value being changed.
    int32_t phase = int32_t(e.cycle >> 4) & 3;
    if (buttons & 1) phase = 2;
    if (buttons & 2) phase = 3;
    std::string label;
    if (phase == 1) label = list_entry(kDirectionList, k + 1);
    if (phase == 2) label = std::to_string(u) + "," + std::to_string(v);
    if (phase == 3) label = std::to_string(field(kVisualTextureScale) >> 10);
    marker_label(label, mx, my);
  }
  ++e.cycle;
  canvas_invert_over(compose_screen());
  if (typed == kScanEscape) return Next::leave;
  // A false result from the wait ends the editor in the same way as Escape, so the save dialog
  // still follows.
  if (!tools_detail::tool_wait()) return Next::leave;
  return Next::stay;
}

// Asks for the name and copies the edit copy to visuals/myvisual/NAME.v3d.
void save_dialog() {
  TextValue base_name;
  text_copy(base_name, path_name(curpaths_line(kCurpathsVisual)));
  const int32_t dot = text_find(base_name, make_text("."), 1);
  // Positions count from 1: in "house.v3d" the dot is at 6, so the 5 characters before it are kept
  // as the suggested name.
  if (dot > 0) text_copy(base_name, text_left(base_name, dot - 1));
  text_copy(base_name, name_to_id(base_name));
  const std::string folder = std::string(text_view(file_state.base_folder)) + "visuals/myvisual/";
  for (;;) {
    TextValue answer;
    text_copy(answer, input_box(400, base_name,
                                make_text("Save visual as (blank to exit without saving)|The visual (.v3d) file will be "
                                          "saved to the|" +
                                          std::string(text_view(file_state.base_folder)) + "visuals/myvisual/ folder.")));
    // Only letters and digits make the name: it cannot lead out of the folder.
    text_copy(answer, name_to_id(answer));
    // This also catches an answer from which name_to_id leaves nothing; the editor then closes
    // without saving.
    if (answer.len == 0) return;
    const TextValue target = make_text(folder + std::string(text_view(answer)) + ".v3d");
    // Any answer other than the first button goes back to the name question, so an existing file
    // is replaced only after CONTINUE.
    if (file_exists(target) &&
        message_box("Using the name '" + text_string(answer) + "' you will overwrite an existing file", " CONTINUE ",
                    " RENAME ") != 1)
      continue;
    // The error is not examined here: if the folder could not be made, the copy below fails and
    // the user is told then.
    std::error_code ignored;
    std::filesystem::create_directories(resolve_path(folder), ignored);
    if (!tools_detail::copy_file_safe(g_editor->edit, target))
      message_box("The visual could not be saved:|" + text_string(target) + "|The file on disk was left as it was.",
                  " OK ", " OK ");
    return;
  }
}

// The files of the visual's parts that are missing (models, targets,
// textures), "|"-separated; the editor shows the defaults for them.
std::string missing_files(const TextValue& file) {
  std::string missing;
  TextValue line, path;
  int32_t frames = 1;
  visual_find_part(file, 1, 1, line, &frames);
  for (int32_t f = 1; f <= frames; ++f) {
    // The part count is not needed: the walk over a frame ends at the first part number that is
    // not found.
    for (int32_t p = 1; visual_find_part(file, f, p, line); ++p) {
      for (int32_t n : {int32_t(kVisualSource), int32_t(kVisualTarget), int32_t(kVisualTexture)}) {
        text_copy(path, field_get(line, n, '|'));
        const std::string name(text_view(path));
        // A path already in the list is not added again. The length test stops the list once it
        // has reached 600 characters, so that the message box text stays bounded.
        if (path.len > 0 && !file_exists(path) && missing.find(name) == std::string::npos && missing.size() < 600)
          missing += "|" + name;
      }
    }
  }
  return missing;
}

}  // namespace

void visual_editor() {
  // Starts from a fresh state, so the clipboard and the frame and part numbers of an earlier run
  // are gone.
  g_editor_state = Editor{};
  g_editor = &g_editor_state;
  Editor& e = g_editor_state;
  visual_editor_clip_window(0, 0, 639, kTextureViewBottom);
  TextValue chosen;
  text_copy(chosen, picture_browser(curpaths_line(kCurpathsVisual), 11, make_text("Select a visual to edit")));
  if (chosen.len == 0) return;
  // From here on the remembered path names the chosen visual; the panel's title row and the name
  // suggested for saving are taken from it.
  text_copy(curpaths_line(kCurpathsVisual), chosen);
  text_copy(e.edit, file_state.data_folder);
  text_append(e.edit, make_text("temp.tmp"));
  // Without a whole edit copy there is nothing to edit: a copy cut short
  // would be saved as the visual.
  if (!tools_detail::copy_file_safe(chosen, e.edit)) {
    message_box("The working copy could not be saved:|" + text_string(e.edit) +
                    "|The file on disk was left as it was.",
                " OK ", " OK ");
    g_editor = nullptr;
    return;
  }
  const std::string missing = missing_files(e.edit);
  if (!missing.empty())
    message_box("These files of the visual are missing; the defaults are shown for them:" + missing, " OK ", " OK ");
  font_select(true);
  Next next = Next::reload;
  // A reload always runs on into panel_cycle, so the panel shows the record just read. The inner
  // loop repeats the interaction alone until something on the panel has to change.
  while (next != Next::leave) {
    if (next == Next::reload) load_cycle();
    panel_cycle();
    do next = interaction_cycle();
    while (next == Next::stay);
  }
  // Writes what drags and colour picks have left in memory. It has to precede save_dialog, which
  // copies the file and does not look at the record.
  replace_part();
  font_select(false);
  save_dialog();
  canvas_clear();
  screen_clear();
  resource_slots_reset();
  e.texture = ImageFile{};
  g_editor = nullptr;
}
