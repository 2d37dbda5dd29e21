// Animations: position, rotation and scale keys in time, straight or curved
// position paths, open or closed in time, applied to a frame; and sets of
// animations that share a time. Depends on rm_local.h.
#include <algorithm>
#include <cmath>

#include "platform/rm/rm_local.h"

namespace {

// Keeps each key list in rising time order with at most one key per time, which key_time and
// segment rely on. With keys at 0 and 10, time 5 goes in at index 1, while a second key at 10
// replaces the value there.
template <class Key, class Value>
void put_key(std::vector<Key>& keys, float time, const Value& value) {
  auto it = std::lower_bound(keys.begin(), keys.end(), time, [](const Key& k, float t) { return k.time < t; });
  if (it != keys.end() && it->time == time) it->value = value;
  else keys.insert(it, Key{time, value});
}

template <class Key>
void erase_at(std::vector<Key>& keys, float time) {
  // The match is exact, so a key goes only when given the very float it was stored with; an
  // unmatched time changes nothing.
  keys.erase(std::remove_if(keys.begin(), keys.end(), [time](const Key& k) { return k.time == time; }), keys.end());
}

// The time inside the keys' span: wrapped round for closed animations, held
// at the ends for open ones.
template <class Key>
float key_time(const std::vector<Key>& keys, uint32_t options, float time) {
  // The list must not be empty, since both ends are read.
  const float t0 = keys.front().time, t1 = keys.back().time;
  if (!(t1 > t0)) return t0;
  if (options & kRmAnimationClosed) {
    const float period = t1 - t0;
    // fmod keeps the sign of its first argument, so times before the first key need one period
    // added. With keys from 2 to 10, time 1 gives -1, then 7, and returns 9. Time 10 itself wraps
    // to 2.
    float r = std::fmod(time - t0, period);
    if (r < 0) r += period;
    return t0 + r;
  }
  return std::clamp(time, t0, t1);
}

// The segment [i, i + 1] holding t (keys.size() >= 2).
template <class Key>
size_t segment(const std::vector<Key>& keys, float t) {
  // The first key later than t, less one, is the key at or before t. For times 0, 10 and 20, t =
  // 10 gives segment 1; t = 20 gives 2, held to 1 so that i + 1 stays a valid index.
  auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Key& k) { return v < k.time; });
  size_t i = it == keys.begin() ? 0 : size_t(it - keys.begin()) - 1;
  return std::min(i, keys.size() - 2);
}

RmVector lerp(RmVector a, RmVector b, float s) { return a + (b - a) * s; }

// A smooth path through the keys: each key's tangent is the change from the
// key before it to the key after it over their time apart; closed paths take
// their neighbours round the loop (the last key standing for the first).
RmVector spline_position(const std::vector<RmPositionKey>& k, bool closed, size_t i, float t) {
  const size_t n = k.size();
  const float period = k.back().time - k.front().time;
  // The index is signed because the key before the first is asked for as -1.
  auto neighbour = [&](long j, float* time) -> RmVector {
    if (j < 0) {
      // The last key repeats the first, so the neighbour is the one before the last, moved back a
      // period. With keys at 0, 4 and 10 that is the key at 4, taken as -6. Two keys have no such
      // neighbour and are treated as open.
      if (closed && n >= 3) {
        *time = k[n - 2].time - period;
        return k[n - 2].value;
      }
      *time = k[0].time;
      return k[0].value;
    }
    if (size_t(j) >= n) {
      if (closed && n >= 3) {
        *time = k[1].time + period;
        return k[1].value;
      }
      *time = k[n - 1].time;
      // At an open end the key is its own neighbour, so the tangent is the plain slope of the end
      // segment.
      return k[n - 1].value;
    }
    *time = k[size_t(j)].time;
    return k[size_t(j)].value;
  };
  auto tangent = [&](size_t j) {
    float ta, tb;
    const RmVector a = neighbour(long(j) - 1, &ta), b = neighbour(long(j) + 1, &tb);
    return tb > ta ? (b - a) * (1.0f / (tb - ta)) : RmVector{};
  };
  const float h = k[i + 1].time - k[i].time;
  if (!(h > 0)) return k[i].value;
  const float s = (t - k[i].time) / h;
  const float s2 = s * s, s3 = s2 * s;
  // Cubic Hermite weights. At s = 0 only h00 is 1 and at s = 1 only h01 is, so the path meets each
  // key exactly. Tangents are per unit of time, hence the factor h below.
  const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
  return k[i].value * h00 + tangent(i) * (h10 * h) + k[i + 1].value * h01 + tangent(i + 1) * (h11 * h);
}

}  // namespace

// Gives back the reference taken in rm_animation_set_frame.
RmAnimation::~RmAnimation() { rm_object_release(frame); }

RmAnimationSet::~RmAnimationSet() {
  for (RmAnimation* a : animations) rm_object_release(a);
}

RmAnimation* rm_animation_create() { return new RmAnimation; }

void rm_animation_set_options(RmAnimation* animation, uint32_t options) {
  if (animation) animation->options = options;
}

