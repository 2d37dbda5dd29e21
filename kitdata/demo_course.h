// The demo game's course: the centre line of the circuit, the terrain around
// it, the checkpoint gates, the starting grid, the rival's racing line and
// where the trees stand. Everything the demo's writers place comes from
// here, so models, textures, brains and the rival's track agree.
// Scene axes in metres: x to the right, y up, z forward; heading h faces
// (-sin h, cos h), as the engine's motion instructions turn an element.
// Standard library only.
#pragma once
#include <cstdint>
#include <vector>

namespace demo {

constexpr double kPi = 3.14159265358979323846;

struct Vec2 {
  double x = 0, z = 0;
};

// The map: a square of this half side around the origin.
constexpr double kMapHalf = 160.0;
// The terrain grid: quads of this side, split into tiles of this many quads.
constexpr double kTerrainCell = 4.0;
constexpr int kTerrainQuads = 80;         // per side: 80 x 4 m = 320 m
constexpr int kTerrainTilesPerSide = 2;   // 2 x 2 tiles of 40 x 40 quads
// The road: asphalt half width, the flat shoulder the terrain keeps around
// it and the distance over which the terrain returns to its own shape.
constexpr double kRoadHalfWidth = 6.0;
constexpr double kFlatHalfWidth = 9.5;
constexpr double kBlendWidth = 20.0;
// The lanes the two cars start in and the rival keeps to.
constexpr double kLaneOffset = 2.6;
// How far behind the start line the grid stands.
constexpr double kGridBehind = 12.0;

// A point of the centre line, every kSampleStep metres of arc length.
struct CourseSample {
  Vec2 p;
  Vec2 forward;      // unit tangent
  double s = 0;      // arc length from the start line
  double heading = 0;  // radians: forward = (-sin h, cos h)
  double curvature = 0;  // 1 / radius, positive when turning left
  double height = 0;  // road surface height
};
constexpr double kSampleStep = 0.5;

const std::vector<CourseSample>& centre_line();
double course_length();
// The centre line at arc length s (any value: taken around the loop).
CourseSample course_at(double s);
// The right of a direction (the side a car facing `forward` has on its right).
inline Vec2 right_of(Vec2 forward) { return Vec2{forward.z, -forward.x}; }

// The nearest centre-line sample to a point: distance and arc length.
struct Nearest {
  double distance = 0;
  double offset = 0;  // signed: positive on the right of the driving direction
  double s = 0;
};
Nearest nearest(Vec2 p);

// The terrain height at a point: the road's own smooth profile near the
// centre line, the hills further away and mountains near the map's edge.
double terrain_height(double x, double z);

// The checkpoint gates: checkpoint 0 is the start and finish line.
struct Gate {
  Vec2 centre;
  double heading = 0;  // the driving direction through it (radians)
  double s = 0;
};
constexpr int kGateCount = 6;
constexpr double kGateHalfWidth = 14.0;  // half the checkpoint line across the road
const std::vector<Gate>& gates();

// Where a car stands on the grid: left (player) or right (rival) lane.
struct Placement {
  Vec2 p;
  double heading = 0;
  double height = 0;
  int kind = 0;  // trees: which of the tree models
  double scale = 1;
};
Placement grid_slot(bool right_lane);

// The rival's drive, one position per tic: first the run from the grid up to
// the racing line's speed, then one whole lap that ends where it began, so
// that it can be played again and again. loop_start is the index of the
// lap's first position.
struct RivalDrive {
  std::vector<Placement> tics;
  int loop_start = 0;
};
const RivalDrive& rival_drive();

const std::vector<Placement>& trees();

// The haze at the horizon: the fog's colour and the sky picture's lowest sky.
struct Colour {
  int r, g, b;
};
constexpr Colour kHaze{184, 200, 216};

// The grandstand beside the start straight, its front towards the road.
Placement grandstand();
constexpr int kTreeKinds = 3;

}  // namespace demo
