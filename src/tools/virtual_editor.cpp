// The virtual editor (run mode 3): start-up (the scene as for a test run,
// the brains' editor lines compiled, the menu-bar picture, the saved state
// table), the interactive loop over the project's camera view and the three
// axis views, the menu bar with its commands, the status lines, undo, and at
// Esc the write-back of every element's runtime state.
// Depends on core (input, records, states, messages), ui (canvas, fonts,
// overlay), scene (render pass, orientation), brain (compiler, brain pass)
// and project (scene initialisation, kelpo.ini).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "brain/brain.h"
#include "core/automation.h"
#include "core/config_files.h"
#include "core/dispatcher.h"
#include "core/element_record.h"
#include "core/element_state.h"
#include "core/files.h"
#include "core/host_input.h"
#include "core/resource_table.h"
#include "core/user_messages.h"
#include "platform/rm/rm.h"
#include "project/run_loop.h"
#include "project/settings_files.h"
#include "scene/scene.h"
#include "tools/tools.h"
#include "tools/tools_local.h"
#include "tools/virtual_editor.h"
#include "ui/ui.h"
#include "ui/widgets.h"

namespace {

// ---- The menu bar ---------------------------------------------------------

// The menu-bar picture: 400 x 32, a grip of 40 pixels, then 18 buttons of 20
// pixels in the order of the commands below.
constexpr int32_t kBarWidth = 400;
constexpr int32_t kBarHeight = 32;
constexpr uint32_t kBarBytes = 12800;
constexpr int32_t kBarGrip = 40;
constexpr int32_t kButtonWidth = 20;

const char* const kCommands[18] = {
    "Sprites editing mode (Clipped/Unclipped switch)",
    "Select previous element (PgUp or Shift+PgUp)",
    "Select next element (PgDn or Shift+PgDn)",
    "Virtual edit mode (F5)",
    "Top View edit mode (F6)",
    "Back View edit mode (F7)",
    "Right View edit mode (F8)",
    "Reset X position to 0",
    "Reset Y position to 0",
    "Reset Z position to 0",
    "Reset X rotation to 0",
    "Reset Y rotation to 0",
    "Reset Z rotation to 0",
    "Restore original scaling (S)",
    "Undo last operation (U)",
    "Move menu bar",
    "Minimize application (Alt+Tab)",
    "Exit Virtual Editor (Esc)",
};
enum Command : int32_t {
  kSprites, kPrevious, kNext, kVirtual, kTop, kBack, kRight, kResetX, kResetY, kResetZ, kResetRx, kResetRy,
  kResetRz, kRestoreScale, kUndo, kMoveBar, kMinimise, kExit,
};

const char* const kHelpVirtual = "A,Z,CurKeys = move camera, Mouse = position/rotate element";
const char* const kHelpAxis = "A,Z Keys = zoom, Mouse = position/rotate element";
const char* const kHelpScale = "RightMouseClick & drag = scale current visual";
const char* const kHelpVelocity = "Mouse = set element's velocity vector";
const char* const kHelpVirtualCtrl = "A,Z,CurKeys = move camera, Ctrl+Mouse = set element position";
const char* const kHelpAxisCtrl = "Ctrl+Mouse = set element position";
const char* const kHelpSpriteClipped = "H = show sprite, Ctrl+Mouse = set sprite position (CLIPPED MODE)";
const char* const kHelpSpriteUnclipped = "H = show sprite, Ctrl+Mouse = set sprite position (UNCLIPPED MODE)";
const char* const kHelpVirtualPlace = "A,Z,CurKeys = move camera, Mouse set element position";

// ---- The editor's state ------------------------------------------------------

enum class View : int32_t { camera, top, back, right };
enum class MouseMode : int32_t { position, rotate, velocity };

// One element's editable values: the saved state table's row and an undo step.
struct Placement {
  int32_t element = 0;
  int32_t position[3] = {};
  int32_t rotation[3] = {};
  int32_t velocity[3] = {};
  int32_t scale[3] = {};
};

constexpr size_t kUndoSteps = 64;
// A camera moved with A and Z moves this far per key (position units: 0.25 m).
constexpr int32_t kCameraStep = 128000;
constexpr int32_t kZoomMin = 16;
constexpr int32_t kZoomMax = 65536;

struct Editor {
  uint8_t bar[kBarBytes] = {};
  bool bar_loaded = false;
  int32_t bar_x = 120, bar_y = 0;
  bool bar_moving = false;
  std::vector<Placement> saved;  // the saved state table, by element index
  std::vector<Placement> undo;
  View view = View::camera;
  MouseMode mode = MouseMode::position;
  int32_t camera = -1;         // the camera element whose viewport shows the scene
  int32_t camera_offset[3] = {};  // the editor camera's move from that camera, F5
  bool dragging = false;
  bool scaling = false;
  int32_t last_x = 0, last_y = 0;
  uint32_t last_buttons = 0;
  bool sprite_shown = true;  // H hides and shows the current sprite
  uint32_t tic = 0;
};
Editor* g_editor = nullptr;

bool valid(int32_t e) { return e >= 0 && e <= elements.last && e < kElements; }

bool is_2d(int32_t type) {
  return type == kTypeSprite || type == kTypeFrame || type == kTypeBackground || type == kTypeCounter;
}

Placement placement_of(int32_t e) {
  Placement p;
  p.element = e;
  const ElementState& s = element_state(e);
  for (int k = 0; k < 3; ++k) {
    p.position[k] = s.position[k];
    p.rotation[k] = s.rotation[k];
    p.velocity[k] = s.velocity[k];
  }
  p.scale[0] = s.scale_x;
  p.scale[1] = s.scale_y;
  p.scale[2] = s.scale_z;
  return p;
}

void placement_apply(const Placement& p) {
  ElementState& s = element_state(p.element);
  for (int k = 0; k < 3; ++k) {
    s.position[k] = p.position[k];
    s.rotation[k] = p.rotation[k];
    s.velocity[k] = p.velocity[k];
  }
  s.scale_x = p.scale[0];
  s.scale_y = p.scale[1];
  s.scale_z = p.scale[2];
}

// Every change of the current element is preceded by its state on the undo list.
void undo_push(Editor& ed) {
  if (ed.undo.size() == kUndoSteps) ed.undo.erase(ed.undo.begin());
  ed.undo.push_back(placement_of(elements.current));
}

void undo_pop(Editor& ed) {
  if (ed.undo.empty()) return;
  placement_apply(ed.undo.back());
  elements.current = ed.undo.back().element;
  ed.undo.pop_back();
}

// ---- Views --------------------------------------------------------------------

// The first camera element of the project, or -1.
int32_t first_camera() {
  for (int32_t i = 0; i <= elements.last && i < kElements; ++i)
    if (record_type(i) == kTypeCamera) return i;
  return -1;
}

// A rotation (angle units) about one axis that turns the view direction
// towards the wanted axis direction: the sign is taken from the engine's own
// orientation routine so the views follow its conventions.
void axis_rotation(int axis, int32_t want_axis, int32_t want_sign, int32_t out[3]) {
  for (int32_t sign : {1, -1}) {
    ElementState probe{};
    probe.rotation[axis] = sign * 90 * 512;
    int32_t d[3], u[3];
    element_orientation(probe, d, u);
    if ((d[want_axis] > 0) == (want_sign > 0) && std::abs(d[want_axis]) > 32768) {
      out[0] = out[1] = out[2] = 0;
      out[axis] = probe.rotation[axis];
      return;
    }
  }
  out[0] = out[1] = out[2] = 0;
}

// The view's distance from the scene's origin in the axis views, in
// position units: kelpo.ini's zoom (512 by default = 16 m).
int64_t zoom_distance() { return int64_t(std::clamp(settings_files.kelpo_ini.zoom_factor, kZoomMin, kZoomMax)) * 16000; }

// Puts the camera element where the view looks from; returns its state as it
// was so the project's camera itself is left unchanged.
Placement view_place(Editor& ed) {
  ElementState& cam = element_state(ed.camera);
  const Placement before = placement_of(ed.camera);
  const int64_t d = zoom_distance();
  auto clamp32 = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  switch (ed.view) {
    case View::camera:
      for (int k = 0; k < 3; ++k) cam.position[k] = clamp32(int64_t(cam.position[k]) + ed.camera_offset[k]);
      return before;
    case View::top:  // from above, looking down
      axis_rotation(0, 1, -1, cam.rotation);
      cam.position[0] = 0;
      cam.position[1] = clamp32(d);
      cam.position[2] = 0;
      break;
    case View::back:  // from behind, looking along z
      cam.rotation[0] = cam.rotation[1] = cam.rotation[2] = 0;
      cam.position[0] = 0;
      cam.position[1] = 0;
      cam.position[2] = clamp32(-d);
      break;
    case View::right:  // from the right, looking along -x
      axis_rotation(1, 0, -1, cam.rotation);
      cam.position[0] = clamp32(d);
      cam.position[1] = 0;
      cam.position[2] = 0;
      break;
  }
  cam.flags |= kFlagOn | kFlagVisible;
  return before;
}

// The two world axes the mouse moves along in the view (screen x, screen
// y) with their signs: positive screen y is down.
void view_axes(View v, int& ax, int& ay, int& sx, int& sy) {
  ax = 0, ay = 2, sx = 1, sy = -1;
  switch (v) {
    case View::camera: ax = 0, ay = 2, sx = 1, sy = -1; break;
    case View::top: ax = 0, ay = 2, sx = 1, sy = -1; break;
    case View::back: ax = 0, ay = 1, sx = 1, sy = -1; break;
    case View::right: ax = 2, ay = 1, sx = 1, sy = -1; break;
  }
}

// Position units per pixel of mouse movement in the view.
int64_t units_per_pixel(const Editor& ed) {
  if (ed.view == View::camera) return 2560;  // 5 mm a pixel
  return std::max<int64_t>(1, zoom_distance() / 400);
}

// The viewport of the view's camera, or null.
RmViewport* view_viewport(const Editor& ed) {
  if (!valid(ed.camera) || !scene_graph.built) return nullptr;
  const int slot = resource_index_of(element_state(ed.camera).current_picture);
  if (slot < 0 || slot >= kResourceEntries) return nullptr;
  return scene_graph.slot_viewports[slot];
}

// The screen point of a position (moved by `across` units along the view's
// screen x axis) in the view, false when it is behind the camera or there is
// no view.
bool point_on_screen(const Editor& ed, const int32_t position[3], int32_t across, int32_t& x, int32_t& y,
                     int axis = -1) {
  RmViewport* vp = view_viewport(ed);
  if (!vp) return false;
  int ax, ay, sx, sy;
  view_axes(ed.view, ax, ay, sx, sy);
  float p[3] = {float(position[0]), float(position[1]), float(position[2])};
  p[axis < 0 ? ax : axis] += float(across);
  RmVector world{p[0] / 512000.0f, p[1] / 512000.0f, p[2] / 512000.0f};
  const RmVector4 q = rm_viewport_transform(vp, world);
  if (q.w <= 0.0f) return false;
  x = int32_t(q.x / q.w);
  y = int32_t(q.y / q.w);
  return true;
}

bool element_on_screen(const Editor& ed, int32_t e, int32_t& x, int32_t& y) {
  return point_on_screen(ed, element_state(e).position, 0, x, y);
}

// The world axes the pointer moves the element along, with the signs that
// make the element follow the pointer on the screen: measured by projecting
// a step along each axis through the view's camera.
void drag_axes(const Editor& ed, int32_t e, int& ax, int& ay, int& sx, int& sy) {
  view_axes(ed.view, ax, ay, sx, sy);
  const int32_t* p = element_state(e).position;
  int32_t x0, y0, x1, y1, x2, y2;
  if (!point_on_screen(ed, p, 0, x0, y0)) return;
  if (point_on_screen(ed, p, 512000, x1, y1, ax) && x1 != x0) sx = x1 > x0 ? 1 : -1;
  if (point_on_screen(ed, p, 512000, x2, y2, ay) && y2 != y0) sy = y2 > y0 ? 1 : -1;
}

// ---- Drawing -----------------------------------------------------------------

void write_line(const std::string& text, int32_t x, int32_t y, int32_t colour) {
  text_colour_set(colour);
  write_text_at(make_text(text), x, y);
}

const char* view_name(View v) {
  switch (v) {
    case View::camera: return "Virtual edit mode (F5)";
    case View::top: return "Top View edit mode (F6)";
    case View::back: return "Back View edit mode (F7)";
    case View::right: return "Right View edit mode (F8)";
  }
  return "";
}

}  // namespace

