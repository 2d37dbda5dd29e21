// The 50 spline paths: scene-library animations, each bound to its own frame
// under the main scene, keyed by brain-chosen times with positions in
// position units; the frame's position at a time is read back as a point of
// the path, along straight lines or curves, closed in time.
// Depends on core (element records) and platform/rm (animations, frames).
#include <cmath>
#include <cstdint>

#include "platform/rm/rm.h"
#include "simulation/races.h"
#include "simulation/simulation_local.h"

using simulation_detail::record_of;

namespace {

RmFrame* g_main_scene = nullptr;
RmAnimation* g_animations[kSplines] = {};
RmFrame* g_frames[kSplines] = {};

RmAnimation* animation_of(int32_t n) { return n >= 0 && n < kSplines ? g_animations[n] : nullptr; }

// A coordinate truncated toward zero; values beyond the word's range are held
// at its ends and a value that is no number reads as 0.
int32_t truncated(float v) {
  if (!std::isfinite(v)) return v > 0 ? INT32_MAX : v < 0 ? INT32_MIN : 0;
  const double d = std::trunc(double(v));
  if (d >= 2147483647.0) return INT32_MAX;
  if (d <= -2147483648.0) return INT32_MIN;
  return int32_t(d);
}

// Sets the interpolation of spline n and its time; the spline's frame moves
// to that point. False for a spline number outside the table.
bool spline_at(int32_t n, int32_t t, int32_t mode, RmVector* position) {
  RmAnimation* a = animation_of(n);
  if (!a) return false;
  const uint32_t path = mode == 1 ? kRmAnimationLinearPosition : kRmAnimationSplinePosition;
  rm_animation_set_options(a, kRmAnimationClosed | path | kRmAnimationPosition);
  rm_animation_set_time(a, float(t));
  *position = rm_frame_position(g_frames[n], g_main_scene);
  return true;
}

int32_t key_set(int32_t n, int32_t t, float x, float y, float z) {
  RmAnimation* a = animation_of(n);
  if (!a) return 0;
  rm_animation_delete_key(a, float(t));
  rm_animation_add_position_key(a, float(t), x, y, z);
  return 0;
}

int32_t spline_coordinate(int32_t n, int32_t t, int32_t mode, int axis) {
  RmVector p;
  if (!spline_at(n, t, mode, &p)) return 0;
  return truncated(axis == 0 ? p.x : axis == 1 ? p.y : p.z);
}

}  // namespace

void splines_create(RmFrame* main_scene) {
  splines_release();
  if (!main_scene) return;
  g_main_scene = rm_add_ref(main_scene);
  for (int i = 0; i < kSplines; ++i) {
    g_animations[i] = rm_animation_create();
    g_frames[i] = rm_frame_create(main_scene);
    rm_animation_set_frame(g_animations[i], g_frames[i]);
  }
}

void splines_release() {
  for (int i = kSplines - 1; i >= 0; --i) {
    rm_frame_delete_child(g_main_scene, g_frames[i]);
    rm_release(g_frames[i]);
    rm_release(g_animations[i]);
  }
  rm_release(g_main_scene);
}

namespace routines {

int32_t spline_key_add(int32_t n, int32_t t, int32_t e, int32_t, int32_t) {
  const ElementState* s = record_of(e);
  if (!s) return 0;
  return key_set(n, t, float(s->position[0]), float(s->position[1]), float(s->position[2]));
}

int32_t spline_key_set(int32_t n, int32_t t, int32_t x, int32_t y, int32_t z) {
  return key_set(n, t, float(x), float(y), float(z));
}

int32_t spline_key_remove(int32_t n, int32_t t, int32_t, int32_t, int32_t) {
  if (RmAnimation* a = animation_of(n)) rm_animation_delete_key(a, float(t));
  return 0;
}

int32_t spline(int32_t n, int32_t t, int32_t e, int32_t mode, int32_t) {
  ElementState* s = record_of(e);
  RmVector p;
  if (!s || !spline_at(n, t, mode, &p)) return 0;
  // Only the position: velocity and rotation stay as they are.
  s->position[0] = truncated(p.x);
  s->position[1] = truncated(p.y);
  s->position[2] = truncated(p.z);
  return 0;
}

int32_t spline_pos_x(int32_t n, int32_t t, int32_t mode, int32_t, int32_t) { return spline_coordinate(n, t, mode, 0); }
int32_t spline_pos_y(int32_t n, int32_t t, int32_t mode, int32_t, int32_t) { return spline_coordinate(n, t, mode, 1); }
int32_t spline_pos_z(int32_t n, int32_t t, int32_t mode, int32_t, int32_t) { return spline_coordinate(n, t, mode, 2); }

}  // namespace routines
