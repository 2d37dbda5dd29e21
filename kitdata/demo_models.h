// The demo game's model helpers: meshes built from boxes, wheels, lofts,
// cones and blobs in scene axes, the .3ds writer, visual part lines, and how
// the textures of the terrain tiles and the gate banners are mapped (the
// picture writers paint them with the same numbers). Standard library only.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kitdata/kitdata.h"

namespace demo {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

// A cross-section of a loft: a chamfered rectangle across x and y at z.
struct Section {
  double z, half_width, bottom, top, chamfer;
};

// Triangles in scene axes (y up), each wound so that the cross product of
// its first two edges points out of the shape.
struct Mesh {
  std::vector<Vec3> vertices;
  std::vector<std::array<uint32_t, 3>> faces;

  void triangle(Vec3 a, Vec3 b, Vec3 c);
  void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d);
  // A quad wound to face `outward`.
  void face_out(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 outward);
  void box(double x1, double y1, double z1, double x2, double y2, double z2);
  // A wheel turning about the x axis.
  void wheel(double cx, double cy, double cz, double radius, double width, int sides);
  void loft(const std::vector<Section>& sections);
  // An upright cone with its base at y_base; turn rotates its corners.
  void cone(double cx, double cz, double y_base, double y_top, double radius, int sides, double turn);
  // A closed lumpy ellipsoid.
  void blob(double cx, double cy, double cz, double rx, double ry, double rz, int rings, int sides, double wobble);
};

// A .3ds file with one object per mesh.
kitdata::Bytes model_file(const std::vector<const Mesh*>& objects);

// One part of a visual (frame 1): the .v3d line's fields.
struct PartLine {
  std::string texture;
  std::string model;
  int mode = 0;      // 0 COLOR ONLY, 1 SIX VIEWS, 2 FLAT PROJECTION
  int quality = 3;   // 1 UNLITFLAT, 2 FLAT, 3 GOURAUD
  int material = 0;  // 1 METAL
  int translucent = 0;
  int transparent = 0;
  int texture_scale = 25000;
  std::array<int, 12> offsets{};  // u, v of BACK, RIGHT, FRONT, LEFT, TOP, BOTTOM
  int red = 255, green = 255, blue = 255;
  int wrap = 1;
};
std::string part_line(const PartLine& p);

// The flat projection of a terrain tile's texture from above: the visual's
// texture scale and the TOP view's offsets, and the world position of a
// point of the texture (u, v from 0 to 1).
struct TileMapping {
  int texture_scale = 0;
  int u_offset = 0, v_offset = 0;
  double x0 = 0, z0 = 0, side = 0;  // the tile: x0 .. x0 + side, z0 .. z0 + side
};
TileMapping tile_mapping(int tile);
void tile_texel_position(const TileMapping& m, double u, double v, double& x, double& z);
constexpr int kTileTextureSide = 1024;

// The gate banners: one square of texture every 1.2 m along the banner,
// filling its 1.2 m height (the banner's top edge is at 6.2 m).
constexpr int kBannerTextureScale = 223696;  // 2^28 / (1000 x 1.2)
constexpr int kBannerVOffset = 1195;         // 256 x 6.2 / 1.2 - 127.5

}  // namespace demo
