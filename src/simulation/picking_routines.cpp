// Picking: sprites and counters under the mouse pointer on their drawn
// pixels, the element under the pointer in the 3D view (the brain runtime
// keeps the picked one), rays along an element's facing, and the screen
// position of an element seen by a camera.
// Depends on core (records, resource table, mouse), the 2D layer's counter
// layout, scene entries, the motion turns, the brain runtime and platform/rm's picks.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/arena.h"
#include "core/host_input.h"
#include "core/math_tables.h"
#include "platform/rm/rm.h"
#include "scene/scene.h"
#include "simulation/element_routines.h"
#include "simulation/element_routines_local.h"
#include "simulation/motion.h"
#include "ui/ui.h"

using namespace element_detail;

namespace element_detail {

int32_t element_showing_slot(int32_t slot) {
  if (slot < 0) return -1;
  const int32_t last = last_index();
  for (int32_t i = 0; i <= last; ++i)
    if (slot_of(element_state(i)) == slot) return i;
  return -1;
}

int32_t truncate_to_int(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return int32_t(v);
}

}  // namespace element_detail

namespace {

constexpr double kPositionUnitsPerMetre = 512000.0;

// The slot whose frame this is, in slot order, or -1.
int32_t slot_of_frame(const RmFrame* frame) {
  if (!frame || !scene().slot_frames) return -1;
  for (int32_t s = 0; s < kResourceEntries; ++s)
    if (scene().slot_frames[s] == frame) return s;
  return -1;
}

// The element whose current resource has this frame as its slot frame, as
// an element reference, or 0.
int32_t element_of_frame(const RmFrame* frame) {
  const int32_t i = element_showing_slot(slot_of_frame(frame));
  return i < 0 ? 0 : int32_t(element_ref(i));
}

RmVector scene_position(const ElementState& e) {
  return rm_vec(float(e.position[0] / kPositionUnitsPerMetre), float(e.position[1] / kPositionUnitsPerMetre),
                float(e.position[2] / kPositionUnitsPerMetre));
}

// True when a span pixel of the sprite, clipped to its rectangle, lies at
// (px, py). Runs whose records would leave the list end the walk.
bool sprite_pixel_at(const ElementState& e, int32_t px, int32_t py) {
  const SpriteEntry& se = reinterpret_cast<const SpriteEntry&>(*entry_of(e));
  if (!arena_contains(se.runs, se.runs_size)) return false;
  const uint8_t* runs = arena_ptr<uint8_t>(se.runs);
  const int64_t ox = e.position[0], oy = e.position[1];
  const int64_t x1 = e.dimension[0], y1 = e.dimension[1], x2 = e.dimension[2], y2 = e.dimension[3];
  if (py < y1 || py > y2 || px < x1 || px > x2) return false;
  uint32_t pos = 0;
  SpriteRun run;
  const uint8_t* pixels;
  while (sprite_run_next(runs, se.runs_size, pos, run, pixels)) {
    const int64_t left = ox + run.column;
    if (oy + run.row == py && px >= left && px < left + int64_t(run.count)) return true;
  }
  return false;
}

// The counter under the pointer: the first hit scanning from the last
// element down, or -1.
int32_t counter_under_pointer() {
  for (int32_t i = last_index(); i >= 0; --i) {
    const ElementState& s = element_state(i);
    CounterState c;
    if (active(s) && counter_state_of(s, c) && counter_pixel_at(c, input_state.mouse_x, input_state.mouse_y)) return i;
  }
  return -1;
}

// The element the first pick of a list names through the frame at `depth`
// of its path (from the root; -1 the deepest), or 0.
int32_t picked_through(const std::vector<RmPick>& picks, int depth) {
  if (picks.empty()) return 0;
  const std::vector<RmFrame*>& path = picks.front().frames;
  const int64_t k = depth < 0 ? int64_t(path.size()) - 1 : depth;
  if (k < 0 || k >= int64_t(path.size())) return 0;
  return element_of_frame(path[size_t(k)]);
}

// What one camera sees under the pointer: its viewport turns the pointer's
// pixel (at its centre) into a ray from the front plane to the back plane,
// and the main scene is picked along it. A camera whose rectangle does not
// hold the pointer sees nothing there.
int32_t camera_pick(const ElementState& camera) {
  const ElementScene& sc = scene();
  if (!sc.slot_viewports || !sc.main_scene) return 0;
  const RmViewport* vp = sc.slot_viewports[slot_of(camera)];
  if (!vp) return 0;
  int x = 0, y = 0, w = 0, h = 0;
  rm_viewport_rect(vp, &x, &y, &w, &h);
  if (input_state.mouse_x < x || input_state.mouse_x >= int64_t(x) + w || input_state.mouse_y < y || input_state.mouse_y >= int64_t(y) + h) return 0;
  const float px = float(input_state.mouse_x) + 0.5f, py = float(input_state.mouse_y) + 0.5f;
  RmVector near_point, far_point;
  if (!rm_viewport_inverse_transform(vp, {px, py, 0, 1}, &near_point) ||
      !rm_viewport_inverse_transform(vp, {px, py, 1, 1}, &far_point))
    return 0;
  return picked_through(rm_frame_ray_pick(sc.main_scene, nullptr, near_point, far_point - near_point), 1);
}

}  // namespace

