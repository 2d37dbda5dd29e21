// Collisions, ground and volumes: the pair list built from the collision
// table and the per-tic collision pass, the sphere and turned-box contact
// tests, the ground height under a point from the ground element's map with
// its slope, the volume test of the volume element's map, the two-element
// bounces, and the instruction routines of the family.
// Depends on core (records, arena, math tables), the ground-map cells of the
// scene, the motion turns and the 2D layer's colour cube.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/element_state.h"
#include "simulation/routine.h"

struct GroundTriangle;

// ---- The pair list ------------------------------------------------------------

// One pair of elements that collide on a channel other than 0.
struct PairEntry {
  uint32_t higher;  //  0 record of the element with the higher index; 0xFFFFFFFF ends the list
  uint32_t lower;   //  4 record of the element with the lower index
  int32_t colour;   //  8 colour value of the pair's channel
  int32_t hit;      // 12 the colour value when the pair touched in this tic, else 0
};
static_assert(sizeof(PairEntry) == 16);
static_assert(offsetof(PairEntry, lower) == 4);
static_assert(offsetof(PairEntry, colour) == 8);
static_assert(offsetof(PairEntry, hit) == 12);

constexpr uint32_t kPairListEnd = 0xFFFFFFFFu;
// The data area space a pair list takes: room for 4,045 pairs and the end
// entry. A project whose elements could form more pairs gets room for all
// of them, so that collision_map_set can never write past its list.
constexpr uint32_t kPairListBytes = 64738;
constexpr int32_t kPairListPairs = 4045;
constexpr int32_t kCollisionChannels = 12;  // 0 (never) to 11


struct ChannelColour {
  int32_t red, green, blue;
};
// The RGB triple of a channel; a number above 11 (unsigned) is taken as 0.
ChannelColour channel_colour(int32_t channel);
// nearest_cube_colour of the channel's triple: an index of the palette.
int32_t channel_colour_value(int32_t channel);

// Scene initialisation, after the element states are filled and before the
// bounding boxes are scaled: takes the pair list's room from the data area,
// builds the list from the collision table, completes every element's radius
// and largest radius and clears the collision words.
void collision_init();
// Rebuilds the list in place from the collision table (collision_map_set);
// an element that drops out of the list has its collision word cleared.
void pair_list_rebuild();
// Before the loop of a run: collision words and hit values cleared.
void collision_run_prepare();
// Once per tic, before the brain pass: collision words and hit values
// cleared, then every listed pair whose elements are both on and in
// collisions is tested; a touch ORs each one's identifier bits into the
// other's collision word and sets the pair's hit value.
void collision_pass();

// Contact tests. pair_touches: spheres of the radii (largest radii when both
// collide as boxes), rejected axis by axis (|d| >= reach), then by
// coarse_distance > reach, then by boxes_touch when both are boxes.
bool pair_touches(const ElementState& e1, const ElementState& e2);
// The boxes' vertical overlap, then the footprints turned by the y rotations:
// a corner of one inside the other (single precision).
bool boxes_touch(const ElementState& e1, const ElementState& e2);
// Integer distance in millimetres; 2,147,483,647 when a square or the sum
// passes 32 bits.
int32_t coarse_distance(const ElementState& e1, const ElementState& e2);

// ---- Ground and volumes ----------------------------------------------------------

// The collision subsystem's state for the run.
struct CollisionState {
  // The pair list (nullptr before collision_init) and its room in entries,
  // the end entry included.
  PairEntry* pair_list = nullptr;
  int32_t pair_list_room = 0;
  // The engine-wide selections: element references of BOUNDARY elements, or 0.
  uint32_t ground_element = 0;
  uint32_t volume_element = 0;
  // The divisor of rebound_yr.
  int32_t rebound_factor = 250;
  // The triangle chosen by the latest ground_height, or nullptr.
  const GroundTriangle* last_ground_triangle = nullptr;
};
extern CollisionState collision_state;