// The help line for the current element, view and mouse mode.
static const char* help_line(const Editor& ed, int32_t type, bool ctrl) {
  if (type == kTypeSprite) return ui_state.sprite_clipping ? kHelpSpriteClipped : kHelpSpriteUnclipped;
  if (ed.mode == MouseMode::velocity) return kHelpVelocity;
  const bool camera_view = ed.view == View::camera;
  if (ctrl) return camera_view ? kHelpVirtualCtrl : kHelpAxisCtrl;
  // Flat shapes always face the camera: the mouse only places them.
  if (type == kTypeFlatShape && camera_view) return kHelpVirtualPlace;
  return camera_view ? kHelpVirtual : kHelpAxis;
}

// The status lines, the view's name, the markers of the current element and
// the menu bar with the command under the pointer, on a cleared canvas.
static void editor_canvas_draw(Editor& ed) {
  canvas_clear();
  const int32_t e = elements.current;
  const int32_t type = record_type(e);
  const ElementState& s = element_state(e);
  const bool ctrl = (modifiers() & 4) != 0;

  // The current element's position marker: a cross with a box the size of
  // its radius around it (3D elements seen in the view).
  int32_t mx, my;
  if (!is_2d(type) && element_on_screen(ed, e, mx, my)) {
    draw_line(mx - 6, my, mx + 6, my, kColourWhite);
    draw_line(mx, my - 6, mx, my + 6, kColourWhite);
    int32_t rx, ry;
    const int32_t r = point_on_screen(ed, s.position, s.radius * 512, rx, ry) ? std::clamp(std::abs(rx - mx), 4, 400) : 8;
    frame_rect(mx - r, my - r, mx + r, my + r, kColourWhite);
  }

  font_select(false);
  const int32_t top = 420;
  std::string name = text_string(field_get(text_values.element_table[e], kFieldName, '|'));
  name += "  [" + text_string(int_to_text(e)) + "] " + text_string(element_type_name(type));
  if (!(s.flags & kFlagOn) || !(s.flags & kFlagVisible)) name += " (DISABLED, NOT VISIBLE)";
  write_line(name, 4, top, kColourWhite);
  std::string place;
  if (is_2d(type)) place = screen_status_text(s, type == kTypeFrame);
  // Flat shapes face the camera and scale in two directions only.
  else if (type == kTypeFlatShape) place = position_status_text(s) + motion_status_text(s);
  else place = place_status_text(s) + motion_status_text(s);
  write_line(place, 4, top + 14, kColourWhite);
  std::string scale = scale_status_text(s);
  if (!is_2d(type) && valid(ed.camera) && e != ed.camera) {
    const ElementState& c = element_state(ed.camera);
    int64_t sum = 0;
    for (int k = 0; k < 3; ++k) {
      const int64_t d = (int64_t(s.position[k]) - c.position[k]) >> 10;
      sum += d * d;
    }
    scale += "  (distance:" + virtual_editor_value_text(5, int32_t(std::min<int64_t>(
                                                             int64_t(integer_square_root(sum)) << 10, INT32_MAX))) +
             ")";
  }
  write_line(scale, 4, top + 28, kColourWhite);
  write_line(help_line(ed, type, ctrl), 4, top + 42, kColourWhite);
  if (type == kTypeVisual && !ctrl && ed.mode != MouseMode::velocity)
    write_line(kHelpScale, 330, top + 28, kColourWhite);
  std::string mode_name = view_name(ed.view);
  if (ed.mode == MouseMode::rotate) mode_name += " - rotate (R)";
  if (ed.mode == MouseMode::velocity) mode_name += " - velocity (V)";
  write_line(mode_name, 4, ed.bar_y == 0 ? kBarHeight + 4 : 4, kColourWhite);

  // The menu bar; the command under the pointer is named below it.
  if (ed.bar_loaded) {
    for (int32_t y = 0; y < kBarHeight; ++y) {
      uint8_t* row = canvas_row(ed.bar_y + y);
      if (!row) continue;
      for (int32_t x = 0; x < kBarWidth; ++x) {
        const int32_t cx = ed.bar_x + x;
        if (cx >= 0 && cx < kCanvasWidth) row[cx] = ed.bar[y * kBarWidth + x];
      }
    }
  } else {
    fill_rect(ed.bar_x, ed.bar_y, ed.bar_x + kBarWidth - 1, ed.bar_y + kBarHeight - 1, kColourBlack);
  }
  const int32_t bx = input_state.mouse_x - ed.bar_x - kBarGrip, by = input_state.mouse_y - ed.bar_y;
  if (by >= 0 && by < kBarHeight && bx >= 0 && bx < 18 * kButtonWidth) {
    const int32_t ty = ed.bar_y + kBarHeight + 18 > 479 ? ed.bar_y - 14 : ed.bar_y + kBarHeight + 18;
    write_line(kCommands[bx / kButtonWidth], std::max(0, ed.bar_x + kBarGrip + bx - 60), ty, kColourWhite);
  }
}

