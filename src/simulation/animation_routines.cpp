// Animation frames: an element's pictures are consecutive 64-byte resource
// entries from its first picture, frame k (from 1) at first + 64 (k - 1).
// The frame getters and setter and animate with its forward and backward
// cycles. Depends on core (records, resource table).
#include <cstdint>

#include "simulation/element_routines.h"
#include "simulation/element_routines_local.h"

using namespace element_detail;

namespace {

constexpr int32_t kFrameBytes = int32_t(kResourceEntrySize);

// The current frame number; wide, since word 0 may hold anything a brain
// wrote there.
int64_t frame_number(const ElementState& e) {
  return int64_t(int32_t(e.current_picture - e.first_picture)) / kFrameBytes + 1;
}

void show_frame(ElementState& e, int64_t k) {
  e.current_picture = e.first_picture + uint32_t(uint64_t(k - 1) * kResourceEntrySize);
}

}  // namespace

namespace routines {

int32_t animation_frame(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const ElementState* s = record_of(e);
  return s ? int32_t(frame_number(*s)) : 0;
}

int32_t last_animation_frame(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const ElementState* s = record_of(e);
  return s ? s->last_frame : 0;
}

int32_t animation_frame_set(int32_t e, int32_t n, int32_t, int32_t, int32_t) {
  ElementState* s = record_of(e);
  if (!s || n < 1 || n > s->last_frame) return 0;
  show_frame(*s, n);
  return n;
}

// Plays the frames from a to b at s/256 frames per call. The result is the
// frame before the call, or b when the cycle wrapped during it. A frame
// outside the cycle on the side it runs from is not pulled in: the animation
// passes through the frames up to the cycle.
int32_t animate(int32_t e, int32_t a, int32_t b, int32_t s, int32_t) {
  ElementState* st = record_of(e);
  if (!st) return 0;
  const int32_t last = st->last_frame;
  if (a < 1 || a > last || b < 1 || b > last) return 0;
  const int32_t before = int32_t(frame_number(*st));
  uint32_t speed = uint32_t(s);
  if (s < 0) {
    const int32_t t = a;
    a = b;
    b = t;
    speed = 0u - speed;
  }
  st->animation_step = int32_t(uint32_t(st->animation_step) + speed);
  if (st->animation_step < 256) return before;
  const int64_t steps = st->animation_step / 256;
  st->animation_step &= 255;
  int64_t f = frame_number(*st);
  bool wrapped = false;
  if (a <= b) {
    // Past b the cycle starts again at a (b + 1 becomes a).
    f += steps;
    if (f > b) {
      f = a + (f - a) % (int64_t(b) - a + 1);
      wrapped = true;
    }
  } else {
    // Below b the cycle starts again at a (b - 1 becomes a).
    f -= steps;
    if (f < b) {
      f = a - (a - f) % (int64_t(a) - b + 1);
      wrapped = true;
    }
  }
  show_frame(*st, f);
  return wrapped ? b : before;
}

}  // namespace routines