uint32_t visual_picked_element() { return uint32_t(routines::visual_picked_get(0, 0, 0, 0, 0)); }

namespace routines {

int32_t sprite_picked(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const ElementState* s = record_of(e);
  if (!s || !active(*s) || !shows(*s, "d3e.")) return 0;
  return sprite_pixel_at(*s, input_state.mouse_x, input_state.mouse_y) ? -1 : 0;
}

int32_t counter_picked(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const int i = element_index_of(uint32_t(e));
  return i >= 0 && i == counter_under_pointer() ? -1 : 0;
}

// Cameras in element order; the first that sees an element under the
// pointer gives it.
int32_t visual_picked_get(int32_t, int32_t, int32_t, int32_t, int32_t) {
  const int32_t last = last_index();
  for (int32_t i = 0; i <= last; ++i) {
    const ElementState& c = element_state(i);
    if (!active(c) || !shows(c, "d30.")) continue;
    if (const int32_t picked = camera_pick(c)) return picked;
  }
  return 0;
}

// A ray from e's position along its facing: (0, 0, 1) turned by its rotation
// (plus its child rotation while that is set). r, when an element, moves to
// the first hit; the result is the element whose slot frame holds what was hit.
int32_t visual_ray(int32_t e, int32_t r, int32_t, int32_t, int32_t) {
  const ElementState* s = record_of(e);
  const ElementScene& sc = scene();
  if (!s || !sc.main_scene) return 0;
  int32_t angles[3] = {s->rotation[0], s->rotation[1], s->rotation[2]};
  if (s->flags & kFlagChildRotation)
    for (int k = 0; k < 3; ++k) angles[k] = int32_t(uint32_t(angles[k]) + uint32_t(s->child_rotation[k]));
  for (int32_t& a : angles) a = angle_normalise(a);
  const motion::MotionVector d = motion::rotate_to_world(angles, {0, 0, 1 << 16});
  const std::vector<RmPick> picks =
      rm_frame_ray_pick(sc.main_scene, nullptr, scene_position(*s), rm_vec(float(d.x), float(d.y), float(d.z)));
  if (picks.empty()) return 0;
  if (ElementState* target = record_of(r)) {
    const RmVector hit = picks.front().position;
    target->position[0] = truncate_to_int(double(hit.x) * kPositionUnitsPerMetre);
    target->position[1] = truncate_to_int(double(hit.y) * kPositionUnitsPerMetre);
    target->position[2] = truncate_to_int(double(hit.z) * kPositionUnitsPerMetre);
  }
  return picked_through(picks, -1);
}

// Places sprite sp at the pixel where camera cam sees e, offset by (dx, dy),
// and gives e's depth in front of the camera in position units. A point in
// the camera's own plane (depth 0) has no pixel: nothing moves and the
// result is 0.
int32_t sprite_3d_pos(int32_t e, int32_t dx, int32_t dy, int32_t sp, int32_t cam) {
  const ElementState* s = record_of(e);
  ElementState* sprite = record_of(sp);
  const ElementState* camera = record_of(cam);
  const ElementScene& sc = scene();
  if (!s || !sprite || !camera || !shows(*camera, "d30.") || !sc.slot_viewports) return 0;
  const RmViewport* vp = sc.slot_viewports[slot_of(*camera)];
  if (!vp) return 0;
  const RmVector4 p = rm_viewport_transform(vp, scene_position(*s));
  if (p.w == 0 || !std::isfinite(p.w)) return 0;
  sprite->position[0] = int32_t(uint32_t(truncate_to_int(double(p.x) / p.w)) + uint32_t(dx));
  sprite->position[1] = int32_t(uint32_t(truncate_to_int(double(p.y) / p.w)) + uint32_t(dy));
  const double depth = std::fmin(std::fmax(double(p.w), -3906.0), 3906.0);
  return truncate_to_int(depth * kPositionUnitsPerMetre);
}

}  // namespace routines