// The scene's three marker frames (unit meshes from -1 to 1) around the
// current 3D element: the box over its bounding box, the sphere of its
// radius and the cross at its position. Screen elements hide them.
static void markers_place() {
  const int32_t e = elements.current;
  const ElementState& s = element_state(e);
  const bool shown = !is_2d(record_type(e));
  const float px = float(s.position[0]) / 512000.0f, py = float(s.position[1]) / 512000.0f,
              pz = float(s.position[2]) / 512000.0f;
  // The box words are millimetres: maximum x, y, z, then minimum x, y, z.
  const float half[3] = {float(s.dimension[0] - s.dimension[3]) / 2000.0f,
                         float(s.dimension[1] - s.dimension[4]) / 2000.0f,
                         float(s.dimension[2] - s.dimension[5]) / 2000.0f};
  const float centre[3] = {float(s.dimension[0] + s.dimension[3]) / 2000.0f,
                           float(s.dimension[1] + s.dimension[4]) / 2000.0f,
                           float(s.dimension[2] + s.dimension[5]) / 2000.0f};
  const float radius = float(s.radius) / 1000.0f;
  for (int k = 0; k < 3; ++k) {
    RmFrame* f = scene_graph.marker_frames[k];
    if (!f) continue;
    RmMatrix m;
    float size[3] = {0.25f, 0.25f, 0.25f};
    float at[3] = {px, py, pz};
    if (k == 0) {
      for (int a = 0; a < 3; ++a) {
        size[a] = std::max(half[a], 0.01f);
        at[a] += centre[a];
      }
    } else if (k == 1) {
      size[0] = size[1] = size[2] = std::max(radius, 0.01f);
    }
    for (int a = 0; a < 3; ++a) {
      m.m[a][a] = size[a];
      m.m[3][a] = at[a];
    }
    rm_frame_set_transform(f, m);
    const bool box_known = k != 0 || half[0] > 0 || half[1] > 0 || half[2] > 0;
    rm_frame_set_traversal_options(f, shown && box_known ? uint32_t(kRmFrameRenderEnable) : 0u);
  }
}

