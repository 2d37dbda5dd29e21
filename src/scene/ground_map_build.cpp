// Building a ground map: the span, the 128 x 128 cells over x and z, the
// rule that lists a triangle in a cell, and the file image with its grid and
// cell lists, by the straightforward method (every cell against every
// triangle) and the fast one (every triangle against the cells under its
// bounding box). Standard library only: the kit-data writer compiles this
// file too, to write the kit's default map.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "scene/ground.h"

namespace {

using Wide = __int128;

inline void put_word(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline uint32_t get_word(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline int64_t abs64(int64_t v) { return v < 0 ? -v : v; }

struct Point {
  int64_t x, z;
};

int sign(Wide v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// Which side of a -> b the point c lies on (0: on the line).
int orientation(Point a, Point b, Point c) {
  return sign(Wide(b.x - a.x) * (c.z - a.z) - Wide(b.z - a.z) * (c.x - a.x));
}

// c on the line through a and b lies within the segment's box.
bool within(Point a, Point b, Point c) {
  return std::min(a.x, b.x) <= c.x && c.x <= std::max(a.x, b.x) && std::min(a.z, b.z) <= c.z &&
         c.z <= std::max(a.z, b.z);
}

// Closed segments: touching at an end or overlapping along a line counts.
bool segments_meet(Point p1, Point p2, Point q1, Point q2) {
  const int o1 = orientation(p1, p2, q1), o2 = orientation(p1, p2, q2);
  const int o3 = orientation(q1, q2, p1), o4 = orientation(q1, q2, p2);
  if (o1 != o2 && o3 != o4) return true;
  return (o1 == 0 && within(p1, p2, q1)) || (o2 == 0 && within(p1, p2, q2)) || (o3 == 0 && within(q1, q2, p1)) ||
         (o4 == 0 && within(q1, q2, p2));
}

bool zero_area(const GroundTriangle& t) {
  return Wide(int64_t(t.x2) - t.x1) * (int64_t(t.z3) - t.z1) - Wide(int64_t(t.x3) - t.x1) * (int64_t(t.z2) - t.z1) == 0;
}

// The rectangle test: -1 disjoint by the bounds, 1 sharing a point with the
// rectangle, 0 otherwise (the triangle may hold the whole cell).
int rectangle_test(const GroundTriangle& t, int64_t x1, int64_t z1, int64_t x2, int64_t z2) {
  const Point p[3] = {{t.x1, t.z1}, {t.x2, t.z2}, {t.x3, t.z3}};
  if (p[0].x < x1 && p[1].x < x1 && p[2].x < x1) return -1;
  if (p[0].x > x2 && p[1].x > x2 && p[2].x > x2) return -1;
  if (p[0].z < z1 && p[1].z < z1 && p[2].z < z1) return -1;
  if (p[0].z > z2 && p[1].z > z2 && p[2].z > z2) return -1;
  for (const Point& v : p)
    if (x1 <= v.x && v.x <= x2 && z1 <= v.z && v.z <= z2) return 1;
  const Point r[4] = {{x1, z1}, {x2, z1}, {x2, z2}, {x1, z2}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j)
      if (segments_meet(p[i], p[(i + 1) % 3], r[j], r[(j + 1) % 4])) return 1;
  return 0;
}

constexpr float kCollectBound = 1.01f;

// The 129 cell edges of a span, edge(k) for k = -64 .. 64.
void cell_edges(int32_t span, int32_t edges[kGroundGridSide + 1]) {
  for (int32_t i = 0; i <= kGroundGridSide; ++i) edges[i] = ground_cell_edge(span, i - kGroundGridSide / 2);
}

struct Layout {
  uint8_t* file;
  uint32_t capacity;
  uint32_t triangle_bytes;
  uint8_t* grid;
  uint8_t* lists;
  uint32_t list_capacity;
  uint32_t list_base;  // cell word of the first list byte: T + 65,536
};

bool layout_for(uint8_t* file, uint32_t capacity, int32_t count, Layout& l) {
  if (count < 0) return false;
  const uint64_t t = uint64_t(count) * kGroundTriangleBytes;
  const uint64_t fixed = kGroundHeaderBytes + t + kGroundGridBytes;
  if (fixed > capacity || t + kGroundGridBytes > uint64_t(INT32_MAX)) return false;
  l.file = file;
  l.capacity = capacity;
  l.triangle_bytes = uint32_t(t);
  l.grid = file + kGroundHeaderBytes + t;
  l.lists = l.grid + kGroundGridBytes;
  // Cell words are signed: no list may start past 2^31 - 1.
  const uint64_t room = capacity - fixed;
  const uint64_t word_room = uint64_t(INT32_MAX) - (t + kGroundGridBytes);
  l.list_capacity = uint32_t(std::min(room, word_room));
  l.list_base = uint32_t(t + kGroundGridBytes);
  return true;
}

const GroundTriangle* triangles_of(const Layout& l) {
  return reinterpret_cast<const GroundTriangle*>(l.file + kGroundHeaderBytes);
}

// Every cell in row order, every triangle in file order.
bool build_reference(const Layout& l, int32_t count, int32_t span) {
  const GroundTriangle* tris = triangles_of(l);
  int32_t edges[kGroundGridSide + 1];
  cell_edges(span, edges);
  uint32_t pos = 0;
  for (int32_t r = 0; r < kGroundGridSide; ++r) {
    for (int32_t c = 0; c < kGroundGridSide; ++c) {
      uint32_t n = 0;
      for (int32_t i = 0; i < count; ++i) {
        GroundTriangle t;
        std::memcpy(&t, tris + i, sizeof t);
        if (!ground_cell_collects(t, edges[c], edges[r], edges[c + 1], edges[r + 1])) continue;
        if (uint64_t(pos) + 4 + 4 * (uint64_t(n) + 1) > l.list_capacity) return false;
        put_word(l.lists + pos + 4 + 4 * n, uint32_t(i) * kGroundTriangleBytes);
        ++n;
      }
      uint8_t* cell = l.grid + 4 * uint32_t(r * kGroundGridSide + c);
      if (n == 0) {
        put_word(cell, 0);
        continue;
      }
      put_word(l.lists + pos, n);
      put_word(cell, l.list_base + pos);
      pos += 4 + 4 * n;
    }
  }
  return true;
}

// First and last index c with edges[c + 1] >= lo and edges[c] <= hi: the
// cells the bounds test of the rectangle test does not reject.
bool cell_range(const int32_t edges[kGroundGridSide + 1], int64_t lo, int64_t hi, int32_t& first, int32_t& last) {
  const int32_t* begin = edges;
  const int32_t* end = edges + kGroundGridSide + 1;
  // The first edge >= lo closes cell (index - 1); the cell before it ends below lo.
  const int32_t* f = std::lower_bound(begin, end, lo, [](int32_t e, int64_t v) { return int64_t(e) < v; });
  first = std::max<int32_t>(0, int32_t(f - begin) - 1);
  // The last edge <= hi opens cell index.
  const int32_t* g = std::upper_bound(begin, end, hi, [](int64_t v, int32_t e) { return v < int64_t(e); });
  last = std::min<int32_t>(kGroundGridSide - 1, int32_t(g - begin) - 1);
  if (f == end) return false;
  return first <= last && last >= 0;
}

struct Bounds {
  int32_t c1, c2, r1, r2;
};

bool triangle_cells(const GroundTriangle& t, const int32_t edges[kGroundGridSide + 1], Bounds& b) {
  const int64_t minx = std::min({t.x1, t.x2, t.x3}), maxx = std::max({t.x1, t.x2, t.x3});
  const int64_t minz = std::min({t.z1, t.z2, t.z3}), maxz = std::max({t.z1, t.z2, t.z3});
  return cell_range(edges, minx, maxx, b.c1, b.c2) && cell_range(edges, minz, maxz, b.r1, b.r2);
}

// Two passes over the triangles: count each cell's list, lay the lists out
// in row order, then fill them in triangle order. Only the cells under a
// triangle's bounding box can list it, since every other cell is rejected by
// the bounds part of the rectangle test.
bool build_fast(const Layout& l, int32_t count, int32_t span) {
  const GroundTriangle* tris = triangles_of(l);
  int32_t edges[kGroundGridSide + 1];
  cell_edges(span, edges);
  std::memset(l.grid, 0, kGroundGridBytes);
  auto each_listing = [&](auto&& visit) {
    for (int32_t i = 0; i < count; ++i) {
      GroundTriangle t;
      std::memcpy(&t, tris + i, sizeof t);
      if (zero_area(t)) continue;
      Bounds b;
      if (!triangle_cells(t, edges, b)) continue;
      for (int32_t r = b.r1; r <= b.r2; ++r)
        for (int32_t c = b.c1; c <= b.c2; ++c)
          if (ground_cell_collects(t, edges[c], edges[r], edges[c + 1], edges[r + 1]))
            visit(uint32_t(r * kGroundGridSide + c), uint32_t(i));
    }
  };
  each_listing([&](uint32_t cell, uint32_t) {
    uint8_t* w = l.grid + 4 * cell;
    put_word(w, get_word(w) + 1);
  });
  uint64_t pos = 0;
  for (uint32_t cell = 0; cell < uint32_t(kGroundGridCells); ++cell) {
    uint8_t* w = l.grid + 4 * cell;
    const uint32_t n = get_word(w);
    if (n == 0) continue;
    if (pos + 4 + 4 * uint64_t(n) > l.list_capacity) return false;
    put_word(l.lists + pos, 0);  // the running count while filling
    put_word(w, l.list_base + uint32_t(pos));
    pos += 4 + 4 * uint64_t(n);
  }
  each_listing([&](uint32_t cell, uint32_t i) {
    uint8_t* list = l.lists + (get_word(l.grid + 4 * cell) - l.list_base);
    const uint32_t n = get_word(list);
    put_word(list + 4 + 4 * n, i * kGroundTriangleBytes);
    put_word(list, n + 1);
  });
  return true;
}

uint32_t lists_size(const Layout& l) {
  uint32_t end = 0;
  for (uint32_t cell = 0; cell < uint32_t(kGroundGridCells); ++cell) {
    const uint32_t w = get_word(l.grid + 4 * cell);
    if (w == 0) continue;
    const uint32_t at = w - l.list_base;
    end = std::max(end, at + 4 + 4 * get_word(l.lists + at));
  }
  return end;
}

}  // namespace

uint32_t ground_checksum_bytes(const uint8_t* data, uint32_t size) {
  if (size < 4) return size;
  uint32_t sum = 0;
  for (uint32_t i = 0; i + 4 <= size; i += 4) sum += get_word(data + i);
  return sum;
}

int32_t ground_map_span(const GroundTriangle* triangles, int32_t count) {
  int64_t largest = 0;
  for (int32_t i = 0; i < count; ++i) {
    GroundTriangle t;
    std::memcpy(&t, triangles + i, sizeof t);
    for (int32_t v : {t.x1, t.z1, t.x2, t.z2, t.x3, t.z3}) largest = std::max(largest, abs64(v));
  }
  return int32_t(std::min<int64_t>(2 * largest, INT32_MAX));
}

int32_t ground_cell_edge(int32_t span, int32_t k) { return int32_t((int64_t(k) * span) >> 7); }

bool ground_triangle_contains(const GroundTriangle& t, int32_t px, int32_t pz, float bound) {
  const float x1 = float(t.x1), z1 = float(t.z1);
  const float ax = float(t.x2) - x1, az = float(t.z2) - z1;
  const float bx = float(t.x3) - x1, bz = float(t.z3) - z1;
  const float det = ax * bz - bx * az;
  if (det == 0) return false;
  const float dx = float(px) - x1, dz = float(pz) - z1;
  const float tt = (dz * ax - dx * az) / det;
  if (!(tt >= 0 && tt <= 1)) return false;
  const float u = ax != 0 ? (dx - tt * bx) / ax : (dz - tt * bz) / az;
  if (!(u >= 0 && u <= 1)) return false;
  return u + tt <= bound;
}

bool ground_cell_collects(const GroundTriangle& t, int32_t x1, int32_t z1, int32_t x2, int32_t z2) {
  if (zero_area(t)) return false;
  const int r = rectangle_test(t, x1, z1, x2, z2);
  if (r != 0) return r > 0;
  // The cell's centre, then the corners of the cell grown by a third of its
  // size on every side (dx and dz are not positive).
  const int64_t dx = (int64_t(x1) - x2) / 3, dz = (int64_t(z1) - z2) / 3;
  const int64_t points[5][2] = {{(int64_t(x1) + x2) / 2, (int64_t(z1) + z2) / 2},
                                {x1 + dx, z1 + dz},
                                {x2 - dx, z1 + dz},
                                {x2 - dx, z2 - dz},
                                {x1 + dx, z2 - dz}};
  for (const auto& p : points)
    if (ground_triangle_contains(t, int32_t(std::clamp<int64_t>(p[0], INT32_MIN, INT32_MAX)),
                                 int32_t(std::clamp<int64_t>(p[1], INT32_MIN, INT32_MAX)), kCollectBound))
      return true;
  return false;
}

uint32_t ground_map_build(uint8_t* file, uint32_t capacity, int32_t count, uint32_t checksum,
                          uint32_t triangle_address, GroundMapMethod method) {
  Layout l;
  if (!file || !layout_for(file, capacity, count, l)) return 0;
  const int32_t span = ground_map_span(triangles_of(l), count);
  GroundMapHeader h{};
  std::memcpy(h.tag, "d3m.", 4);
  h.triangles = triangle_address;
  h.grid = triangle_address + l.triangle_bytes;
  h.span = span;
  h.checksum = checksum;
  std::memcpy(file, &h, sizeof h);
  const bool ok = method == GroundMapMethod::fast ? build_fast(l, count, span) : build_reference(l, count, span);
  if (!ok) return 0;
  return kGroundHeaderBytes + l.triangle_bytes + kGroundGridBytes + lists_size(l);
}
