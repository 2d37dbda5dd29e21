// Writes the kit's DirectX .x text files with our own small writer: the
// default model "xvisuals/default_.x", the virtual editor's marker meshes
// "data/bndbox.x", "data/radius.x" and "data/cross.x", and the ten hood
// meshes "data/hood0a.x" ... "data/hood4b.x" of the 3D background.
// Standard library only.
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kitdata/kitdata.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Vec {
  double x = 0, y = 0, z = 0;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(Vec a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec unit(Vec a) {
  const double l = std::sqrt(dot(a, a));
  return l > 0 ? a * (1 / l) : a;
}

struct Material {
  double r, g, b;
};

struct Mesh {
  std::vector<Vec> vertices;
  std::vector<std::array<uint32_t, 3>> faces;
  // One normal per face when set, for lit models.
  bool face_normals = false;

  uint32_t vertex(Vec v) {
    vertices.push_back(v);
    return uint32_t(vertices.size() - 1);
  }
  // A triangle seen from the side `facing` points to: the scene library
  // draws a face whose first two edges' cross product points at the viewer
  // (clockwise seen from its front, in the left-handed scene).
  void triangle(uint32_t a, uint32_t b, uint32_t c, Vec facing) {
    const Vec n = cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
    if (dot(n, facing) < 0) std::swap(b, c);
    faces.push_back({a, b, c});
  }
  void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d, Vec facing) {
    triangle(a, b, c, facing);
    triangle(a, c, d, facing);
  }
};

std::string number(double v) {
  char s[32];
  std::snprintf(s, sizeof s, "%.7f", std::fabs(v) < 5e-8 ? 0.0 : v);
  return s;
}

// One Mesh data object: vertices, triangles, and with face normals and a
// material their MeshNormals and MeshMaterialList.
std::string mesh_text(const std::string& name, const Mesh& m, const Material* material, const std::string& indent) {
  const std::string in = indent + " ";
  std::string s = indent + "Mesh " + name + " {\r\n" + in + std::to_string(m.vertices.size()) + ";\r\n";
  for (size_t i = 0; i < m.vertices.size(); ++i) {
    const Vec& v = m.vertices[i];
    s += in + number(v.x) + ";" + number(v.y) + ";" + number(v.z) + ";" + (i + 1 < m.vertices.size() ? ",\r\n" : ";\r\n");
  }
  s += in + std::to_string(m.faces.size()) + ";\r\n";
  for (size_t i = 0; i < m.faces.size(); ++i) {
    const auto& f = m.faces[i];
    s += in + "3;" + std::to_string(f[0]) + "," + std::to_string(f[1]) + "," + std::to_string(f[2]) + ";" +
         (i + 1 < m.faces.size() ? ",\r\n" : ";\r\n");
  }
  if (m.face_normals) {
    s += in + "MeshNormals {\r\n" + in + " " + std::to_string(m.faces.size()) + ";\r\n";
    for (size_t i = 0; i < m.faces.size(); ++i) {
      const auto& f = m.faces[i];
      const Vec n = unit(cross(m.vertices[f[1]] - m.vertices[f[0]], m.vertices[f[2]] - m.vertices[f[0]]));
      s += in + " " + number(n.x) + ";" + number(n.y) + ";" + number(n.z) + ";" +
           (i + 1 < m.faces.size() ? ",\r\n" : ";\r\n");
    }
    s += in + " " + std::to_string(m.faces.size()) + ";\r\n";
    for (size_t i = 0; i < m.faces.size(); ++i) {
      const std::string k = std::to_string(i);
      s += in + " 3;" + k + "," + k + "," + k + ";" + (i + 1 < m.faces.size() ? ",\r\n" : ";\r\n");
    }
    s += in + "}\r\n";
  }
  if (material) {
    s += in + "MeshMaterialList {\r\n" + in + " 1;\r\n" + in + " " + std::to_string(m.faces.size()) + ";\r\n";
    for (size_t i = 0; i < m.faces.size(); ++i) s += in + " 0" + (i + 1 < m.faces.size() ? ",\r\n" : ";;\r\n");
    s += in + " Material {\r\n";
    s += in + "  " + number(material->r) + ";" + number(material->g) + ";" + number(material->b) + ";1.0000000;;\r\n";
    s += in + "  0.0000000;\r\n";
    s += in + "  0.0000000;0.0000000;0.0000000;;\r\n";
    s += in + "  0.0000000;0.0000000;0.0000000;;\r\n";
    s += in + " }\r\n" + in + "}\r\n";
  }
  return s + indent + "}\r\n";
}

const std::string kHeader = "xof 0303txt 0032\r\n";

// --- The default model -----------------------------------------------------------

// A cube of side 1 centred on its frame's origin, light grey, lit, each side
// with vertices of its own so that its faces keep flat normals.
std::string default_model() {
  Mesh m;
  m.face_normals = true;
  const Vec normals[6] = {{0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  for (const Vec& n : normals) {
    const Vec a = std::fabs(n.y) > 0.5 ? Vec{1, 0, 0} : Vec{0, 1, 0};
    const Vec b = cross(n, a);
    const Vec c = n * 0.5;
    const uint32_t v0 = m.vertex(c + (a + b) * 0.5), v1 = m.vertex(c + (a - b) * 0.5);
    const uint32_t v2 = m.vertex(c - (a + b) * 0.5), v3 = m.vertex(c - (a - b) * 0.5);
    m.quad(v0, v1, v2, v3, n);
  }
  const Material grey{0.8, 0.8, 0.8};
  return kHeader + "Frame default_ {\r\n FrameTransformMatrix {\r\n"
                   "  1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;;\r\n }\r\n" +
         mesh_text("default_cube", m, &grey, " ") + "}\r\n";
}

// --- Editor markers --------------------------------------------------------------

// Marker lines are thin square bars, so that they show as lines in the
// unlit flat white the editor draws them in. The markers have unit size:
// the editor scales and places them.
constexpr double kBarWidth = 0.04;

// A bar from p to q, its ends grown by half its width so that bars meeting
// at a corner close it.
void bar(Mesh& m, Vec p, Vec q) {
  const Vec d = unit(q - p);
  const Vec helper = std::fabs(d.y) < 0.9 ? Vec{0, 1, 0} : Vec{1, 0, 0};
  const Vec e1 = unit(cross(d, helper)) * (kBarWidth / 2), e2 = unit(cross(d, e1)) * (kBarWidth / 2);
  const Vec a = p - d * (kBarWidth / 2), b = q + d * (kBarWidth / 2);
  const Vec centre = (a + b) * 0.5;
  uint32_t c[8];
  for (int i = 0; i < 8; ++i)
    c[i] = m.vertex((i & 4 ? b : a) + e1 * (i & 1 ? 1 : -1) + e2 * (i & 2 ? 1 : -1));
  // The six sides as corner numbers (bit 0: +e1, bit 1: +e2, bit 2: end q).
  const int sides[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
  for (const auto& s : sides) {
    const Vec middle = (m.vertices[c[s[0]]] + m.vertices[c[s[2]]]) * 0.5;
    m.quad(c[s[0]], c[s[1]], c[s[2]], c[s[3]], middle - centre);
  }
}

// The twelve edges of the box from (-1, -1, -1) to (1, 1, 1).
std::string bounding_box_marker() {
  Mesh m;
  for (int axis = 0; axis < 3; ++axis)
    for (int k = 0; k < 4; ++k) {
      const double s = k & 1 ? 1 : -1, t = k & 2 ? 1 : -1;
      const Vec p = axis == 0 ? Vec{-1, s, t} : axis == 1 ? Vec{s, -1, t} : Vec{s, t, -1};
      const Vec q = axis == 0 ? Vec{1, s, t} : axis == 1 ? Vec{s, 1, t} : Vec{s, t, 1};
      bar(m, p, q);
    }
  return kHeader + mesh_text("bndbox", m, nullptr, "");
}

// Three circles of radius 1 about the origin, one in each axis plane.
std::string radius_marker() {
  Mesh m;
  constexpr int kSegments = 48;
  for (int plane = 0; plane < 3; ++plane)
    for (int i = 0; i < kSegments; ++i) {
      auto at = [plane](double a) {
        const double c = std::cos(a), s = std::sin(a);
        return plane == 0 ? Vec{c, 0, s} : plane == 1 ? Vec{c, s, 0} : Vec{0, c, s};
      };
      bar(m, at(2 * kPi * i / kSegments), at(2 * kPi * (i + 1) / kSegments));
    }
  return kHeader + mesh_text("radius", m, nullptr, "");
}

// The three axes from -1 to 1.
std::string cross_marker() {
  Mesh m;
  bar(m, {-1, 0, 0}, {1, 0, 0});
  bar(m, {0, -1, 0}, {0, 1, 0});
  bar(m, {0, 0, -1}, {0, 0, 1});
  return kHeader + mesh_text("cross", m, nullptr, "");
}

// --- Hood meshes ---------------------------------------------------------------------

// The hood kinds are the shapes the hood editor sketches: a sphere of unit
// radius around the camera (0), cut below at the sketch's row 316 (1), cut
// there and above at row 67 (2), its upper half (3), and that half cut at
// row 67 (4); the sketch's circle has radius 239 centred on row 240. The
// cuts stay open.
constexpr double kSketchRadius = 239;
const double kCutBelow = std::asin(-(316.0 - 240.0) / kSketchRadius);
const double kCutAbove = std::asin((240.0 - 67.0) / kSketchRadius);

// Half "a" covers x >= 0 and half "b" x <= 0, so that neither holds the
// seam of the cylinder wrap the hood is textured with: the wrap measures its
// angle about the vertical from its up vector (0, 0, -1) for half "a" and
// for half "b" with one repetition, (0, 0, 1) otherwise, and the seam lies
// along that vector. Edge vertices keep a hair's breadth from the x = 0
// plane, so no rounding puts them across it, and a pole is one vertex per
// triangle just off the axis at the triangle's own angle, so that its
// angle, and thus its texture column, is that of the triangle.
constexpr double kEdgeGap = 1e-5;  // radians
constexpr double kPoleOffset = 1e-4;
constexpr int kHalfSegments = 12;
constexpr double kRingStep = 10 * kPi / 180;

Vec sphere_point(double latitude, double azimuth) {
  return {std::sin(azimuth) * std::cos(latitude), std::sin(latitude), -std::cos(azimuth) * std::cos(latitude)};
}

std::string hood_mesh(int kind, int half) {
  const double lo = kind == 0 ? -kPi / 2 : kind <= 2 ? kCutBelow : 0.0;
  const double hi = kind == 2 || kind == 4 ? kCutAbove : kPi / 2;
  std::vector<double> rings{lo};
  for (int k = -8; k <= 8; ++k) {
    const double l = k * kRingStep;
    if (l > lo + 1e-6 && l < hi - 1e-6) rings.push_back(l);
  }
  rings.push_back(hi);
  const double start = half == 0 ? kEdgeGap : kPi + kEdgeGap;
  const double span = kPi - 2 * kEdgeGap;
  auto azimuth = [&](double j) { return start + span * j / kHalfSegments; };

  Mesh m;
  // grid[i][j]: ring i (not a pole), column j.
  std::vector<std::vector<uint32_t>> grid(rings.size());
  for (size_t i = 0; i < rings.size(); ++i) {
    if (std::fabs(rings[i]) > kPi / 2 - 1e-9) continue;
    for (int j = 0; j <= kHalfSegments; ++j) grid[i].push_back(m.vertex(sphere_point(rings[i], azimuth(j))));
  }
  for (size_t i = 0; i + 1 < rings.size(); ++i) {
    for (int j = 0; j < kHalfSegments; ++j) {
      const Vec middle = sphere_point((rings[i] + rings[i + 1]) / 2, azimuth(j + 0.5));
      const Vec inward = middle * -1.0;  // seen from the camera at the centre
      const bool pole_below = grid[i].empty(), pole_above = grid[i + 1].empty();
      if (pole_below || pole_above) {
        const size_t ring = pole_below ? i + 1 : i;
        const double y = pole_below ? -1 : 1;
        const double a = azimuth(j + 0.5);
        const uint32_t pole = m.vertex(
            {kPoleOffset * std::sin(a), y * std::sqrt(1 - kPoleOffset * kPoleOffset), -kPoleOffset * std::cos(a)});
        m.triangle(grid[ring][size_t(j)], grid[ring][size_t(j + 1)], pole, inward);
      } else {
        m.quad(grid[i][size_t(j)], grid[i][size_t(j + 1)], grid[i + 1][size_t(j + 1)], grid[i + 1][size_t(j)], inward);
      }
    }
  }
  return kHeader + mesh_text(std::string("hood") + char('0' + kind) + char('a' + half), m, nullptr, "");
}

}  // namespace

KITDATA_WRITER(x_meshes) {
  kitdata::write_text("xvisuals/default_.x", default_model());
  kitdata::write_text("data/bndbox.x", bounding_box_marker());
  kitdata::write_text("data/radius.x", radius_marker());
  kitdata::write_text("data/cross.x", cross_marker());
  for (int kind = 0; kind < 5; ++kind)
    for (int half = 0; half < 2; ++half)
      kitdata::write_text(std::string("data/hood") + char('0' + kind) + char('a' + half) + ".x", hood_mesh(kind, half));
}