void rm_animation_add_position_key(RmAnimation* animation, float time, float x, float y, float z) {
  // A NaN time would compare false with everything and break the sorted order the searches need.
  if (!animation || !std::isfinite(time) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return;
  put_key(animation->position_keys, time, RmVector{x, y, z});
}
void rm_animation_add_rotate_key(RmAnimation* animation, float time, const RmQuaternion& rotation) {
  if (!animation || !std::isfinite(time)) return;
  RmQuaternion q = rotation;
  const float len = std::sqrt(q.s * q.s + rm_dot(q.v, q.v));
  // Testing the length also rejects NaN or infinite components, as well as a zero quaternion,
  // which has no direction to normalise.
  if (!(len > 0) || !std::isfinite(len)) return;
  q.s /= len;
  q.v = q.v * (1.0f / len);
  put_key(animation->rotate_keys, time, q);
}
void rm_animation_add_scale_key(RmAnimation* animation, float time, float x, float y, float z) {
  if (!animation || !std::isfinite(time) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return;
  put_key(animation->scale_keys, time, RmVector{x, y, z});
}
void rm_animation_delete_key(RmAnimation* animation, float time) {
  if (!animation) return;
  erase_at(animation->position_keys, time);
  erase_at(animation->rotate_keys, time);
  erase_at(animation->scale_keys, time);
}
// Counts keys over the three lists, so a time holding both a position and a rotation counts twice.
int rm_animation_key_count(const RmAnimation* animation) {
  return animation ? int(animation->position_keys.size() + animation->rotate_keys.size() +
                         animation->scale_keys.size())
                   : 0;
}

void rm_animation_set_frame(RmAnimation* animation, RmFrame* frame) {
  if (!animation) return;
  // Add before release: if the same frame is set again, its last reference is not dropped in
  // between.
  rm_object_add_ref(frame);
  rm_object_release(animation->frame);
  animation->frame = frame;
}

RmFrame* rm_animation_frame(const RmAnimation* animation) { return animation ? animation->frame : nullptr; }

bool rm_animation_position_at(const RmAnimation* a, float time, RmVector* position) {
  if (!a || a->position_keys.empty()) return false;
  const auto& k = a->position_keys;
  // A single key holds for any time.
  RmVector p = k[0].value;
  if (k.size() > 1) {
    const float t = key_time(k, a->options, time);
    const size_t i = segment(k, t);
    if (a->options & kRmAnimationSplinePosition) {
      p = spline_position(k, (a->options & kRmAnimationClosed) != 0, i, t);
    } else {
      const float h = k[i + 1].time - k[i].time;
      p = lerp(k[i].value, k[i + 1].value, h > 0 ? std::clamp((t - k[i].time) / h, 0.0f, 1.0f) : 0.0f);
    }
  }
  if (position) *position = p;
  return true;
}

void rm_animation_set_time(RmAnimation* a, float time) {
  if (!a || !std::isfinite(time)) return;
  a->time = time;
  RmFrame* f = a->frame;
  if (!f) return;
  RmVector p;
  // Writes only the translation row, leaving rotation and scale as they were.
  if ((a->options & kRmAnimationPosition) && rm_animation_position_at(a, time, &p)) {
    f->local.m[3][0] = p.x;
    f->local.m[3][1] = p.y;
    f->local.m[3][2] = p.z;
  }
  if (!(a->options & kRmAnimationScaleAndRotation) || (a->rotate_keys.empty() && a->scale_keys.empty())) return;
  RmQuaternion q;
  if (!a->rotate_keys.empty()) {
    const auto& k = a->rotate_keys;
    q = k[0].value;
    if (k.size() > 1) {
      // Each list wraps on its own span: in a closed animation, rotation keys over 0 to 4 repeat
      // every 4 even if the position keys span 10.
      const float t = key_time(k, a->options, time);
      const size_t i = segment(k, t);
      const float h = k[i + 1].time - k[i].time;
      q = rm_quaternion_slerp(k[i].value, k[i + 1].value, h > 0 ? std::clamp((t - k[i].time) / h, 0.0f, 1.0f) : 0.0f);
    }
  }
  RmVector s{1, 1, 1};
  if (!a->scale_keys.empty()) {
    const auto& k = a->scale_keys;
    s = k[0].value;
    if (k.size() > 1) {
      const float t = key_time(k, a->options, time);
      const size_t i = segment(k, t);
      const float h = k[i + 1].time - k[i].time;
      s = lerp(k[i].value, k[i + 1].value, h > 0 ? std::clamp((t - k[i].time) / h, 0.0f, 1.0f) : 0.0f);
    }
  }
  // Scale in the frame's own axes, then the rotation.
  const RmMatrix r = rm_quaternion_matrix(q);
  const float scale[3] = {s.x, s.y, s.z};
  // Each row is one of the frame's axes, so scale (2, 1, 1) doubles the first row only. The nine
  // values are replaced outright, whatever the frame held before.
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) f->local.m[row][col] = r.m[row][col] * scale[row];
}

RmAnimationSet* rm_animation_set_create() { return new RmAnimationSet; }
void rm_animation_set_add(RmAnimationSet* set, RmAnimation* animation) {
  if (!set || !animation) return;
  // One entry, and so one reference, per animation.
  if (std::find(set->animations.begin(), set->animations.end(), animation) != set->animations.end()) return;
  rm_object_add_ref(animation);
  set->animations.push_back(animation);
}
int rm_animation_set_count(const RmAnimationSet* set) { return set ? int(set->animations.size()) : 0; }
RmAnimation* rm_animation_set_animation(const RmAnimationSet* set, int index) {
  if (!set || index < 0 || index >= int(set->animations.size())) return nullptr;
  return set->animations[size_t(index)];
}
// Animations run in the order added, so where two drive the same part of one frame, the later one
// wins.
void rm_animation_set_set_time(RmAnimationSet* set, float time) {
  if (!set) return;
  for (RmAnimation* a : set->animations) rm_animation_set_time(a, time);
}
