// Helpers shared by the collision, ground and volume sources: the map of a
// selected element, triangle normals, and conversions into 32-bit words.
// Depends on core (records) and the scene's ground-map view.
#pragma once
#include <cstdint>

#include "core/element_state.h"
#include "scene/ground.h"

namespace collision_detail {

struct Normal {
  double x, y, z;
};

// True when the element's current resource is a ground map ("d3m.").
bool shows_ground_map(const ElementState& e);
// The checked map of the element a reference names; false for none.
bool map_of(uint32_t ref, GroundMapView& view);
// u x v with u = P2 - P1 and v = P3 - P1.
Normal normal_of(const GroundTriangle& t);
// The three heights are equal.
bool flat(const GroundTriangle& t);
// Truncated toward zero and held inside the 32-bit range (NaN gives 0).
int32_t to_word(double v);
int32_t clamp_word(int64_t v);
// a + b wrapping as the engine's words do.
int32_t add_word(int32_t a, int64_t b);

}  // namespace collision_detail