// Scene initialisation: the last element whose current resource is a ground
// map becomes the ground element (none without one), no volume element, the
// rebound factor 250.
void ground_init();

// Height of the ground under (x, z) in position units for a point at height
// y, preferring surfaces between y and step millimetres above it (the lowest
// first), else the highest at or below it. 0 without a ground element, off
// the grid, over an empty cell or where no triangle holds the point. Sets
// last_ground_triangle.
int32_t ground_height(int32_t x, int32_t z, int32_t y, int32_t step);
// triangle_contains(triangle, px, pz, bound) in millimetres, single precision.
bool triangle_contains(const GroundTriangle& t, int32_t px, int32_t pz, float bound);
// The height of the triangle's plane at (px, pz) in whole millimetres,
// truncated toward zero; a plane seen edge-on from above gives y1.
int32_t plane_height(const GroundTriangle& t, int32_t px, int32_t pz);
// 1 when (x, y, z) lies inside a solid of the volume element's map: the
// nearest surface above faces up or the nearest surface below faces down; a
// surface within `above` over the point or less than -below under it counts
// at once.
int32_t volume_contains(int32_t x, int32_t z, int32_t y, int32_t above, int32_t below);
// Adds the downhill push of strength g of the ground under e to its velocity.
void slope_force(ElementState& e, int32_t g);

namespace routines {

// Collisions (collision_routines.cpp).
GLIMMER_ROUTINE(collision);           // (e, m): collision word AND m
GLIMMER_ROUTINE(collision_list);      // (e, count, step): the mask is all bits
GLIMMER_ROUTINE(collision_range);     // (e1, e2, m)
GLIMMER_ROUTINE(collision_color);     // (c): -1 when a pair's hit value is c
GLIMMER_ROUTINE(collision_check);     // (e1, e2): -1 when they touch now
GLIMMER_ROUTINE(collision_map);       // (e1, e2): the pair's channel
GLIMMER_ROUTINE(collision_map_set);   // (e1, e2, c): -1 when set (and the list rebuilt)
GLIMMER_ROUTINE(collisions_on);       // (e)
GLIMMER_ROUTINE(collisions_off);      // (e)
GLIMMER_ROUTINE(box_collisions_on);   // (e)
GLIMMER_ROUTINE(box_collisions_off);  // (e)
GLIMMER_ROUTINE(rebound);             // (e1, e2)
GLIMMER_ROUTINE(rebound_yr);          // (e1, e2)
GLIMMER_ROUTINE(rebound_yr_factor);   // (f)
GLIMMER_ROUTINE(inside_area_xz);      // (e, x1, x2, z1, z2)
GLIMMER_ROUTINE(radius);              // (e): position units
GLIMMER_ROUTINE(radius_max);          // (e): position units

// Ground (ground_routines.cpp).
GLIMMER_ROUTINE(ground_set);            // (e): a BOUNDARY element or 0; anything else is ignored
GLIMMER_ROUTINE(ground_level);          // (e)
GLIMMER_ROUTINE(above_ground_level);    // (e), also agl, aglevel
GLIMMER_ROUTINE(over_ground);           // (e, h)
GLIMMER_ROUTINE(over_ground_g);         // (e, h, g)
GLIMMER_ROUTINE(over_ground_slope);     // (e, h, g)
GLIMMER_ROUTINE(ground_slope);          // (e): 46,080 x sine of the tilt
GLIMMER_ROUTINE(ground_color);          // (e): always 0
GLIMMER_ROUTINE(ground_color_rebound);  // (e, d), also boundary_rebound

// Volumes (volume_routines.cpp).
GLIMMER_ROUTINE(volume_set);      // (e): a BOUNDARY element or 0; anything else is ignored
GLIMMER_ROUTINE(inside_volume);   // (e)
GLIMMER_ROUTINE(volume_rebound);  // (e, b, above, below)
GLIMMER_ROUTINE(volume_slide);    // (e, b, above, below, s)

}  // namespace routines