// One picture: the scene through the view's camera with the canvas over it.
static void editor_picture(Editor& ed) {
  if (!valid(ed.camera)) return;
  const Placement cam = view_place(ed);
  editor_canvas_draw(ed);
  markers_place();
  void (*saved_hook)() = scene_hooks.render_debug_line;
  scene_hooks.render_debug_line = canvas_overlay;
  render_pass();
  scene_hooks.render_debug_line = saved_hook;
  placement_apply(cam);
}

namespace {

void select_element(Editor& ed, int32_t e) {
  if (!valid(e)) return;
  elements.current = e;
  ed.sprite_shown = true;
  ui_state.sprite_flash_element = record_type(e) == kTypeSprite ? e : -1;
}

void command(Editor& ed, int32_t c, bool& done) {
  ElementState& s = element_state(elements.current);
  switch (c) {
    case kSprites:
      ui_state.sprite_clipping = !ui_state.sprite_clipping;
      settings_files.kelpo_ini.overlay_flag = ui_state.sprite_clipping ? 1 : 0;
      break;
    case kPrevious: select_element(ed, elements.current > 0 ? elements.current - 1 : elements.last); break;
    case kNext: select_element(ed, elements.current < elements.last ? elements.current + 1 : 0); break;
    case kVirtual: ed.view = View::camera; break;
    case kTop: ed.view = View::top; break;
    case kBack: ed.view = View::back; break;
    case kRight: ed.view = View::right; break;
    case kResetX: case kResetY: case kResetZ:
      undo_push(ed);
      s.position[c - kResetX] = 0;
      break;
    case kResetRx: case kResetRy: case kResetRz:
      undo_push(ed);
      s.rotation[c - kResetRx] = 0;
      break;
    case kRestoreScale:
      if (size_t(elements.current) < ed.saved.size()) {
        undo_push(ed);
        const Placement& p = ed.saved[size_t(elements.current)];
        s.scale_x = p.scale[0];
        s.scale_y = p.scale[1];
        s.scale_z = p.scale[2];
      }
      break;
    case kUndo: undo_pop(ed); break;
    case kMoveBar: ed.bar_moving = true; break;
    case kMinimise: minimise_application(); break;
    case kExit: done = true; break;
    default: break;
  }
}

// A key typed in the editor.
void key_typed(Editor& ed, int32_t code, bool& done) {
  const int32_t type = record_type(elements.current);
  switch (code) {
    case kScanEscape: done = true; return;
    case kScanPageUp: command(ed, kPrevious, done); return;
    case kScanPageDown: command(ed, kNext, done); return;
    case kScanF1 + 4: command(ed, kVirtual, done); return;
    case kScanF1 + 5: command(ed, kTop, done); return;
    case kScanF1 + 6: command(ed, kBack, done); return;
    case kScanF1 + 7: command(ed, kRight, done); return;
    case 0x1F: command(ed, kRestoreScale, done); return;  // S
    case 0x16: command(ed, kUndo, done); return;          // U
    case 0x13:  // R: the mouse turns the element (again: places it)
      ed.mode = ed.mode == MouseMode::rotate ? MouseMode::position : MouseMode::rotate;
      return;
    case 0x2F:  // V: the mouse sets the velocity vector (again: places it)
      ed.mode = ed.mode == MouseMode::velocity ? MouseMode::position : MouseMode::velocity;
      return;
    case 0x23:  // H: shows or hides the current sprite
      if (type == kTypeSprite) {
        ed.sprite_shown = !ed.sprite_shown;
        ui_state.sprite_flash_element = ed.sprite_shown ? elements.current : -1;
      }
      return;
    default: break;
  }
  // A and Z: the editor camera forward and back (F5) or the zoom of the axis
  // views, kept in kelpo.ini; the cursor keys move the editor camera.
  const bool a = code == 0x1E, z = code == 0x2C;
  if (ed.view == View::camera) {
    if (a) ed.camera_offset[2] += kCameraStep;
    if (z) ed.camera_offset[2] -= kCameraStep;
    if (code == kScanLeft) ed.camera_offset[0] -= kCameraStep;
    if (code == kScanRight) ed.camera_offset[0] += kCameraStep;
    if (code == kScanUp) ed.camera_offset[1] += kCameraStep;
    if (code == kScanDown) ed.camera_offset[1] -= kCameraStep;
  } else if (a || z) {
    int32_t zoom = std::clamp(settings_files.kelpo_ini.zoom_factor, kZoomMin, kZoomMax);
    zoom = a ? std::max(kZoomMin, zoom * 4 / 5) : std::min(kZoomMax, zoom * 5 / 4 + 1);
    settings_files.kelpo_ini.zoom_factor = zoom;
  }
}

// The element nearest to the pointer in the view, within 12 pixels, or -1.
int32_t element_at(const Editor& ed, int32_t px, int32_t py) {
  int32_t best = -1;
  int64_t best_d = 12 * 12 + 1;
  for (int32_t i = 0; i <= elements.last && i < kElements; ++i) {
    if (i == ed.camera) continue;
    const int32_t type = record_type(i);
    int32_t x, y;
    if (is_2d(type)) {
      const ElementState& s = element_state(i);
      x = s.position[0];
      y = s.position[1];
    } else if (!element_on_screen(ed, i, x, y)) {
      continue;
    }
    const int64_t d = int64_t(x - px) * (x - px) + int64_t(y - py) * (y - py);
    if (d < best_d) {
      best_d = d;
      best = i;
    }
  }
  return best;
}

// The mouse over the view: a click on the bar runs its command, a click on
// an element selects it, a drag moves, turns or sets the velocity of the
// current element, Ctrl with the button places it under the pointer, and a
// right drag scales a visual.
void mouse_handle(Editor& ed, bool& done) {
  const int32_t x = input_state.mouse_x, y = input_state.mouse_y;
  const uint32_t b = input_state.mouse_buttons;
  const bool pressed_left = (b & 1) && !(ed.last_buttons & 1);
  const bool pressed_right = (b & 2) && !(ed.last_buttons & 2);
  const int32_t dx = x - ed.last_x, dy = y - ed.last_y;
  const int32_t e = elements.current;
  ElementState& s = element_state(e);
  const int32_t type = record_type(e);
  const bool ctrl = (modifiers() & 4) != 0;

  if (ed.bar_moving) {
    ed.bar_x = std::clamp(x - kBarWidth / 2, 0, kCanvasWidth - kBarWidth);
    ed.bar_y = std::clamp(y - kBarHeight / 2, 0, kCanvasHeight - kBarHeight);
    if (pressed_left) ed.bar_moving = false;
  } else if (pressed_left && y >= ed.bar_y && y < ed.bar_y + kBarHeight && x >= ed.bar_x &&
             x < ed.bar_x + kBarWidth) {
    const int32_t bx = x - ed.bar_x - kBarGrip;
    if (bx < 0) ed.bar_moving = true;
    else if (bx < 18 * kButtonWidth) command(ed, bx / kButtonWidth, done);
  } else if (pressed_left && !ctrl) {
    const int32_t hit = element_at(ed, x, y);
    if (hit >= 0 && hit != e) {
      select_element(ed, hit);
    } else {
      ed.dragging = true;
      undo_push(ed);
    }
  } else if (pressed_left && ctrl) {
    ed.dragging = true;
    undo_push(ed);
  } else if (pressed_right && type == kTypeVisual) {
    ed.scaling = true;
    undo_push(ed);
  }
  if (!(b & 1)) ed.dragging = false;
  if (!(b & 2)) ed.scaling = false;

  if (ed.dragging && ctrl) {
    if (is_2d(type)) {
      // Screen elements sit at the pointer, in pixels.
      s.position[0] = x;
      s.position[1] = y;
    } else {
      // The element under the pointer on the view's plane through it.
      int32_t ex, ey;
      if (element_on_screen(ed, e, ex, ey)) {
        int ax, ay, sx, sy;
        drag_axes(ed, e, ax, ay, sx, sy);
        const int64_t u = units_per_pixel(ed);
        s.position[ax] = int32_t(std::clamp<int64_t>(s.position[ax] + sx * u * (x - ex), INT32_MIN, INT32_MAX));
        s.position[ay] = int32_t(std::clamp<int64_t>(s.position[ay] + sy * u * (y - ey), INT32_MIN, INT32_MAX));
      }
    }
  } else if (ed.dragging && (dx || dy)) {
    int ax, ay, sx, sy;
    drag_axes(ed, e, ax, ay, sx, sy);
    if (is_2d(type)) {
      s.position[0] += dx;
      s.position[1] += dy;
    } else if (ed.mode == MouseMode::position) {
      const int64_t u = units_per_pixel(ed);
      s.position[ax] = int32_t(std::clamp<int64_t>(s.position[ax] + sx * u * dx, INT32_MIN, INT32_MAX));
      s.position[ay] = int32_t(std::clamp<int64_t>(s.position[ay] + sy * u * dy, INT32_MIN, INT32_MAX));
    } else if (ed.mode == MouseMode::rotate) {
      // Across the screen turns about the axis standing on the view's plane,
      // up and down about the screen's horizontal axis: one degree a pixel.
      const int vertical = 3 - ax - ay;
      const int horizontal = ax;
      s.rotation[vertical] = (s.rotation[vertical] + dx * 512) % (360 * 512);
      s.rotation[horizontal] = (s.rotation[horizontal] + dy * 512) % (360 * 512);
    } else {
      // The velocity grows with the drag: 0.1 m/sec a pixel.
      s.velocity[ax] += sx * dx * 1707;
      s.velocity[ay] += sy * dy * 1707;
    }
  }
  if (ed.scaling && dy) {
    // Up makes the visual larger: 1 % a pixel of every axis, never below 1.
    auto grow = [&](int32_t& v) { v = int32_t(std::clamp<int64_t>(int64_t(v) * (100 - dy) / 100, 1, 1000000000)); };
    grow(s.scale_x);
    grow(s.scale_y);
    grow(s.scale_z);
  }
  ed.last_x = x;
  ed.last_y = y;
  ed.last_buttons = b;
}

// ---- Start-up and the end ---------------------------------------------------------

bool start_up(Editor& ed) {
  key_ring_clear();
  run_state.editor_scene = true;
  status_notice("Loading data, please wait...");
  scene_load_resources();
  status_notice("Initializing objects, please wait...");
  scene_init_objects();
  status_notice("Compiling brains, please wait...");
  brain_compile.editor_mode_flag = true;
  compile_all_brains(elements.last + 1);
  brain_compile.editor_mode_flag = false;
  run_state.editor_scene = false;

  TextValue* path = text_take();
  text_copy(*path, file_state.base_folder);
  TextValue name = make_text("data/mini02.pcx");
  text_append(*path, name);
  ed.bar_loaded = pcx_load(*path, ed.bar, kPcxCube, kBarBytes) > 0;
  text_release(path);
  status_notice_close();

  if (!valid(elements.current)) elements.current = 0;
  ed.saved.clear();
  for (int32_t i = 0; i <= elements.last && i < kElements; ++i) ed.saved.push_back(placement_of(i));
  return true;
}

}  // namespace

