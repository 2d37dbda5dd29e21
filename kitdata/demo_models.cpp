// Writes the demo game's models: the terrain (one .3ds for the ground map,
// with the map built from it by the engine's own builder, and four textured
// tiles to draw it), the two cars, the checkpoint gates and three kinds of
// tree, each as .3ds parts and the .v3d visual that colours or textures
// them. Depends on demo_course.h, the ground-map builder (scene/ground.h,
// compiled into the kit-data writer) and the standard library.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kitdata/demo_course.h"
#include "kitdata/demo_models.h"
#include "kitdata/kitdata.h"
#include "kitdata/model_3ds.h"
#include "scene/ground.h"

namespace demo {
namespace {

Vec3 operator-(Vec3 a, Vec3 b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 cross(Vec3 a, Vec3 b) { return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

void Mesh::triangle(Vec3 a, Vec3 b, Vec3 c) {
  const uint32_t first = uint32_t(vertices.size());
  vertices.push_back(a);
  vertices.push_back(b);
  vertices.push_back(c);
  faces.push_back({first, first + 1, first + 2});
}

void Mesh::quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
  triangle(a, b, c);
  triangle(a, c, d);
}

void Mesh::face_out(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 outward) {
  if (dot(cross(b - a, c - a), outward) >= 0)
    quad(a, b, c, d);
  else
    quad(a, d, c, b);
}

void Mesh::box(double x1, double y1, double z1, double x2, double y2, double z2) {
  auto v = [](double x, double y, double z) { return Vec3{x, y, z}; };
  face_out(v(x1, y1, z1), v(x1, y2, z1), v(x2, y2, z1), v(x2, y1, z1), v(0, 0, -1));
  face_out(v(x1, y1, z2), v(x2, y1, z2), v(x2, y2, z2), v(x1, y2, z2), v(0, 0, 1));
  face_out(v(x1, y1, z1), v(x1, y1, z2), v(x1, y2, z2), v(x1, y2, z1), v(-1, 0, 0));
  face_out(v(x2, y1, z1), v(x2, y2, z1), v(x2, y2, z2), v(x2, y1, z2), v(1, 0, 0));
  face_out(v(x1, y2, z1), v(x1, y2, z2), v(x2, y2, z2), v(x2, y2, z1), v(0, 1, 0));
  face_out(v(x1, y1, z1), v(x2, y1, z1), v(x2, y1, z2), v(x1, y1, z2), v(0, -1, 0));
}

void Mesh::wheel(double cx, double cy, double cz, double radius, double width, int sides) {
  const double x1 = cx - width / 2, x2 = cx + width / 2;
  for (int k = 0; k < sides; ++k) {
    const double a = 2 * kPi * k / sides, b = 2 * kPi * (k + 1) / sides;
    const Vec3 p{0, cy + radius * std::cos(a), cz + radius * std::sin(a)};
    const Vec3 q{0, cy + radius * std::cos(b), cz + radius * std::sin(b)};
    const Vec3 out{0, std::cos((a + b) / 2), std::sin((a + b) / 2)};
    face_out(Vec3{x1, p.y, p.z}, Vec3{x1, q.y, q.z}, Vec3{x2, q.y, q.z}, Vec3{x2, p.y, p.z}, out);
    // The two hub faces, as fans.
    const Vec3 h1{x1, cy, cz}, h2{x2, cy, cz};
    const Vec3 a1{x1, p.y, p.z}, b1{x1, q.y, q.z}, a2{x2, p.y, p.z}, b2{x2, q.y, q.z};
    if (dot(cross(a1 - h1, b1 - h1), Vec3{-1, 0, 0}) >= 0) triangle(h1, a1, b1); else triangle(h1, b1, a1);
    if (dot(cross(a2 - h2, b2 - h2), Vec3{1, 0, 0}) >= 0) triangle(h2, a2, b2); else triangle(h2, b2, a2);
  }
}

void Mesh::loft(const std::vector<Section>& sections) {
  // Each section is a chamfered rectangle across x and y at its z.
  auto ring = [](const Section& s) {
    const double c = s.chamfer;
    return std::array<Vec3, 8>{Vec3{-s.half_width + c, s.bottom, s.z}, Vec3{s.half_width - c, s.bottom, s.z},
                               Vec3{s.half_width, s.bottom + c, s.z},  Vec3{s.half_width, s.top - c, s.z},
                               Vec3{s.half_width - c, s.top, s.z},     Vec3{-s.half_width + c, s.top, s.z},
                               Vec3{-s.half_width, s.top - c, s.z},    Vec3{-s.half_width, s.bottom + c, s.z}};
  };
  for (size_t i = 0; i + 1 < sections.size(); ++i) {
    const auto a = ring(sections[i]), b = ring(sections[i + 1]);
    const double mid_y = (sections[i].bottom + sections[i].top) / 2;
    for (int k = 0; k < 8; ++k) {
      const int n = (k + 1) % 8;
      const Vec3 centre{0, mid_y, (a[size_t(k)].z + b[size_t(k)].z) / 2};
      const Vec3 m{(a[size_t(k)].x + a[size_t(n)].x) / 2, (a[size_t(k)].y + a[size_t(n)].y) / 2, centre.z};
      face_out(a[size_t(k)], a[size_t(n)], b[size_t(n)], b[size_t(k)], m - centre);
    }
  }
  // End caps.
  for (int end = 0; end < 2; ++end) {
    const Section& s = end == 0 ? sections.front() : sections.back();
    const auto r = ring(s);
    const Vec3 centre{0, (s.bottom + s.top) / 2, s.z};
    const Vec3 outward{0, 0, end == 0 ? -1.0 : 1.0};
    for (int k = 0; k < 8; ++k) {
      const Vec3 p = r[size_t(k)], q = r[size_t((k + 1) % 8)];
      if (dot(cross(p - centre, q - centre), outward) >= 0) triangle(centre, p, q); else triangle(centre, q, p);
    }
  }
}

void Mesh::cone(double cx, double cz, double y_base, double y_top, double radius, int sides, double turn) {
  const Vec3 apex{cx, y_top, cz}, base{cx, y_base, cz};
  for (int k = 0; k < sides; ++k) {
    const double a = turn + 2 * kPi * k / sides, b = turn + 2 * kPi * (k + 1) / sides;
    const Vec3 p{cx + radius * std::cos(a), y_base, cz + radius * std::sin(a)};
    const Vec3 q{cx + radius * std::cos(b), y_base, cz + radius * std::sin(b)};
    const Vec3 out{std::cos((a + b) / 2), 0.4, std::sin((a + b) / 2)};
    if (dot(cross(p - apex, q - apex), out) >= 0) triangle(apex, p, q); else triangle(apex, q, p);
    if (dot(cross(p - base, q - base), Vec3{0, -1, 0}) >= 0) triangle(base, p, q); else triangle(base, q, p);
  }
}

void Mesh::blob(double cx, double cy, double cz, double rx, double ry, double rz, int rings, int sides,
                double wobble) {
  auto point = [&](int i, int k) {
    const double a = kPi * i / rings, b = 2 * kPi * k / sides;
    const double w = 1 + wobble * std::sin(3 * b + 2 * a) * std::sin(a);
    return Vec3{cx + rx * w * std::sin(a) * std::cos(b), cy + ry * w * std::cos(a), cz + rz * w * std::sin(a) * std::sin(b)};
  };
  const Vec3 centre{cx, cy, cz};
  for (int i = 0; i < rings; ++i)
    for (int k = 0; k < sides; ++k) {
      const Vec3 a = point(i, k), b = point(i, k + 1), c = point(i + 1, k + 1), d = point(i + 1, k);
      const Vec3 m{(a.x + c.x) / 2, (a.y + c.y) / 2, (a.z + c.z) / 2};
      if (i == 0) {
        if (dot(cross(c - a, d - a), m - centre) >= 0) triangle(a, c, d); else triangle(a, d, c);
      } else if (i == rings - 1) {
        if (dot(cross(b - a, c - a), m - centre) >= 0) triangle(a, b, c); else triangle(a, c, b);
      } else {
        face_out(a, b, c, d, m - centre);
      }
    }
}

kitdata::Bytes model_file(const std::vector<const Mesh*>& objects) {
  std::vector<kitdata::Object3ds> parts;
  for (const Mesh* m : objects) {
    if (m->vertices.size() > 65535 || m->faces.size() > 65535) {
      std::fprintf(stderr, "kitdata: a demo model has more than 65535 vertices or faces\n");
      std::exit(1);
    }
    kitdata::Object3ds& part = parts.emplace_back();
    part.name = "part" + std::to_string(parts.size() - 1);
    // The file's axes: its (x, y, z) is the scene's (x, z, y).
    for (const Vec3& v : m->vertices) part.vertices.push_back({float(v.x), float(v.z), float(v.y)});
    for (const auto& f : m->faces) part.faces.push_back({uint16_t(f[0]), uint16_t(f[1]), uint16_t(f[2])});
  }
  return kitdata::model_3ds_file(parts);
}

std::string part_line(const PartLine& p) {
  char offsets[128] = "";
  std::string views;
  for (int k = 0; k < 12; ++k) views += "|" + std::to_string(p.offsets[size_t(k)]);
  std::snprintf(offsets, sizeof offsets, "|%d|%d|%d|0|%d|", p.red, p.green, p.blue, p.wrap);
  return "1|" + p.texture + "|" + p.model + "|" + std::to_string(p.mode) + "|" + std::to_string(p.quality) + "|" +
         std::to_string(p.material) + "|0|0|0|" + std::to_string(p.translucent) + "|" +
         std::to_string(p.transparent) + "|" + std::to_string(p.texture_scale) + views + offsets + p.model + "|0";
}

// The flat projection from above maps a vertex at (x, z) to u = s x + cu and
// v = -s z + cv, with s the texture scale x 1000 / 2^28 and cu, cv the view's
// offsets plus 127.5, over 256. The texture spans a little more than its
// tile and starts on the tile's west and north edges, so that no point of
// the tile wraps round to the texture's other side.
TileMapping tile_mapping(int tile) {
  TileMapping m;
  m.side = 2 * kMapHalf / kTerrainTilesPerSide;
  m.x0 = -kMapHalf + (tile % kTerrainTilesPerSide) * m.side;
  m.z0 = -kMapHalf + (tile / kTerrainTilesPerSide) * m.side;
  m.texture_scale = int(std::floor(268435456.0 / (1000.0 * (m.side + 1))));
  const double s = m.texture_scale * 1000.0 / 268435456.0;
  m.u_offset = int(std::ceil(-256 * s * m.x0 - 127.5));
  m.v_offset = int(std::ceil(256 * s * (m.z0 + m.side) - 127.5));
  return m;
}

void tile_texel_position(const TileMapping& m, double u, double v, double& x, double& z) {
  const double s = m.texture_scale * 1000.0 / 268435456.0;
  x = (u - (m.u_offset + 127.5) / 256) / s;
  z = ((m.v_offset + 127.5) / 256 - v) / s;
}

}  // namespace demo

namespace {

using demo::Mesh;
using demo::PartLine;
using demo::Section;
using demo::Vec3;
using kitdata::Bytes;

constexpr char kFolder[] = "projects/demo/";

std::string file(const char* name) { return std::string(kFolder) + name; }
std::string stored(const char* name) { return std::string("./") + kFolder + name; }

void write_model(const char* name, const Mesh& m) { kitdata::write_file(file(name), demo::model_file({&m})); }

void write_visual(const char* name, const std::vector<PartLine>& parts) {
  std::string text;
  for (const PartLine& p : parts) text += demo::part_line(p) + "\r\n";
  kitdata::write_text(file(name), text);
}

PartLine colour_part(const char* model, int r, int g, int b, int quality, int material) {
  PartLine p;
  p.model = stored(model);
  p.texture = "./images/default_.bmp";
  p.mode = 0;
  p.quality = quality;
  p.material = material;
  p.red = r;
  p.green = g;
  p.blue = b;
  return p;
}

// ---- Terrain ------------------------------------------------------------------

// The terrain's vertex heights on the grid, (kTerrainQuads + 1) squared.
std::vector<double> terrain_heights() {
  const int n = demo::kTerrainQuads + 1;
  std::vector<double> h(size_t(n) * n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const double x = -demo::kMapHalf + i * demo::kTerrainCell, z = -demo::kMapHalf + j * demo::kTerrainCell;
      h[size_t(j) * n + i] = demo::terrain_height(x, z);
    }
  return h;
}

// Quads i0..i1, j0..j1 of the grid as one mesh with shared vertices, each
// quad cut along the diagonal that follows the surface better.
Mesh terrain_mesh(const std::vector<double>& h, int i0, int j0, int quads) {
  const int n = demo::kTerrainQuads + 1;
  Mesh m;
  auto index = [&](int i, int j) { return uint32_t((j - j0) * (quads + 1) + (i - i0)); };
  for (int j = j0; j <= j0 + quads; ++j)
    for (int i = i0; i <= i0 + quads; ++i)
      m.vertices.push_back(Vec3{-demo::kMapHalf + i * demo::kTerrainCell, h[size_t(j) * n + i],
                                -demo::kMapHalf + j * demo::kTerrainCell});
  for (int j = j0; j < j0 + quads; ++j)
    for (int i = i0; i < i0 + quads; ++i) {
      const uint32_t a = index(i, j), b = index(i, j + 1), c = index(i + 1, j + 1), d = index(i + 1, j);
      const double ha = h[size_t(j) * n + i], hb = h[size_t(j + 1) * n + i], hc = h[size_t(j + 1) * n + i + 1],
                   hd = h[size_t(j) * n + i + 1];
      // Wound so that the normal points up (a, b, c runs from -z to +z and
      // on to +x: its cross product has a positive y).
      if (std::fabs(ha - hc) <= std::fabs(hb - hd)) {
        m.faces.push_back({a, b, c});
        m.faces.push_back({a, c, d});
      } else {
        m.faces.push_back({a, b, d});
        m.faces.push_back({b, c, d});
      }
    }
  return m;
}

int32_t thousandths(double v) { return int32_t(std::lround(v * 1000.0)); }

// The ground map the engine's preparation builds from the model: its
// triangles in scene axes in thousandths, the model file's checksum, the
// triangle block taken to start at file offset 64.
Bytes ground_map(const Mesh& m, const Bytes& model) {
  const int32_t count = int32_t(m.faces.size());
  const uint32_t capacity = 32u << 20;
  Bytes out(capacity, 0);
  for (int32_t i = 0; i < count; ++i) {
    int32_t t[9];
    for (int k = 0; k < 3; ++k) {
      // The file keeps floats; the engine reads them back as floats.
      const Vec3& v = m.vertices[m.faces[size_t(i)][size_t(k)]];
      t[3 * k] = thousandths(double(float(v.x)));
      t[3 * k + 1] = thousandths(double(float(v.y)));
      t[3 * k + 2] = thousandths(double(float(v.z)));
    }
    std::memcpy(out.data() + kGroundHeaderBytes + size_t(i) * kGroundTriangleBytes, t, sizeof t);
  }
  const uint32_t checksum = ground_checksum_bytes(model.data(), uint32_t(model.size()));
  const uint32_t size =
      ground_map_build(out.data(), capacity, count, checksum, kGroundHeaderBytes, GroundMapMethod::fast);
  if (size == 0) {
    std::fprintf(stderr, "kitdata: the demo's ground map does not fit %u bytes\n", capacity);
    std::exit(1);
  }
  out.resize(size);
  return out;
}

void write_terrain() {
  const std::vector<double> h = terrain_heights();
  const Mesh whole = terrain_mesh(h, 0, 0, demo::kTerrainQuads);
  const Bytes model = demo::model_file({&whole});
  kitdata::write_file(file("terrain.3ds"), model);
  kitdata::write_file(file("terrain.m3d"), ground_map(whole, model));

  const int quads = demo::kTerrainQuads / demo::kTerrainTilesPerSide;
  for (int tj = 0; tj < demo::kTerrainTilesPerSide; ++tj)
    for (int ti = 0; ti < demo::kTerrainTilesPerSide; ++ti) {
      const int tile = tj * demo::kTerrainTilesPerSide + ti;
      const Mesh m = terrain_mesh(h, ti * quads, tj * quads, quads);
      char model_name[32], texture_name[32], visual_name[32];
      std::snprintf(model_name, sizeof model_name, "tile%d.3ds", tile);
      std::snprintf(texture_name, sizeof texture_name, "tile%d.bmp", tile);
      std::snprintf(visual_name, sizeof visual_name, "tile%d.v3d", tile);
      write_model(model_name, m);
      const demo::TileMapping map = demo::tile_mapping(tile);
      PartLine p;
      p.model = stored(model_name);
      p.texture = stored(texture_name);
      p.mode = 2;     // FLAT PROJECTION
      p.quality = 3;  // GOURAUD
      p.texture_scale = map.texture_scale;
      p.offsets[8] = map.u_offset;  // the TOP view's pair
      p.offsets[9] = map.v_offset;
      p.wrap = 5;  // TOP
      write_visual(visual_name, {p});
    }
}

// ---- Cars -----------------------------------------------------------------------

void write_cars() {
  // The body: a loft from the tail to the nose, wheels standing out below.
  Mesh body;
  body.loft({{-2.15, 0.86, 0.36, 0.78, 0.12},
             {-1.95, 0.95, 0.30, 0.88, 0.14},
             {-0.9, 0.98, 0.28, 0.90, 0.16},
             {0.9, 0.98, 0.28, 0.86, 0.16},
             {1.75, 0.92, 0.30, 0.70, 0.14},
             {2.2, 0.80, 0.34, 0.55, 0.10}});
  // The cabin: glass all round, lower at the tail than at the windscreen.
  Mesh cabin;
  cabin.loft({{-1.45, 0.70, 0.82, 0.92, 0.06},
             {-1.0, 0.76, 0.84, 1.30, 0.16},
             {0.05, 0.78, 0.84, 1.34, 0.18},
             {0.85, 0.84, 0.82, 0.92, 0.06}});
  Mesh wheels;
  for (double x : {-0.88, 0.88})
    for (double z : {-1.32, 1.32}) wheels.wheel(x, 0.36, z, 0.36, 0.30, 12);
  Mesh heads;
  heads.box(-0.72, 0.52, 2.13, -0.42, 0.64, 2.2);
  heads.box(0.42, 0.52, 2.13, 0.72, 0.64, 2.2);
  Mesh tails;
  tails.box(-0.8, 0.58, -2.2, -0.5, 0.7, -2.12);
  tails.box(0.5, 0.58, -2.2, 0.8, 0.7, -2.12);
  Mesh wing;
  wing.box(-0.9, 1.02, -2.15, 0.9, 1.08, -1.8);
  wing.box(-0.6, 0.85, -2.0, -0.52, 1.02, -1.9);
  wing.box(0.52, 0.85, -2.0, 0.6, 1.02, -1.9);
  write_model("carbody.3ds", body);
  write_model("carglass.3ds", cabin);
  write_model("carwheel.3ds", wheels);
  write_model("carhead.3ds", heads);
  write_model("cartail.3ds", tails);
  write_model("carwing.3ds", wing);
  auto car = [](int r, int g, int b, int wr, int wg, int wb) {
    return std::vector<PartLine>{colour_part("carbody.3ds", r, g, b, 3, 1),
                                 colour_part("carglass.3ds", 24, 34, 54, 3, 1),
                                 colour_part("carwheel.3ds", 26, 26, 28, 2, 0),
                                 colour_part("carhead.3ds", 255, 244, 200, 1, 0),
                                 colour_part("cartail.3ds", 230, 24, 20, 1, 0),
                                 colour_part("carwing.3ds", wr, wg, wb, 3, 1)};
  };
  write_visual("car.v3d", car(214, 28, 24, 240, 240, 240));
  write_visual("rival.v3d", car(24, 84, 210, 250, 200, 30));

  // The shadow under a car: a dark oval just above the ground, half
  // see-through (translucent parts are drawn in the flat scene).
  Mesh shadow;
  const Vec3 centre{0, 0.06, 0};
  for (int k = 0; k < 20; ++k) {
    const double a = 2 * demo::kPi * k / 20, b = 2 * demo::kPi * (k + 1) / 20;
    const Vec3 p{1.2 * std::cos(a), 0.06, 2.45 * std::sin(a)}, q{1.2 * std::cos(b), 0.06, 2.45 * std::sin(b)};
    // Wound to face up.
    shadow.triangle(centre, q, p);
  }
  write_model("shadow.3ds", shadow);
  PartLine dark = colour_part("shadow.3ds", 8, 10, 14, 1, 0);
  dark.translucent = 1;
  write_visual("shadow.v3d", {dark});
}

// ---- Gates ---------------------------------------------------------------------

void write_gates() {
  const double span = demo::kRoadHalfWidth + 1.6;
  Mesh posts;
  for (double x : {-span, span}) {
    posts.box(x - 0.3, 0.0, -0.3, x + 0.3, 5.6, 0.3);
    posts.box(x - 0.45, 0.0, -0.45, x + 0.45, 0.5, 0.45);  // footing
  }
  Mesh banner;
  banner.box(-span - 0.3, 5.0, -0.18, span + 0.3, 6.2, 0.18);
  write_model("gatepost.3ds", posts);
  write_model("banner.3ds", banner);
  // The banner's picture repeats every 1.2 m along it and fills its height:
  // SIX VIEWS puts it on the front and back faces alike.
  auto banner_part = [](const char* texture) {
    PartLine p;
    p.model = stored("banner.3ds");
    p.texture = stored(texture);
    p.mode = 1;     // SIX VIEWS
    p.quality = 1;  // UNLITFLAT: the banners glow in every light
    p.texture_scale = demo::kBannerTextureScale;
    for (int k = 0; k < 6; ++k) p.offsets[size_t(2 * k + 1)] = demo::kBannerVOffset;
    return p;
  };
  write_visual("startgate.v3d", {colour_part("gatepost.3ds", 236, 236, 240, 3, 1), banner_part("startban.bmp")});
  write_visual("gate.v3d", {colour_part("gatepost.3ds", 40, 44, 52, 3, 1), banner_part("gateban.bmp")});
}

// ---- Trees ----------------------------------------------------------------------

void write_trees() {
  // A pine: three stacked cones on a short trunk.
  Mesh trunk0, crown0;
  trunk0.cone(0, 0, 0, 2.5, 0.35, 6, 0.3);
  crown0.cone(0, 0, 1.4, 5.0, 2.2, 7, 0.0);
  crown0.cone(0, 0, 3.2, 6.8, 1.7, 7, 0.4);
  crown0.cone(0, 0, 4.9, 8.4, 1.15, 7, 0.8);
  // A broad leaf tree: a lumpy crown on a taller trunk.
  Mesh trunk1, crown1;
  trunk1.cone(0, 0, 0, 3.6, 0.4, 6, 0.0);
  crown1.blob(0, 4.6, 0, 2.6, 2.2, 2.6, 5, 9, 0.12);
  // A cypress: one tall slim cone.
  Mesh trunk2, crown2;
  trunk2.cone(0, 0, 0, 1.2, 0.3, 6, 0.0);
  crown2.cone(0, 0, 0.6, 9.0, 1.2, 8, 0.2);
  const Mesh* trunks[3] = {&trunk0, &trunk1, &trunk2};
  const Mesh* crowns[3] = {&crown0, &crown1, &crown2};
  const int greens[3][3] = {{34, 96, 46}, {70, 128, 44}, {28, 84, 52}};
  for (int k = 0; k < demo::kTreeKinds; ++k) {
    char trunk[32], crown[32], visual[32];
    std::snprintf(trunk, sizeof trunk, "trunk%d.3ds", k);
    std::snprintf(crown, sizeof crown, "crown%d.3ds", k);
    std::snprintf(visual, sizeof visual, "tree%d.v3d", k);
    write_model(trunk, *trunks[k]);
    write_model(crown, *crowns[k]);
    write_visual(visual, {colour_part(trunk, 96, 66, 40, 2, 0),
                          colour_part(crown, greens[k][0], greens[k][1], greens[k][2], 2, 0)});
  }
}

// ---- The grandstand -------------------------------------------------------------

// Six rows of seats stepping up and back from the front (+z), a back wall,
// a roof on four pillars with a red fascia, and a plinth that reaches down
// into the slope it stands on.
void write_grandstand() {
  constexpr double kHalf = 18.0;
  Mesh concrete;
  concrete.box(-kHalf - 0.4, -3.0, -6.6, kHalf + 0.4, 0.3, 0.6);  // plinth
  for (int k = 0; k < 6; ++k) concrete.box(-kHalf, 0.3, -1.0 * (k + 1), kHalf, 0.3 + 0.55 * (k + 1), -1.0 * k);
  concrete.box(-kHalf - 0.4, 0.3, -6.6, kHalf + 0.4, 6.0, -6.0);    // back wall
  for (double x : {-kHalf, -6.0, 6.0, kHalf}) concrete.box(x - 0.2, 0.3, 0.2, x + 0.2, 6.2, 0.6);
  Mesh seats[3];
  for (int k = 0; k < 6; ++k)
    seats[k % 3].box(-kHalf + 0.3, 0.3 + 0.55 * (k + 1), -1.0 * k - 0.75, kHalf - 0.3, 0.3 + 0.55 * (k + 1) + 0.32,
                     -1.0 * k - 0.35);
  Mesh roof;
  roof.box(-kHalf - 1.0, 6.2, -7.0, kHalf + 1.0, 6.45, 1.4);
  Mesh fascia;
  fascia.box(-kHalf - 1.05, 5.85, 1.3, kHalf + 1.05, 6.55, 1.5);
  write_model("standbase.3ds", concrete);
  write_model("seats0.3ds", seats[0]);
  write_model("seats1.3ds", seats[1]);
  write_model("seats2.3ds", seats[2]);
  write_model("standroof.3ds", roof);
  write_model("fascia.3ds", fascia);
  write_visual("stand.v3d", {colour_part("standbase.3ds", 168, 166, 160, 2, 0),
                             colour_part("seats0.3ds", 200, 40, 40, 2, 0),
                             colour_part("seats1.3ds", 236, 196, 40, 2, 0),
                             colour_part("seats2.3ds", 40, 90, 200, 2, 0),
                             colour_part("standroof.3ds", 236, 238, 242, 3, 1),
                             colour_part("fascia.3ds", 200, 30, 36, 2, 0)});
}

}  // namespace

KITDATA_WRITER(demo_models) {
  write_terrain();
  write_cars();
  write_gates();
  write_trees();
  write_grandstand();
}
