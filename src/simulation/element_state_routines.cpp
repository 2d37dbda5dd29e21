// Switching elements on and off, visibility, the flag and signal words,
// identity and searches, credits and pocket bytes, and the model measures
// bottom and dimension_abs. Depends on core (records, resource table, math
// tables), the project's element count, the motion measures, visuals and the
// scene's element sounds.
#include <cstddef>
#include <cstdint>

#include "core/element_record.h"
#include "core/math_tables.h"
#include "scene/sound.h"
#include "scene/visual.h"
#include "simulation/element_routines.h"
#include "simulation/element_routines_local.h"
#include "simulation/motion.h"

namespace element_detail {

int32_t last_index() {
  if (elements.last < 0) return -1;
  return elements.last < kElements ? elements.last : kElements - 1;
}

}  // namespace element_detail

using namespace element_detail;

namespace {

// On, the first picture shown, the sound from its beginning.
void switch_on(ElementState& e) {
  e.flags |= kFlagOn;
  e.current_picture = e.first_picture;
  element_sound_started(int32_t(&e - element_states()));
}

// The flag and signal words: read masked, bits set, bits cleared. Each gives
// 0 for a reference that is not a record; set and clear give the new word.
using BitWord = uint32_t ElementState::*;

int32_t bits_read(int32_t e, BitWord w, int32_t m) {
  const ElementState* s = record_of(e);
  return s ? int32_t(s->*w & uint32_t(m)) : 0;
}

int32_t bits_set(int32_t e, BitWord w, int32_t m) {
  ElementState* s = record_of(e);
  if (!s) return 0;
  s->*w |= uint32_t(m);
  return int32_t(s->*w);
}

int32_t bits_clear(int32_t e, BitWord w, int32_t m) {
  ElementState* s = record_of(e);
  if (!s) return 0;
  s->*w &= ~uint32_t(m);
  return int32_t(s->*w);
}

}  // namespace