void virtual_editor() {
  // The stand-alone player plays; it never edits its projects.
  if (dispatcher_state.standalone_player) return;
  if (first_camera() < 0) {
    user_message("To virtual edit the project enable|at least one camera element first!", "OK");
    return;
  }
  Editor ed;
  g_editor = &ed;
  start_up(ed);
  ed.camera = first_camera();
  ui_state.sprite_clipping = settings_files.kelpo_ini.overlay_flag != 0;
  select_element(ed, elements.current);
  font_select(false);
  ed.last_x = input_state.mouse_x;
  ed.last_y = input_state.mouse_y;
  ed.last_buttons = input_state.mouse_buttons;

  bool done = false;
  while (!done) {
    pump_messages();
    take_key();
    if (input_state.key_scancode) key_typed(ed, input_state.key_scancode, done);
    if (done) break;
    mouse_handle(ed, done);
    if (done) break;
    // The brains' editor lines run on every pass, as the elements will
    // look in the game.
    brain_pass();
    editor_picture(ed);
    ++ed.tic;
    if (!tools_detail::tool_wait()) break;
  }
  automation_capture_now();
  write_back_elements();
  ui_state.sprite_flash_element = -1;
  scene_teardown();
  wait_mouse_release();
  flush_input();
  g_editor = nullptr;
}
