// The per-frame update: frame pictures, background and camera fills on the
// back buffer, the slot frames hidden and the active elements' current slots
// placed (integer orientation through the sine table, or the transform
// animation for scaled visuals and models), .x animation times, the lights'
// flat-scene twins and the element sounds.
// Depends on platform/rm, the display, core (records, math tables,
// configuration), the 2D layer's frame pictures and palette, and sounds.
#include <cmath>

#include "core/arena.h"
#include "core/config_files.h"
#include "core/element_record.h"
#include "core/math_tables.h"
#include "platform/display/display.h"
#include "platform/host/host.h"
#include "platform/rm/rm.h"
#include "scene/scene.h"
#include "scene/scene_graph_local.h"
#include "ui/ui.h"

using namespace scene_detail;

namespace {

SceneGraph& g = scene_graph;

constexpr int32_t kUnit = 65536;  // 1.0 in the 16.16 orientation vectors
// Radians per angle unit: pi / 180 / 512.
constexpr double kRadiansPerAngleUnit = 3.14159265358979323846 / 180.0 / 512.0;

// Turns the vector (a, b) of one plane by the table angle: a' = c a - s b,
// b' = s a + c b.
void turn_pair(int32_t& a, int32_t& b, const SinCos& t) {
  const int32_t na = mul_big(a, t.cos) - mul_big(b, t.sin);
  const int32_t nb = mul_big(a, t.sin) + mul_big(b, t.cos);
  a = na;
  b = nb;
}

// About X, then Z, then Y, each to the direction and then to the up vector.
// An angle whose table index is 0 does not turn.
void turn(const int32_t angles[3], int32_t d[3], int32_t u[3]) {
  const int axes[3] = {0, 2, 1};
  for (int axis : axes) {
    const int32_t a = angle_normalise(angles[axis]);
    if ((a >> 6) == 0) continue;
    const SinCos t = sin_cos_big(a);
    switch (axis) {
      case 0:  // y' = c y - s z, z' = s y + c z
        turn_pair(d[1], d[2], t);
        turn_pair(u[1], u[2], t);
        break;
      case 2:  // x' = c x - s y, y' = s x + c y
        turn_pair(d[0], d[1], t);
        turn_pair(u[0], u[1], t);
        break;
      default:  // x' = c x - s z, z' = s x + c z
        turn_pair(d[0], d[2], t);
        turn_pair(u[0], u[2], t);
        break;
    }
  }
}

// The rotation of the transform animation: about X by -x, Z by -z and Y by
// +y, child rotation first when it is on.
RmQuaternion rotation_quaternion(const ElementState& e) {
  RmQuaternion q;  // identity
  const int32_t* rotations[2] = {e.flags & kFlagChildRotation ? e.child_rotation : nullptr, e.rotation};
  for (const int32_t* r : rotations) {
    if (!r) continue;
    const RmQuaternion qx = rm_quaternion_from_rotation({1, 0, 0}, float(-double(r[0]) * kRadiansPerAngleUnit));
    const RmQuaternion qy = rm_quaternion_from_rotation({0, 1, 0}, float(double(r[1]) * kRadiansPerAngleUnit));
    const RmQuaternion qz = rm_quaternion_from_rotation({0, 0, 1}, float(-double(r[2]) * kRadiansPerAngleUnit));
    q = rm_quaternion_multiply(rm_quaternion_multiply(rm_quaternion_multiply(q, qx), qz), qy);
  }
  return q;
}

void orient_integer(const ElementState& e, RmFrame* frame) {
  int32_t d[3], u[3];
  element_orientation(e, d, u);
  constexpr float k = 1.0f / kUnit;
  rm_frame_set_orientation(frame, g.main_scene, float(d[0]) * k, float(d[1]) * k, float(d[2]) * k, float(u[0]) * k,
                           float(u[1]) * k, float(u[2]) * k);
}

// Rotation and scale in one step: one key of each at time 0, applied by
// setting the time, then deleted so the animation is empty for the next one.
void orient_scaled(const ElementState& e, RmFrame* frame) {
  RmAnimation* a = g.transform_animation;
  rm_animation_set_options(a, kRmAnimationScaleAndRotation);
  rm_animation_add_scale_key(a, 0, float(e.scale_x) / 1000.0f, float(e.scale_y) / 1000.0f, float(e.scale_z) / 1000.0f);
  rm_animation_add_rotate_key(a, 0, rotation_quaternion(e));
  rm_animation_set_frame(a, frame);
  rm_animation_set_time(a, 0);
  rm_animation_delete_key(a, 0);
}

// The model's animation set at its time; then the time moves on by the
// speed, wrapped into the range when the range is not empty.
void advance_model(ModelEntry& m) {
  if (m.animation < 0 || m.animation >= g.animation_set_count) return;
  rm_animation_set_set_time(g.animation_sets[m.animation], float(m.time) / 1000.0f);
  m.time = int32_t(uint32_t(m.time) + uint32_t(m.speed));
  if (m.range_start != m.range_end) m.time = wrap(m.time, m.range_start, m.range_end);
}

// x + 1 without overflow (the fills' exclusive right and bottom).
int32_t past(int32_t v) { return v == INT32_MAX ? v : v + 1; }

void fill(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t pixel) {
  const DisplayRect r{x1, y1, x2, y2};
  display_fill(DisplayBuffer::back, &r, pixel);
}

// Frame pictures are drawn while their redraw count (word 15) is above 0,
// and each draw counts it down.
void draw_frame_pictures() {
  if (host_minimised() || !display_ready()) return;
  for (int32_t i = 0; i <= last_element(); ++i) {
    ElementState& e = element_state(i);
    if (!active(e) || e.dimension[0] <= 0) continue;
    const int32_t slot = current_slot(e);
    if (!slot_has_tag(slot, "d3f.")) continue;
    int32_t pitch = 0;
    uint16_t* pixels = display_lock(DisplayBuffer::back, pitch);
    if (!pixels) continue;
    Surface s;
    s.pixels = reinterpret_cast<uint8_t*>(pixels);
    s.pitch = pitch * 2;
    s.width = display_width();
    s.height = display_height();
    draw_frame_picture(slot, s, config_state.display_mode_code);
    display_unlock(DisplayBuffer::back);
    --e.dimension[0];
  }
}

// Backgrounds fill their element rectangle (already in display pixels) with
// their palette colour; cameras, unless the hood is drawn behind them, fill
// their camera rectangle (640 x 480 layout, scaled to the display mode) with
// the background colour.
void fill_rectangles() {
  if (!display_ready()) return;
  const bool hood = scene_hood_shown();
  const int32_t percent = display_scale_percent();
  for (int32_t i = 0; i <= last_element(); ++i) {
    const ElementState& e = element_state(i);
    if (!active(e)) continue;
    const int32_t slot = current_slot(e);
    if (slot_has_tag(slot, "d3g.")) {
      fill(e.dimension[0], e.dimension[1], past(e.dimension[2]), past(e.dimension[3]), background_pixel(slot));
    } else if (!hood && slot_has_tag(slot, "d30.")) {
      const CameraEntry& c = reinterpret_cast<const CameraEntry&>(resource_entry(slot));
      const CameraBlock* block = arena_contains(c.block, sizeof(CameraBlock)) ? arena_ptr<CameraBlock>(c.block) : nullptr;
      if (!block) continue;
      fill(percent_of(block->left, percent), percent_of(block->top, percent),
           percent_of(past(block->right), percent), percent_of(past(block->bottom), percent),
           scene_settings.background_pixel);
    }
  }
}

// Slot kinds that carry a slot frame.
enum class SlotKind { none, flat_shape, light, camera, shape, model, visual };

SlotKind slot_kind(int32_t slot) {
  const ResourceEntry& r = resource_entry(slot);
  if (r.tag[0] != 'd' || r.tag[1] != '3' || r.tag[3] != '.') return SlotKind::none;
  switch (r.tag[2]) {
    case 'b':
      return SlotKind::flat_shape;
    case 'l':
      return SlotKind::light;
    case '0':
      return SlotKind::camera;
    case 'a':
      return SlotKind::shape;
    case 'x':
      return SlotKind::model;
    case 'v':
      return SlotKind::visual;
    default:
      return SlotKind::none;
  }
}

void place_active_elements() {
  for (int32_t i = 0; i <= last_element(); ++i) {
    const ElementState& e = element_state(i);
    if (!active(e)) continue;
    const int32_t slot = current_slot(e);
    if (slot < 0) continue;
    RmFrame* frame = g.slot_frames[slot];
    const SlotKind kind = slot_kind(slot);
    if (!frame || kind == SlotKind::none) continue;
    switch (kind) {
      case SlotKind::flat_shape:
        rm_texture_set_decal_size(g.slot_textures[slot], float(e.scale_x) / 1000.0f, float(e.scale_y) / 1000.0f);
        break;
      case SlotKind::model:
      case SlotKind::visual:
        if (e.scale_x != 1000 || e.scale_y != 1000 || e.scale_z != 1000) {
          orient_scaled(e, frame);
          break;
        }
        [[fallthrough]];
      default:
        orient_integer(e, frame);
        break;
    }
    rm_frame_set_position(frame, g.main_scene, float(e.position[0]) / 512000.0f, float(e.position[1]) / 512000.0f,
                          float(e.position[2]) / 512000.0f);
    rm_frame_set_traversal_options(frame, kRmFrameRenderEnable | kRmFramePickEnable);
    if (kind == SlotKind::model) advance_model(reinterpret_cast<ModelEntry&>(resource_entry(slot)));
  }
}

}  // namespace

void element_orientation(const ElementState& e, int32_t direction[3], int32_t up[3]) {
  direction[0] = direction[1] = 0;
  direction[2] = kUnit;
  up[0] = up[2] = 0;
  up[1] = kUnit;
  if (e.flags & kFlagChildRotation) turn(e.child_rotation, direction, up);
  turn(e.rotation, direction, up);
}

void scene_frame_update() {
  if (!g.built) return;
  draw_frame_pictures();
  fill_rectangles();

  const int32_t slots = slot_count();
  for (int32_t slot = 0; slot < slots; ++slot)
    if (g.slot_frames[slot] && slot_kind(slot) != SlotKind::none) rm_frame_set_traversal_options(g.slot_frames[slot], 0);
  place_active_elements();
  // The lights' flat-scene frames follow their slot frames.
  for (int32_t slot = 0; slot < slots; ++slot) {
    RmFrame* twin = g.light_twins[slot];
    if (!twin || !g.slot_frames[slot]) continue;
    rm_frame_set_transform(twin, rm_frame_transform_matrix(g.slot_frames[slot]));
    rm_frame_set_traversal_options(twin, rm_frame_traversal_options(g.slot_frames[slot]));
  }

  sound_frame_update();
}