namespace routines {

// ---- Switching and visibility ------------------------------------------------

int32_t on(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  if (ElementState* s = record_of(e)) switch_on(*s);
  return 0;
}

int32_t off(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const int i = element_index_of(uint32_t(e));
  if (i < 0) return 0;
  // While the element is still on: its sound stops unless it plays once (that
  // one runs to its end).
  element_sound_stopped(i);
  element_state(i).flags &= ~kFlagOn;
  return 0;
}

int32_t on_list(int32_t e, int32_t count, int32_t step, int32_t, int32_t) {
  const int first = element_index_of(uint32_t(e));
  if (first < 0 || count <= 0 || step <= 0) return 0;
  const int64_t last = last_index();
  for (int64_t k = 0; k < count; ++k) {
    const int64_t i = first + k * step;
    if (i > last) break;
    ElementState& s = element_state(int(i));
    if (!(s.flags & kFlagOn)) {
      switch_on(s);
      return int32_t(element_ref(int(i)));
    }
  }
  return 0;
}

int32_t on_range(int32_t e1, int32_t e2, int32_t, int32_t, int32_t) {
  const int a = element_index_of(uint32_t(e1)), b = element_index_of(uint32_t(e2));
  if (a < 0 || b < 0) return 0;
  // An end before the start runs the range to the last element.
  const int32_t n = b >= a ? b - a : last_index() - a + 1;
  return on_list(e1, n, 1, 0, 0);
}

int32_t show(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  if (ElementState* s = record_of(e)) s->flags |= kFlagVisible;
  return 0;
}

int32_t hide(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  if (ElementState* s = record_of(e)) s->flags &= ~kFlagVisible;
  return 0;
}

// Flag bit 1 keeps the brain pass from running e's brain on this machine,
// whether or not a network game is open; e stays on, shown and colliding.
int32_t disable(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  if (ElementState* s = record_of(e)) s->flags |= kFlagDisabled;
  return 0;
}

int32_t enable(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  if (ElementState* s = record_of(e)) s->flags &= ~kFlagDisabled;
  return 0;
}

int32_t status(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const ElementState* s = record_of(e);
  return s && (s->flags & kFlagOn) ? 1 : 0;
}

// ---- Flags and signals -------------------------------------------------------

int32_t state(int32_t e, int32_t m, int32_t, int32_t, int32_t) { return bits_read(e, &ElementState::flags, m); }
int32_t state_set(int32_t e, int32_t m, int32_t, int32_t, int32_t) { return bits_set(e, &ElementState::flags, m); }
int32_t state_reset(int32_t e, int32_t m, int32_t, int32_t, int32_t) { return bits_clear(e, &ElementState::flags, m); }
int32_t signal(int32_t e, int32_t m, int32_t, int32_t, int32_t) { return bits_read(e, &ElementState::signals, m); }
int32_t signal_set(int32_t e, int32_t m, int32_t, int32_t, int32_t) { return bits_set(e, &ElementState::signals, m); }
int32_t signal_reset(int32_t e, int32_t m, int32_t, int32_t, int32_t) {
  return bits_clear(e, &ElementState::signals, m);
}

// ---- Identity and searches ------------------------------------------------------

int32_t type(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const ElementState* s = record_of(e);
  if (!s) return 0;
  // The kind numbers brains see, by the tag of the current resource; they
  // are not the element type codes of the element record.
  static const char* const kTags[] = {"d30.", "d3a.", "d3b.", "d3e.", "d3f.", "d3g.",
                                      "d3h.", "d3i.", "d3l.", "d3v.", "d3m.", "d3x."};
  const ResourceEntry* r = entry_of(*s);
  if (!r) return -1;
  for (int32_t k = 0; k < int32_t(sizeof kTags / sizeof kTags[0]); ++k)
    if (resource_has_tag(*r, kTags[k])) return k;
  return -1;
}

int32_t element_id(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const ElementState* s = record_of(e);
  return s ? int32_t(s->element_id) : 0;
}

int32_t element_id_set(int32_t e, int32_t v, int32_t, int32_t, int32_t) {
  ElementState* s = record_of(e);
  if (!s) return 0;
  s->element_id = uint32_t(v);
  return v;
}

// Any of the 256 records counts, also past the project's last element; a
// step outside them gives 0 (no element).
int32_t element_index(int32_t e, int32_t n, int32_t, int32_t, int32_t) {
  const int i = element_index_of(uint32_t(e));
  if (i < 0) return 0;
  const int64_t j = int64_t(i) + n;
  return j >= 0 && j < kElements ? int32_t(element_ref(int(j))) : 0;
}

int32_t first_element(int32_t, int32_t, int32_t, int32_t, int32_t) { return int32_t(element_ref(0)); }

int32_t last_element(int32_t, int32_t, int32_t, int32_t, int32_t) {
  const int32_t last = last_index();
  return last < 0 ? 0 : int32_t(element_ref(last));
}

namespace {

// The elements other than e that are on and whose identifier bits share a
// bit with the mask, in element order.
template <class Visit>
void candidates(int self, uint32_t mask, Visit visit) {
  const int32_t last = last_index();
  for (int32_t i = 0; i <= last; ++i) {
    const ElementState& c = element_state(i);
    if (i != self && (c.flags & kFlagOn) && (c.element_id & mask)) visit(i, c);
  }
}

}  // namespace

int32_t nearest_element(int32_t e, int32_t m, int32_t, int32_t, int32_t) {
  const int self = element_index_of(uint32_t(e));
  if (self < 0) return 0;
  const ElementState& s = element_state(self);
  int best = -1;
  int32_t best_distance = 0;
  candidates(self, uint32_t(m), [&](int i, const ElementState& c) {
    const int32_t d = motion::distance_512(s, c);
    // The first in element order wins a tie.
    if (best < 0 || d < best_distance) best = i, best_distance = d;
  });
  return best < 0 ? 0 : int32_t(element_ref(best));
}

// The instruction row gives random_element one argument and no mask: every
// identifier bit counts, so any element that is on with a non-zero
// identifier is a candidate.
int32_t random_element(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  constexpr uint32_t kMask = 0xFFFFFFFFu;
  const int self = element_index_of(uint32_t(e));
  if (self < 0) return 0;
  int32_t n = 0;
  candidates(self, kMask, [&](int, const ElementState&) { ++n; });
  if (n == 0) return 0;
  const int32_t k = ::random(int32_t(1), n);
  int32_t seen = 0, chosen = -1;
  candidates(self, kMask, [&](int i, const ElementState&) {
    if (++seen == k) chosen = i;
  });
  return chosen < 0 ? 0 : int32_t(element_ref(chosen));
}

// ---- Credits and pocket bytes ----------------------------------------------------

int32_t credits(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const ElementState* s = record_of(e);
  return s ? s->credits : 0;
}

int32_t credits_add(int32_t e, int32_t v, int32_t, int32_t, int32_t) {
  ElementState* s = record_of(e);
  if (!s) return 0;
  s->credits = int32_t(uint32_t(s->credits) + uint32_t(v));
  return s->credits;
}

int32_t credits_set(int32_t e, int32_t v, int32_t, int32_t, int32_t) {
  ElementState* s = record_of(e);
  if (!s) return 0;
  s->credits = v;
  return v;
}

namespace {

// Pocket byte n lies at byte 180 + n of the record; n from 0 to 843 keeps it
// inside (from 336 on the bytes are the brain variables').
constexpr uint32_t kPocketStart = offsetof(ElementState, pockets);
constexpr uint32_t kPocketBytes = kRecordSize - kPocketStart;

uint8_t* pocket_byte(int32_t e, int32_t n) {
  ElementState* s = record_of(e);
  if (!s || uint32_t(n) >= kPocketBytes) return nullptr;
  return reinterpret_cast<uint8_t*>(s) + kPocketStart + uint32_t(n);
}

}  // namespace

int32_t pocket(int32_t e, int32_t n, int32_t, int32_t, int32_t) {
  const uint8_t* b = pocket_byte(e, n);
  return b ? *b : 0;
}

int32_t pocket_add(int32_t e, int32_t n, int32_t v, int32_t, int32_t) {
  uint8_t* b = pocket_byte(e, n);
  if (!b) return 0;
  *b = uint8_t(*b + uint32_t(v));
  return *b;
}

int32_t pocket_set(int32_t e, int32_t n, int32_t v, int32_t, int32_t) {
  uint8_t* b = pocket_byte(e, n);
  if (!b) return 0;
  *b = uint8_t(v);
  return *b;
}

// ---- Measures of models and visuals ---------------------------------------------

// A model: the minimum y of its box. A visual: every vertex of its frame,
// scaled and turned about x and then z as the first two steps of to_world,
// the lowest y. Other kinds give 0.
int32_t bottom(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const ElementState* s = record_of(e);
  if (!s) return 0;
  if (shows(*s, "d3x.")) return int32_t(uint32_t(s->dimension[4]) * 512u);
  VisualFrameEntry* v = visual_frame_entry(slot_of(*s));
  if (!v) return 0;
  const VisualVertex* vertices = visual_vertices(*v);
  if (!vertices || v->vertex_count <= 0) return INT32_MAX;
  int32_t lowest = INT32_MAX;
  for (int32_t i = 0; i < v->vertex_count; ++i) {
    const int32_t x = int32_t(int64_t(vertices[i].x) * s->scale_x / 1000);
    int32_t y = int32_t(int64_t(vertices[i].y) * s->scale_y / 1000);
    const int32_t z = int32_t(int64_t(vertices[i].z) * s->scale_z / 1000);
    y = motion::turn_vector(s->rotation[0], y, z).a;
    y = motion::turn_vector(s->rotation[2], x, y).b;
    if (y < lowest) lowest = y;
  }
  return int32_t(uint32_t(lowest) * 512u);
}

int32_t dimension_abs(int32_t e, int32_t n, int32_t, int32_t, int32_t) {
  const ElementState* s = record_of(e);
  if (!s || n < 1 || n > 6) return 0;
  const int32_t w = s->dimension[n - 1];
  const uint32_t magnitude = w < 0 ? 0u - uint32_t(w) : uint32_t(w);
  return int32_t(magnitude * 512u);
}

// ---- Network play: the element side ----------------------------------------

namespace {

// The walk of element_find: from e one record at a time in the direction of
// mode's sign, counting records whose identifier shares a bit with mask and
// that are on (|mode| 3), off (2) or either (1), and, when machine is not
// below 0, belong to that machine. Arriving at the last record (forward) or
// at record 0 (backward) ends the walk with 0 before that record is tested.
int32_t element_walk(int32_t e, int32_t count, int32_t mode, int32_t mask, int64_t machine) {
  const int first = element_index_of(uint32_t(e));
  if (first < 0) return 0;
  if (count <= 0) return e;
  if (mode == 0) return 0;
  const int step = mode > 0 ? 1 : -1;
  const int64_t kind = mode > 0 ? int64_t(mode) : -int64_t(mode);
  const int last = last_index();
  for (int i = first;;) {
    i += step;
    if (step > 0 ? i >= last : i <= 0) return 0;
    const ElementState& s = element_state(i);
    if (!(s.element_id & uint32_t(mask))) continue;
    const bool on = s.flags & kFlagOn;
    if (kind == 2 ? on : kind == 3 ? !on : kind != 1) continue;
    if (machine >= 0 && s.machine != machine) continue;
    if (--count == 0) return int32_t(element_ref(i));
  }
}

}  // namespace

int32_t element_find(int32_t e, int32_t count, int32_t mode, int32_t mask, int32_t) {
  return element_walk(e, count, mode, mask, -1);
}

int32_t machine_element_find(int32_t e, int32_t machine, int32_t mode, int32_t mask, int32_t) {
  return element_walk(e, 1, mode, mask, machine);
}

int32_t machine_element(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const ElementState* s = record_of(e);
  return s ? s->machine : 0;
}

}  // namespace routines
