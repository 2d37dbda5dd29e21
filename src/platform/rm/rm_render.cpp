// Devices, viewports and the render pass: the camera's projection, lights,
// fog, shading of faces, decals, translucent faces sorted and blended last,
// all handed to the rasteriser, in working storage the device keeps from one
// picture to the next; and the screen transforms and ray picks.
// Depends on rm_local.h and platform/raster.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numeric>

#include "platform/rm/rm_local.h"

namespace {

// ---------------------------------------------------------------------------
// The camera of one render.

struct View {
  RmMatrix camera_world;  // camera to world
  RmMatrix world_to_view;
  float scale = 1;        // pixels per unit at distance 1
  float cx = 0, cy = 0;   // the viewport's centre in device pixels
  float front = 1, back = 100;
  RasterRect clip;
};

bool make_view(const RmViewport* vp, View& v) {
  if (!vp || !vp->camera || !vp->device) return false;
  if (!(vp->field > 0) || !(vp->front > 0) || !(vp->back > vp->front)) return false;
  v.camera_world = rm_frame_world(vp->camera);
  v.world_to_view = rm_matrix_inverse(v.camera_world);
  v.scale = float(vp->width) * 0.5f * vp->front / vp->field;
  v.cx = float(vp->x) + float(vp->width) * 0.5f;
  v.cy = float(vp->y) + float(vp->height) * 0.5f;
  v.front = vp->front;
  v.back = vp->back;
  v.clip = RasterRect{std::max(vp->x, 0), std::max(vp->y, 0), std::min(vp->x + vp->width, vp->device->width),
                      std::min(vp->y + vp->height, vp->device->height)};
  return true;
}

// A view-space point as a homogeneous screen point.
RasterVertex project(const View& v, RmVector p) {
  RasterVertex r;
  r.x = v.cx * p.z + p.x * v.scale;
  r.y = v.cy * p.z - p.y * v.scale;
  r.z = (p.z - v.front) * v.back / (v.back - v.front);
  r.w = p.z;
  return r;
}

// ---------------------------------------------------------------------------
// Lights and fog of one render.

struct ViewLight {
  const RmLight* light;
  RmVector position;   // view space
  RmVector direction;  // view space, unit, the way the light shines
  // A directional light seen from an eye looking along +z: the unit vector
  // halfway between the ways to the light and to the eye, the same for
  // every point.
  RmVector half;
  float cos_umbra, cos_penumbra;
};

struct Fog {
  bool on = false;
  RmFogMode mode = RmFogMode::linear;
  float start = 0, end = 1, density = 1;
  uint32_t color = 0;
};

float fog_factor(const Fog& f, float depth) {
  switch (f.mode) {
    case RmFogMode::exponential:
      return std::exp(-f.density * depth);
    case RmFogMode::exponential_squared: {
      const float d = f.density * depth;
      return std::exp(-d * d);
    }
    case RmFogMode::linear:
      break;
  }
  // A start beyond the end is the end: a sharp edge there, never inverted.
  const float start = std::min(f.start, f.end);
  if (!(f.end > start)) return depth < f.end ? 1.0f : 0.0f;
  return std::clamp((f.end - depth) / (f.end - start), 0.0f, 1.0f);
}

struct Lighting {
  const ViewLight* lights = nullptr;  // the render's lights other than ambient ones
  size_t light_count = 0;
  RmVector ambient;  // the sum of the ambient lights
  bool view_dependent = false;
};

void collect_lights(const RmFrame* f, const RmMatrix& to_view_parent, std::vector<ViewLight>& lights,
                    RmVector& ambient) {
  if (!(f->traversal & kRmFrameRenderEnable)) return;
  const RmMatrix m = rm_matrix_multiply(f->local, to_view_parent);
  for (const RmLight* l : f->lights) {
    if (l->type == RmLightType::ambient) {
      ambient = ambient + RmVector{l->red, l->green, l->blue};
      continue;
    }
    ViewLight vl;
    vl.light = l;
    vl.position = rm_matrix_point(m, {0, 0, 0});
    vl.direction = rm_normalize(rm_matrix_direction(m, {0, 0, 1}));
    vl.half = rm_normalize(vl.direction * -1.0f + RmVector{0, 0, -1});
    vl.cos_umbra = std::cos(std::clamp(l->umbra, 0.0f, 3.14159265f) * 0.5f);
    vl.cos_penumbra = std::cos(std::clamp(l->penumbra, 0.0f, 3.14159265f) * 0.5f);
    lights.push_back(vl);
  }
  for (const RmFrame* c : f->children) collect_lights(c, m, lights, ambient);
}

// Light reaching a point with normal n (view space): the diffuse and specular
// sums. `origin` is the visual's frame origin (parallel point lights).
void light_point(const Lighting& lg, RmVector p, RmVector n, RmVector origin, float power, RmVector& diffuse,
                 RmVector& specular) {
  diffuse = lg.ambient;
  specular = RmVector{};
  const RmVector to_eye = lg.view_dependent ? rm_normalize(p * -1.0f) : RmVector{0, 0, -1};
  for (size_t i = 0; i < lg.light_count; ++i) {
    const ViewLight& vl = lg.lights[i];
    const RmLight* l = vl.light;
    RmVector to_light;
    float attenuation = 1;
    float spot = 1;
    if (l->type == RmLightType::directional) {
      to_light = vl.direction * -1.0f;
    } else {
      const RmVector from = l->type == RmLightType::parallel_point ? origin : p;
      const RmVector d = vl.position - from;
      const float dist = rm_length(d);
      if (dist > l->range) continue;
      to_light = dist > 0 ? d * (1.0f / dist) : RmVector{0, 0, -1};
      const float denom = l->constant + l->linear * dist + l->quadratic * dist * dist;
      attenuation = denom > 1 ? 1.0f / denom : 1.0f;
      if (l->type == RmLightType::spot) {
        const float c = rm_dot(to_light * -1.0f, vl.direction);
        if (c >= vl.cos_umbra) spot = 1;
        else if (c <= vl.cos_penumbra) spot = 0;
        else spot = (c - vl.cos_penumbra) / (vl.cos_umbra - vl.cos_penumbra);
        if (spot <= 0) continue;
      }
    }
    const float ndl = rm_dot(n, to_light);
    if (ndl <= 0) continue;
    const float k = attenuation * spot;
    const RmVector colour{l->red * k, l->green * k, l->blue * k};
    diffuse = diffuse + colour * ndl;
    if (power > 0) {
      const RmVector half = l->type == RmLightType::directional && !lg.view_dependent
                                ? vl.half
                                : rm_normalize(to_light + to_eye);
      const float ndh = rm_dot(n, half);
      if (ndh > 0) specular = specular + colour * std::pow(ndh, power);
    }
  }
}

// ---------------------------------------------------------------------------
// What is drawn.

struct Resolved {
  bool depth = true;               // depth-buffered
  bool frame_color = false;        // faces take `color`
  RmColor color = 0xFFFFFFFFu;
  RmSortMode sort = RmSortMode::none;
};

struct DrawKey {
  const RmTexture* texture = nullptr;
  bool depth = true, gouraud = true, perspective = false, specular = false, blend = false, alpha_test = false;
  bool cull = true;
};

// A translucent triangle kept for the end of the render; its place in the
// render's list is its drawing order.
struct Translucent {
  float depth;  // never NaN
  DrawKey key;
  RasterVertex v[3];
};

// What a list is sorted by: a depth, then the place in the list, so that the
// order is total and equal depths keep the order they came in.
struct DepthOrder {
  float depth;
  uint32_t index;
  const RmFrame* frame;  // for children of a sorted frame
};

// A backdrop's draw waiting for the solid faces of the render after it
// (rm_viewport_render_with_backdrop): its state as the backdrop's render made
// it and its vertices, kept in RmRenderWork::kept_vertices.
struct KeptDraw {
  RasterState state;
  RasterTexture texture;
  bool textured;
  size_t first, count;
};

// What a render does with draws without depth: draws them (off), keeps them
// back (backdrop, while nothing else has been drawn) or has kept ones to draw
// before anything but solid faces (frame).
enum class Keeping : uint8_t { off, backdrop, frame };

// The faces of one mesh that share a draw state, in face order.
struct Bucket {
  DrawKey key;
  std::vector<RasterVertex> v;
};

}  // namespace

// Each vector only grows: a render clears what it uses (keeping the capacity)
// and a mesh or a batch never gives storage back, so once the largest scene
// has been drawn the same scene draws again without allocating.
struct RmRenderWork {
  RmRenderWork() = default;
  RmRenderWork(const RmRenderWork&) = delete;
  RmRenderWork& operator=(const RmRenderWork&) = delete;
  ~RmRenderWork() { raster_work_destroy(raster); }

  RasterWork* raster = raster_work_create();  // the rasteriser's own per-draw storage
  std::vector<ViewLight> lights;
  // The mesh being drawn, by its distinct positions, normals and lit
  // corners (RmMeshSharing).
  std::vector<RmVector> positions;    // in view space
  std::vector<RasterVertex> screen;   // the positions on the screen, with their fog
  std::vector<uint8_t> beyond;        // the view bounds each position lies beyond (beyond_bounds)
  std::vector<RmVector> normals;      // in view space (lit Gouraud meshes)
  std::vector<RmVector> diffuse;      // the light reaching each lit corner (lit Gouraud meshes)
  std::vector<RmVector> specular;
  std::vector<Bucket> buckets;        // the mesh being drawn, by draw state; a prefix is in use
  std::vector<uint32_t> sequence;     // 0, 1, 2, ...: the vertex indices of a batch
  std::vector<uint32_t> edges;        // 0 1 1 2 2 0, 3 4 4 5 5 3, ...: the edges of a wireframe batch
  std::vector<Translucent> translucent;
  std::vector<DepthOrder> translucent_order;
  Keeping keeping = Keeping::off;
  std::vector<KeptDraw> kept;
  std::vector<RasterVertex> kept_vertices;
  // Children of the sorted frames being drawn, the deepest frame's last; a
  // frame takes its entries off again when its children are drawn.
  std::vector<DepthOrder> children;
};

RmDevice::RmDevice() : RmObject(RmKind::device), work(std::make_unique<RmRenderWork>()) {}
RmDevice::~RmDevice() = default;

namespace {

struct Pass {
  RmDevice* device;
  RmRenderWork* work;
  View view;
  Fog fog;
  Lighting lighting;
  uint32_t quality_cap;
  bool blended, sorted;
  RasterFilter filter;
};

// The first n entries of a vector that only ever grows, so that a smaller
// request after a larger one neither shrinks nor rewrites it.
template <class T>
T* first_entries(std::vector<T>& v, size_t n) {
  if (v.size() < n) v.resize(n);
  return v.data();
}

RasterTarget target_of(RmDevice* d) {
  RasterTarget t;
  t.color = d->color;
  t.color_pitch = d->pitch;
  t.depth = d->depth.data();
  t.depth_pitch = d->width;
  t.width = d->width;
  t.height = d->height;
  return t;
}

RasterTexture raster_texture(const RmTexture* t) {
  RasterTexture r;
  r.texels = t->texels.data();
  r.width_log2 = t->width_log2;
  r.height_log2 = t->height_log2;
  return r;
}

RasterState state_of(const Pass& pass, const DrawKey& k, const RasterTexture* tex) {
  RasterState s;
  s.clip = pass.view.clip;
  s.depth = !k.depth ? RasterDepthMode::none : (k.blend ? RasterDepthMode::test : RasterDepthMode::test_write);
  s.gouraud = k.gouraud;
  s.texture = tex;
  s.filter = pass.filter;
  s.perspective = k.perspective;
  s.alpha_test = k.alpha_test;
  s.alpha_reference = pass.filter == RasterFilter::linear && !k.blend ? 128 : 1;
  s.blend = k.blend;
  s.specular = k.specular;
  s.fog = pass.fog.on;
  s.fog_color = pass.fog.color & 0xFFFFFF;
  s.dither = pass.device->dither;
  s.cull = k.cull ? RasterCull::counter_clockwise : RasterCull::none;
  return s;
}

const uint32_t* sequential_indices(RmRenderWork& work, size_t n) {
  std::vector<uint32_t>& seq = work.sequence;
  if (seq.size() < n) {
    seq.resize(n);
    std::iota(seq.begin(), seq.end(), 0u);
  }
  return seq.data();
}

// The three edges of each of the first n / 3 faces of a batch.
const uint32_t* face_edge_indices(Pass& pass, size_t n) {
  std::vector<uint32_t>& e = pass.work->edges;
  const size_t faces = n / 3;
  if (e.size() < 6 * faces) {
    e.resize(6 * faces);
    for (uint32_t f = 0; f < faces; ++f) {
      const uint32_t a = 3 * f;
      const uint32_t edge[6] = {a, a + 1, a + 1, a + 2, a + 2, a};
      std::copy(edge, edge + 6, e.begin() + 6 * long(f));
    }
  }
  return e.data();
}

// The kept draws of a backdrop, in the order they came. Behind: at the depth
// that shows only on untouched pixels, tested but not written; otherwise as
// they were made. Their vertices lie between the front and back planes, so
// the new depth changes no clipping.
void draw_kept(RmDevice* device, RmRenderWork& work, bool behind) {
  const RasterTarget t = target_of(device);
  for (KeptDraw& d : work.kept) {
    RasterVertex* v = work.kept_vertices.data() + d.first;
    RasterState s = d.state;
    if (d.textured) s.texture = &d.texture;
    if (behind) {
      s.depth = RasterDepthMode::test;
      for (size_t i = 0; i < d.count; ++i) v[i].z = kRasterDepthUntouched * v[i].w;
    }
    raster_draw_triangles(t, s, v, int(d.count), sequential_indices(work, d.count), int(d.count / 3), work.raster);
  }
  work.kept.clear();
  work.kept_vertices.clear();
}

// Whether a draw of a backdrop may wait: triangles without depth whose
// corners all lie between the front and back planes (NaN is not).
bool keepable(const DrawKey& k, const RasterVertex* v, size_t n, bool lines) {
  if (lines || k.depth) return false;
  for (size_t i = 0; i < n; ++i)
    if (!(v[i].z >= 0 && v[i].z <= v[i].w)) return false;
  return true;
}

// Triangles of three vertices each, in order; or, for wireframes, their edges.
void draw_batch(Pass& pass, const DrawKey& k, const RasterVertex* v, size_t n, bool lines) {
  if (n == 0) return;
  RasterTexture tex;
  const RasterTexture* tp = nullptr;
  if (k.texture) {
    tex = raster_texture(k.texture);
    tp = &tex;
  }
  const RasterState s = state_of(pass, k, tp);
  const RasterTarget t = target_of(pass.device);
  RmRenderWork& work = *pass.work;
  if (work.keeping == Keeping::backdrop) {
    if (keepable(k, v, n, lines)) {
      work.kept.push_back(KeptDraw{s, tex, tp != nullptr, work.kept_vertices.size(), n});
      work.kept_vertices.insert(work.kept_vertices.end(), v, v + n);
      return;
    }
    // Something that is not kept: what was kept goes first, as it came,
    // and the rest of the backdrop draws in order.
    draw_kept(pass.device, work, false);
    work.keeping = Keeping::off;
  } else if (work.keeping == Keeping::frame && (lines || !k.depth || k.blend)) {
    draw_kept(pass.device, work, true);
    work.keeping = Keeping::off;
  }
  if (lines) {
    // Lines are drawn at once: the triangles kept so far go first.
    raster_batch_end(pass.work->raster);
    raster_draw_lines(t, s, v, int(n), face_edge_indices(pass, n), int(n / 3 * 3));
    raster_batch_begin(pass.work->raster);
    return;
  }
  raster_draw_triangles(t, s, v, int(n), sequential_indices(*pass.work, n), int(n / 3), pass.work->raster);
}

uint32_t limit_quality(uint32_t mesh, uint32_t cap) {
  const uint32_t shade = std::min(mesh & kRmShadeMask, cap & kRmShadeMask);
  const uint32_t light = (mesh & kRmLightMask) && (cap & kRmLightMask) ? kRmLightOn : kRmLightOff;
  const uint32_t fill = std::min(mesh & kRmFillMask, cap & kRmFillMask);
  return shade | light | fill;
}

void set_color(RasterVertex& v, RmVector diffuse_colour, float alpha, RmVector highlight) {
  v.r = diffuse_colour.x, v.g = diffuse_colour.y, v.b = diffuse_colour.z, v.a = alpha;
  v.sr = highlight.x, v.sg = highlight.y, v.sb = highlight.z;
}

RmVector rgb_of(RmColor c) {
  return {float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float(c & 0xFF) / 255.0f};
}
float alpha_of(RmColor c) { return float(c >> 24) / 255.0f; }

// The bits of a float, so that values are told apart exactly as the
// arithmetic sees them (0 from -0, one NaN from another).
uint32_t bits_of(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

bool same_bits(RmVector a, RmVector b) {
  return bits_of(a.x) == bits_of(b.x) && bits_of(a.y) == bits_of(b.y) && bits_of(a.z) == bits_of(b.z);
}

bool bits_before(RmVector a, RmVector b) {
  if (bits_of(a.x) != bits_of(b.x)) return bits_of(a.x) < bits_of(b.x);
  if (bits_of(a.y) != bits_of(b.y)) return bits_of(a.y) < bits_of(b.y);
  return bits_of(a.z) < bits_of(b.z);
}

// Numbers the runs of equal entries in `order` (sorted so that equal entries
// are together, each run by index) in the order the entries first appear:
// `number[i]` becomes the number of entry i (entries not in `order` keep
// kRmNoIndex) and `first[d]` the first entry numbered d. Numbers by first
// appearance keep the render's reads in about the order of the faces.
template <class Same>
void number_runs(const std::vector<uint32_t>& order, Same same, std::vector<uint32_t>& number,
                 std::vector<uint32_t>& first) {
  for (size_t i = 0; i < order.size(); ++i)
    number[order[i]] = i > 0 && same(order[i - 1], order[i]) ? number[order[i - 1]] : order[i];
  // Each entry names the first of its run, which comes before it.
  first.clear();
  for (size_t i = 0; i < number.size(); ++i) {
    if (number[i] == kRmNoIndex) continue;
    if (number[i] == i) {
      number[i] = uint32_t(first.size());
      first.push_back(uint32_t(i));
    } else {
      number[i] = number[number[i]];
    }
  }
}

// The distinct values of `values` (by their bits) into `distinct`, and the
// number of each value into `number`.
void number_distinct(const std::vector<RmVector>& values, std::vector<uint32_t>& order, std::vector<uint32_t>& first,
                     std::vector<uint32_t>& number, std::vector<RmVector>& distinct) {
  order.resize(values.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&values](uint32_t a, uint32_t b) {
    if (bits_before(values[a], values[b])) return true;
    if (bits_before(values[b], values[a])) return false;
    return a < b;
  });
  number.assign(values.size(), kRmNoIndex);
  number_runs(order, [&values](uint32_t a, uint32_t b) { return same_bits(values[a], values[b]); }, number, first);
  distinct.resize(first.size());
  for (size_t d = 0; d < first.size(); ++d) distinct[d] = values[first[d]];
}

// Brings the mesh's sharing up to its revision.
const RmMeshSharing& mesh_sharing(RmMesh* mesh) {
  RmMeshSharing& sh = mesh->sharing;
  // The sizes too: whatever changed, the render never reads past the mesh.
  if (sh.revision == mesh->revision && sh.vertex_point.size() == mesh->positions.size() &&
      sh.normal_distinct.size() == mesh->normals.size() && sh.corner_point.size() == 3 * mesh->faces.size())
    return sh;
  number_distinct(mesh->positions, sh.order, sh.first, sh.vertex_point, sh.points);
  number_distinct(mesh->normals, sh.order, sh.first, sh.normal_distinct, sh.normals);
  const size_t corners = 3 * mesh->faces.size();
  sh.corner_point.resize(corners);
  sh.corner_light.assign(corners, kRmNoIndex);
  // Corners with a normal, by position, normal and material: each run of
  // equal ones is one lit corner.
  sh.order.clear();
  for (size_t f = 0; f < mesh->faces.size(); ++f) {
    const RmFaceRecord& face = mesh->faces[f];
    for (int k = 0; k < 3; ++k) {
      const size_t c = 3 * f + size_t(k);
      sh.corner_point[c] = sh.vertex_point[face.vertex[k]];
      if (face.normal[k] != kRmNoIndex) sh.order.push_back(uint32_t(c));
    }
  }
  auto normal_of = [&](uint32_t c) { return sh.normal_distinct[mesh->faces[c / 3].normal[c % 3]]; };
  auto material_of = [&](uint32_t c) { return mesh->faces[c / 3].material; };
  auto same = [&](uint32_t a, uint32_t b) {
    return sh.corner_point[a] == sh.corner_point[b] && normal_of(a) == normal_of(b) && material_of(a) == material_of(b);
  };
  std::sort(sh.order.begin(), sh.order.end(), [&](uint32_t a, uint32_t b) {
    if (sh.corner_point[a] != sh.corner_point[b]) return sh.corner_point[a] < sh.corner_point[b];
    if (normal_of(a) != normal_of(b)) return normal_of(a) < normal_of(b);
    if (material_of(a) != material_of(b)) return std::less<const RmMaterial*>()(material_of(a), material_of(b));
    return a < b;
  });
  number_runs(sh.order, same, sh.corner_light, sh.first);
  sh.light_point.resize(sh.first.size());
  sh.light_normal.resize(sh.first.size());
  sh.light_material.resize(sh.first.size());
  for (size_t d = 0; d < sh.first.size(); ++d) {
    sh.light_point[d] = sh.corner_point[sh.first[d]];
    sh.light_normal[d] = normal_of(sh.first[d]);
    sh.light_material[d] = material_of(sh.first[d]);
  }
  sh.box_usable = !mesh->positions.empty();
  sh.box_min = sh.box_max = sh.box_usable ? mesh->positions[0] : RmVector{};
  for (const RmVector& p : mesh->positions) {
    sh.box_usable = sh.box_usable && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    sh.box_min = {std::min(sh.box_min.x, p.x), std::min(sh.box_min.y, p.y), std::min(sh.box_min.z, p.z)};
    sh.box_max = {std::max(sh.box_max.x, p.x), std::max(sh.box_max.y, p.y), std::max(sh.box_max.z, p.z)};
  }
  sh.revision = mesh->revision;
  return sh;
}

// The planes that bound what a viewport shows, as view positions are tested
// against them: the front and back planes with a thousandth of their
// distance to spare, and the sides of the clip rectangle two pixels out. A
// point's screen x is cx + x · scale / z, so it is left of the edge at cx + a
// when x · scale − a · z < 0, and so on for each side.
struct ViewBounds {
  float front, back, scale, left, right, top, bottom;
};

ViewBounds view_bounds(const View& v) {
  return {v.front * 0.999f,
          v.back * 1.001f,
          v.scale,
          float(v.clip.x0) - 2 - v.cx,
          float(v.clip.x1) + 2 - v.cx,
          float(v.clip.y0) - 2 - v.cy,
          float(v.clip.y1) + 2 - v.cy};
}

// The bounds the view position p lies beyond (bit 0 front, 1 back, 2 left,
// 3 right, 4 top, 5 bottom), each by more than e view units and more than
// the rounding of the terms of its own test. A face whose corners all lie
// beyond one bound cannot reach a pixel: the rasteriser clips to the same
// planes and rectangle, and the face and its clipped parts lie wholly on
// the far side.
inline uint32_t beyond_bounds(const ViewBounds& b, RmVector p, float e) {
  uint32_t code = 0;
  if (p.z < b.front - e) code |= 1;
  if (p.z > b.back + e) code |= 2;
  const float xs = p.x * b.scale, ys = -p.y * b.scale;
  // The slack is only worked out for a point on the far side of an edge.
  auto slack = [&](float edge, float side) {
    return e * (b.scale + std::fabs(edge)) + 1e-5f * (std::fabs(side) + std::fabs(edge * p.z));
  };
  const float left = xs - b.left * p.z, right = xs - b.right * p.z;
  const float top = ys - b.top * p.z, bottom = ys - b.bottom * p.z;
  if (left < 0 && left < -slack(b.left, xs)) code |= 4;
  if (right > 0 && right > slack(b.right, xs)) code |= 8;
  if (top < 0 && top < -slack(b.top, ys)) code |= 16;
  if (bottom > 0 && bottom > slack(b.bottom, ys)) code |= 32;
  return code;
}

// Whether the box around a mesh lies wholly beyond one of the view's bounds,
// by more than the rounding of the vertices' view positions: no face of the
// mesh could then reach a pixel, and the mesh is passed over.
bool outside_view(const ViewBounds& bounds, const RmMatrix& to_view, const RmMeshSharing& sh) {
  if (!sh.box_usable) return false;
  // A bound on the terms that make a vertex's view position: its rounding
  // is far below a hundred-thousandth of it.
  const float extent = std::max({std::fabs(sh.box_min.x), std::fabs(sh.box_min.y), std::fabs(sh.box_min.z),
                                 std::fabs(sh.box_max.x), std::fabs(sh.box_max.y), std::fabs(sh.box_max.z)});
  float terms = 0;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) terms += std::fabs(to_view.m[r][c]) * extent;
  for (int c = 0; c < 3; ++c) terms += std::fabs(to_view.m[3][c]);
  const float e = 1e-5f * terms;
  uint32_t all = 63;
  for (int i = 0; i < 8 && all; ++i)
    all &= beyond_bounds(bounds, rm_matrix_point(to_view, {(i & 1) ? sh.box_max.x : sh.box_min.x,
                                                           (i & 2) ? sh.box_max.y : sh.box_min.y,
                                                           (i & 4) ? sh.box_max.z : sh.box_min.z}),
                         e);
  return all != 0;
}

void draw_mesh(Pass& pass, RmMesh* mesh, const RmMatrix& to_view, const Resolved& r) {
  if (mesh->faces.empty()) return;
  const uint32_t quality = limit_quality(mesh->quality, pass.quality_cap);
  const uint32_t fill = quality & kRmFillMask;
  if (fill == kRmFillPoints) return;  // points are not drawn
  const bool lit = (quality & kRmLightMask) != 0;
  const bool gouraud = (quality & kRmShadeMask) != 0;
  const bool lines = fill == kRmFillWireframe;

  RmRenderWork& work = *pass.work;
  const RmMeshSharing& sh = mesh_sharing(mesh);
  const ViewBounds bounds = view_bounds(pass.view);
  if (outside_view(bounds, to_view, sh)) return;
  // Each distinct position is transformed and projected once, with its fog.
  const size_t point_count = sh.points.size();
  RmVector* const vp = first_entries(work.positions, point_count);
  RasterVertex* const screen = first_entries(work.screen, point_count);
  uint8_t* const beyond = first_entries(work.beyond, point_count);
  for (size_t i = 0; i < point_count; ++i) {
    vp[i] = rm_matrix_point(to_view, sh.points[i]);
    screen[i] = project(pass.view, vp[i]);
    screen[i].fog = pass.fog.on ? fog_factor(pass.fog, vp[i].z) : 1.0f;
    beyond[i] = uint8_t(beyond_bounds(bounds, vp[i], 0));
  }
  // Normals turn with the inverse transpose of the transform.
  const RmMatrix inv = rm_matrix_inverse(to_view);
  auto normal_to_view = [&](RmVector n) {
    return rm_normalize({rm_dot(n, {inv.m[0][0], inv.m[0][1], inv.m[0][2]}),
                         rm_dot(n, {inv.m[1][0], inv.m[1][1], inv.m[1][2]}),
                         rm_dot(n, {inv.m[2][0], inv.m[2][1], inv.m[2][2]})});
  };
  const RmVector origin = rm_matrix_point(to_view, {0, 0, 0});
  // Each distinct normal turned once, and each distinct lit corner lit once,
  // for all the face corners that share them.
  const size_t light_count = sh.light_point.size();
  RmVector* const corner_diffuse = lit && gouraud ? first_entries(work.diffuse, light_count) : nullptr;
  RmVector* const corner_specular = lit && gouraud ? first_entries(work.specular, light_count) : nullptr;
  if (lit && gouraud) {
    RmVector* const view_normals = first_entries(work.normals, sh.normals.size());
    for (size_t i = 0; i < sh.normals.size(); ++i) view_normals[i] = normal_to_view(sh.normals[i]);
    for (size_t i = 0; i < light_count; ++i) {
      const RmMaterial* m = sh.light_material[i];
      light_point(pass.lighting, vp[sh.light_point[i]], view_normals[sh.light_normal[i]], origin, m ? m->power : 0,
                  corner_diffuse[i], corner_specular[i]);
    }
  }

  // The faces are drawn in batches by draw state, each batch in face order,
  // the batches in the order of their first faces.
  size_t buckets_used = 0;
  // Neighbouring faces mostly share a texture: it is made ready once for them.
  const RmTexture* prepared = nullptr;
  bool prepared_ok = false;
  // And mostly a colour: its channels are worked out once for them.
  RmColor channels_of = 0;
  RmVector channels = rgb_of(0);
  float channels_alpha = alpha_of(0);

  for (size_t fi = 0; fi < mesh->faces.size(); ++fi) {
    const RmFaceRecord& f = mesh->faces[fi];
    const uint32_t* const corner = &sh.corner_point[3 * fi];
    const RmVector a = vp[corner[0]], b = vp[corner[1]], c = vp[corner[2]];
    // Faces turned away from the camera are not drawn; the rasteriser
    // culls filled ones by their winding, wireframes are culled here.
    if (lines && rm_dot(rm_cross(b - a, c - a), a) >= 0) continue;
    // A face wholly beyond one bound of the view is not handed to the
    // rasteriser; it still opens its batch, so that the batches keep the
    // order of their first faces.
    const bool unseen = (beyond[corner[0]] & beyond[corner[1]] & beyond[corner[2]]) != 0;
    if (f.texture != prepared || !prepared) {
      prepared = f.texture;
      prepared_ok = f.texture && rm_texture_prepare(f.texture);
    }
    const RmTexture* tex = prepared_ok ? f.texture : nullptr;
    const RmMaterial* mat = f.material;
    const float power = mat ? mat->power : 0;
    const RmColor face_color = r.frame_color ? r.color : f.color;
    RasterVertex out[3];
    float alpha_max = 0, alpha_min = 1;
    bool any_highlight = false;
    // Flat faces are shaded once, with the face normal at their centre.
    RmVector flat_diffuse, flat_highlight;
    // The face normal lights flat faces and the corners without a normal of
    // their own.
    const bool needs_face_normal =
        lit && (!gouraud || f.normal[0] == kRmNoIndex || f.normal[1] == kRmNoIndex || f.normal[2] == kRmNoIndex);
    const RmVector face_n = needs_face_normal ? rm_normalize(rm_cross(b - a, c - a)) : RmVector{};
    if (lit && !gouraud) light_point(pass.lighting, (a + b + c) * (1.0f / 3), face_n, origin, power, flat_diffuse, flat_highlight);
    for (int k = 0; k < 3; ++k) {
      const uint32_t vi = f.vertex[k];
      RmColor vc = face_color;
      if (!r.frame_color && mesh->has_vertex_colors && mesh->vertex_colored[vi]) vc = mesh->vertex_colors[vi];
      if (vc != channels_of) {
        channels_of = vc;
        channels = rgb_of(vc);
        channels_alpha = alpha_of(vc);
      }
      const RmVector base = channels;
      const float alpha = channels_alpha;
      RmVector colour = base, highlight{};
      if (lit) {
        RmVector diffuse, specular;
        if (gouraud) {
          const uint32_t lc = sh.corner_light[3 * fi + size_t(k)];
          if (lc != kRmNoIndex) {
            diffuse = corner_diffuse[lc];
            specular = corner_specular[lc];
          } else {
            light_point(pass.lighting, vp[corner[k]], face_n, origin, power, diffuse, specular);
          }
        } else {
          diffuse = flat_diffuse;
          specular = flat_highlight;
        }
        colour = {base.x * diffuse.x, base.y * diffuse.y, base.z * diffuse.z};
        if (mat) {
          colour = colour + RmVector{mat->emissive[0], mat->emissive[1], mat->emissive[2]};
          highlight = {mat->specular[0] * specular.x, mat->specular[1] * specular.y, mat->specular[2] * specular.z};
          any_highlight = any_highlight || highlight.x > 0 || highlight.y > 0 || highlight.z > 0;
        }
      }
      alpha_max = std::max(alpha_max, alpha);
      alpha_min = std::min(alpha_min, alpha);
      if (unseen) continue;  // only its batch is needed
      RasterVertex& o = out[k];
      o = screen[corner[k]];
      set_color(o, colour, alpha, highlight);
      o.u = mesh->tu[vi];
      o.v = mesh->tv[vi];
    }
    if (alpha_max <= 0) continue;  // wholly transparent
    DrawKey key;
    key.texture = tex;
    key.depth = r.depth;
    key.gouraud = gouraud;
    key.perspective = mesh->perspective;
    key.specular = any_highlight;
    key.alpha_test = tex && tex->has_transparent_texels;
    const bool translucent = alpha_min < 1 || (tex && tex->has_translucent_texels);
    if (translucent && pass.blended) {
      key.blend = true;
      key.alpha_test = true;
      if (pass.sorted && !lines) {
        Translucent t;
        t.depth = std::max({a.z, b.z, c.z});
        // A depth that is not a number comes from a first corner without a
        // finite position, which the rasteriser drops: nothing to draw, and
        // it would leave the sort without an order. Sorted faces are drawn
        // one by one, so an unseen one is simply left out.
        if (std::isnan(t.depth) || unseen) continue;
        t.key = key;
        std::copy(out, out + 3, t.v);
        work.translucent.push_back(t);
        continue;
      }
    }
    size_t bucket = 0;
    while (bucket < buckets_used) {
      const DrawKey& bk = work.buckets[bucket].key;
      if (bk.texture == key.texture && bk.blend == key.blend && bk.specular == key.specular &&
          bk.alpha_test == key.alpha_test)
        break;
      ++bucket;
    }
    if (bucket == buckets_used) {
      if (buckets_used == work.buckets.size()) work.buckets.emplace_back();
      work.buckets[bucket].key = key;
      work.buckets[bucket].v.clear();
      ++buckets_used;
    }
    std::vector<RasterVertex>& bv = work.buckets[bucket].v;
    if (!unseen) bv.insert(bv.end(), out, out + 3);
  }
  for (size_t i = 0; i < buckets_used; ++i) {
    const Bucket& bk = work.buckets[i];
    draw_batch(pass, bk.key, bk.v.data(), bk.v.size(), lines);
  }
}

void draw_decal(Pass& pass, RmTexture* t, const RmMatrix& to_view, const Resolved& r) {
  if (!rm_texture_prepare(t)) return;
  const RmVector o = rm_matrix_point(to_view, {0, 0, 0});
  const View& v = pass.view;
  if (!(o.z >= v.front && o.z <= v.back)) return;
  const float sx = v.cx + o.x * v.scale / o.z, sy = v.cy - o.y * v.scale / o.z;
  const float iw = float(t->image.width), ih = float(t->image.height);
  float pw, ph;
  if (t->decal_scale) {
    pw = t->decal_width * v.scale / o.z;
    ph = t->decal_height * v.scale / o.z;
  } else {
    pw = iw;
    ph = ih;
  }
  if (!(pw > 0) || !(ph > 0) || !std::isfinite(pw) || !std::isfinite(ph)) return;
  const float left = sx - float(t->decal_origin_x) * pw / iw, top = sy - float(t->decal_origin_y) * ph / ih;
  const float depth = (o.z - v.front) * v.back / (v.back - v.front) / o.z;
  const float fog = pass.fog.on ? fog_factor(pass.fog, o.z) : 1.0f;
  RasterVertex q[4];
  const float xs[4] = {left, left + pw, left + pw, left}, ys[4] = {top, top, top + ph, top + ph};
  const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i) {
    q[i].x = xs[i];
    q[i].y = ys[i];
    q[i].z = depth;
    q[i].w = 1;
    q[i].fog = fog;
    q[i].u = us[i];
    q[i].v = vs[i];
  }
  DrawKey key;
  key.texture = t;
  key.depth = r.depth;
  key.gouraud = false;
  key.cull = false;
  key.alpha_test = t->has_transparent_texels;
  const RasterVertex tri[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
  if (t->has_translucent_texels && pass.blended) {
    key.blend = true;
    key.alpha_test = true;
    if (pass.sorted) {
      for (int k = 0; k < 2; ++k) {
        Translucent tr;
        tr.depth = o.z;  // between the front and back planes
        tr.key = key;
        std::copy(tri + 3 * k, tri + 3 * k + 3, tr.v);
        pass.work->translucent.push_back(tr);
      }
      return;
    }
  }
  draw_batch(pass, key, tri, 6, false);
}

void draw_frame(Pass& pass, const RmFrame* f, const RmMatrix& parent_to_view, Resolved r) {
  if (!(f->traversal & kRmFrameRenderEnable)) return;
  const RmMatrix to_view = rm_matrix_multiply(f->local, parent_to_view);
  if (f->zbuffer == RmZbufferMode::enable) r.depth = true;
  if (f->zbuffer == RmZbufferMode::disable) r.depth = false;
  if (f->material_mode == RmMaterialMode::from_frame) {
    r.frame_color = true;
    r.color = f->color;
  } else if (f->material_mode == RmMaterialMode::from_mesh) {
    r.frame_color = false;
  }
  if (f->sort != RmSortMode::from_parent) r.sort = f->sort;
  for (const RmVisual& v : f->visuals) {
    if (v.mesh) draw_mesh(pass, v.mesh, to_view, r);
    if (v.decal) draw_decal(pass, v.decal, to_view, r);
  }
  if (f->children.empty()) return;
  if (r.sort == RmSortMode::none || f->children.size() == 1) {
    for (const RmFrame* c : f->children) draw_frame(pass, c, to_view, r);
    return;
  }
  // The children by the depth of their origins, on top of the entries of the
  // sorted frames above this one. Drawing a child may add entries above
  // these (and move the storage), so they are read by position.
  std::vector<DepthOrder>& children = pass.work->children;
  const size_t first = children.size();
  for (const RmFrame* c : f->children)
    children.push_back({rm_matrix_point(rm_matrix_multiply(c->local, to_view), {0, 0, 0}).z,
                        uint32_t(children.size() - first), c});
  const size_t end = children.size();
  const bool back_to_front = r.sort == RmSortMode::back_to_front;
  // A child whose depth is not a number goes last: its whole subtree is then
  // without finite depths and draws nothing, but it must not leave the sort
  // without an order.
  std::sort(children.begin() + long(first), children.end(), [back_to_front](const DepthOrder& a, const DepthOrder& b) {
    const bool a_nan = std::isnan(a.depth), b_nan = std::isnan(b.depth);
    if (a_nan || b_nan) return a_nan == b_nan ? a.index < b.index : b_nan;
    if (a.depth != b.depth) return back_to_front ? a.depth > b.depth : a.depth < b.depth;
    return a.index < b.index;
  });
  for (size_t i = first; i < end; ++i) draw_frame(pass, children[i].frame, to_view, r);
  children.resize(first);
}

// ---------------------------------------------------------------------------
// Picking.

bool ray_triangle(RmVector o, RmVector d, RmVector a, RmVector b, RmVector c, float& t) {
  const RmVector e1 = b - a, e2 = c - a;
  const RmVector p = rm_cross(d, e2);
  const float det = rm_dot(e1, p);
  if (std::fabs(det) < 1e-12f) return false;
  const float inv = 1.0f / det;
  const RmVector s = o - a;
  const float u = rm_dot(s, p) * inv;
  if (u < 0 || u > 1) return false;
  const RmVector q = rm_cross(s, e1);
  const float v = rm_dot(d, q) * inv;
  if (v < 0 || u + v > 1) return false;
  t = rm_dot(e2, q) * inv;
  return t >= 0;
}

void pick_frame(RmFrame* f, const RmMatrix& to_world, RmVector o, RmVector d, std::vector<RmFrame*>& path,
                std::vector<RmPick>& out) {
  if (!(f->traversal & kRmFramePickEnable)) return;
  path.push_back(f);
  for (const RmVisual& v : f->visuals) {
    if (!v.mesh) continue;
    const RmMesh* m = v.mesh;
    const size_t first = out.size();
    for (size_t i = 0; i < m->faces.size(); ++i) {
      const uint32_t* vi = m->faces[i].vertex;
      float t;
      if (ray_triangle(o, d, rm_matrix_point(to_world, m->positions[vi[0]]), rm_matrix_point(to_world, m->positions[vi[1]]),
                       rm_matrix_point(to_world, m->positions[vi[2]]), t)) {
        RmPick p;
        p.frames = path;
        p.mesh = v.mesh;
        p.face = int(i);
        p.distance = t;
        p.position = o + d * t;
        out.push_back(std::move(p));
      }
    }
    // A ray through an edge meets both faces beside it at one point: that
    // point is one pick, given by the first of them.
    std::stable_sort(out.begin() + long(first), out.end(),
                     [](const RmPick& a, const RmPick& b) { return a.distance < b.distance; });
    size_t keep = first;
    for (size_t i = first; i < out.size(); ++i) {
      if (keep > first && std::fabs(out[i].distance - out[keep - 1].distance) <= 1e-5f * (1 + out[i].distance)) {
        if (out[i].face < out[keep - 1].face) out[keep - 1] = std::move(out[i]);
        continue;
      }
      if (keep != i) out[keep] = std::move(out[i]);
      ++keep;
    }
    out.resize(keep);
  }
  for (RmFrame* c : f->children) pick_frame(c, rm_matrix_multiply(c->local, to_world), o, d, path, out);
  path.pop_back();
}

}  // namespace

RmViewport::~RmViewport() {
  rm_object_release(camera);
  rm_object_release(device);
}

RmDevice* rm_device_create(int width, int height) {
  if (width < 1 || height < 1 || width > kRasterMaxSide || height > kRasterMaxSide) return nullptr;
  auto* d = new RmDevice;
  d->width = width;
  d->height = height;
  d->depth.assign(size_t(width) * size_t(height), 0xFFFF);
  return d;
}
void rm_device_set_target(RmDevice* device, uint16_t* color, int pitch) {
  if (!device) return;
  const bool ok = color && pitch >= device->width;
  device->color = ok ? color : nullptr;
  device->pitch = ok ? pitch : 0;
}
int rm_device_width(const RmDevice* device) { return device ? device->width : 0; }
int rm_device_height(const RmDevice* device) { return device ? device->height : 0; }
void rm_device_set_dither(RmDevice* device, bool dither) {
  if (device) device->dither = dither;
}
bool rm_device_dither(const RmDevice* device) { return device && device->dither; }
void rm_device_set_texture_quality(RmDevice* device, RmTextureQuality quality) {
  if (device) device->texture_quality = quality;
}
RmTextureQuality rm_device_texture_quality(const RmDevice* device) {
  return device ? device->texture_quality : RmTextureQuality::nearest;
}
void rm_device_set_render_mode(RmDevice* device, uint32_t flags) {
  if (device) device->render_mode = flags;
}
uint32_t rm_device_render_mode(const RmDevice* device) { return device ? device->render_mode : 0; }
void rm_device_set_quality(RmDevice* device, uint32_t quality) {
  if (device) device->quality = quality & (kRmShadeMask | kRmLightMask | kRmFillMask);
}
uint32_t rm_device_quality(const RmDevice* device) { return device ? device->quality : 0; }
void rm_device_set_shades(RmDevice* device, int shades) {
  if (device) device->shades = shades;
}
void rm_device_update(RmDevice* device) {
  if (device) ++device->frames;
}

RmViewport* rm_viewport_create(RmDevice* device, RmFrame* camera, int x, int y, int width, int height) {
  if (!device || width <= 0 || height <= 0) return nullptr;
  auto* v = new RmViewport;
  rm_object_add_ref(device);
  v->device = device;
  rm_viewport_set_camera(v, camera);
  v->x = x, v->y = y, v->width = width, v->height = height;
  return v;
}
void rm_viewport_set_camera(RmViewport* viewport, RmFrame* camera) {
  if (!viewport) return;
  rm_object_add_ref(camera);
  rm_object_release(viewport->camera);
  viewport->camera = camera;
}
RmFrame* rm_viewport_camera(const RmViewport* viewport) { return viewport ? viewport->camera : nullptr; }
void rm_viewport_set_field(RmViewport* viewport, float field) {
  if (viewport && field > 0 && std::isfinite(field)) viewport->field = field;
}
float rm_viewport_field(const RmViewport* viewport) { return viewport ? viewport->field : 0; }
void rm_viewport_set_front(RmViewport* viewport, float front) {
  if (viewport && front > 0 && std::isfinite(front)) viewport->front = front;
}
float rm_viewport_front(const RmViewport* viewport) { return viewport ? viewport->front : 0; }
void rm_viewport_set_back(RmViewport* viewport, float back) {
  if (viewport && back > 0 && std::isfinite(back)) viewport->back = back;
}
float rm_viewport_back(const RmViewport* viewport) { return viewport ? viewport->back : 0; }
void rm_viewport_rect(const RmViewport* viewport, int* x, int* y, int* width, int* height) {
  if (x) *x = viewport ? viewport->x : 0;
  if (y) *y = viewport ? viewport->y : 0;
  if (width) *width = viewport ? viewport->width : 0;
  if (height) *height = viewport ? viewport->height : 0;
}

void rm_viewport_clear(RmViewport* vp, uint32_t flags) {
  if (!vp || !vp->device) return;
  RmDevice* d = vp->device;
  const RasterRect r{vp->x, vp->y, vp->x + vp->width, vp->y + vp->height};
  RasterTarget t = target_of(d);
  const bool colour = (flags & kRmClearTarget) && d->color;
  uint16_t pixel = 0;
  if (colour) {
    const RmColor bg = rm_frame_scene_background(rm_frame_scene(vp->camera));
    pixel = raster_pixel((bg >> 16) & 0xFF, (bg >> 8) & 0xFF, bg & 0xFF);
  } else {
    t.color = nullptr;
  }
  raster_clear(t, r, colour, pixel, (flags & kRmClearZbuffer) != 0, 0xFFFF);
  if ((flags & kRmClearZbuffer) && t.depth && d->depth.size() == size_t(d->width) * size_t(d->height)) {
    d->depth_far_rect = {std::max(r.x0, 0), std::max(r.y0, 0), std::min(r.x1, d->width), std::min(r.y1, d->height)};
  }
}

namespace {

void render(RmViewport* vp, RmFrame* frame) {
  if (!vp || !frame || !vp->device || !vp->device->color) return;
  vp->device->depth_far_rect = {};
  RmRenderWork& work = *vp->device->work;
  work.lights.clear();
  work.translucent.clear();
  work.children.clear();
  Pass pass;
  pass.device = vp->device;
  pass.work = &work;
  if (!make_view(vp, pass.view)) return;
  if (pass.view.clip.x0 >= pass.view.clip.x1 || pass.view.clip.y0 >= pass.view.clip.y1) return;
  const RmFrame* scene = rm_frame_scene(frame);
  pass.fog.on = scene->fog_enable;
  pass.fog.mode = scene->fog_mode;
  pass.fog.start = scene->fog_start;
  pass.fog.end = scene->fog_end;
  pass.fog.density = scene->fog_density;
  pass.fog.color = scene->fog_color;
  pass.quality_cap = vp->device->quality;
  pass.blended = (vp->device->render_mode & kRmRenderModeBlendedTransparency) != 0;
  pass.sorted = (vp->device->render_mode & kRmRenderModeSortedTransparency) != 0;
  pass.lighting.view_dependent = (vp->device->render_mode & kRmRenderModeViewDependentSpecular) != 0;
  pass.filter = vp->device->texture_quality == RmTextureQuality::linear ? RasterFilter::linear : RasterFilter::nearest;

  // Everything relative to the camera: the frame's parent chain first.
  const RmMatrix parent_to_view = rm_matrix_multiply(rm_frame_world(frame->parent), pass.view.world_to_view);
  collect_lights(frame, parent_to_view, work.lights, pass.lighting.ambient);
  pass.lighting.lights = work.lights.data();
  pass.lighting.light_count = work.lights.size();
  Resolved r;
  for (const RmFrame* p = frame->parent; p; p = p->parent) {
    // Modes a subtree inherits from the frames above it, nearest first.
    if (p->zbuffer == RmZbufferMode::disable) {
      r.depth = false;
      break;
    }
    if (p->zbuffer == RmZbufferMode::enable) break;
  }
  // The render's triangles are drawn together at its end, on every thread.
  raster_batch_begin(work.raster);
  draw_frame(pass, frame, parent_to_view, r);

  // A backdrop's kept draws go before the translucent faces.
  if (work.keeping == Keeping::frame) {
    draw_kept(pass.device, work, true);
    work.keeping = Keeping::off;
  }
  // Translucent faces last, the furthest first (equal depths in drawing order).
  work.translucent_order.clear();
  for (size_t i = 0; i < work.translucent.size(); ++i)
    work.translucent_order.push_back({work.translucent[i].depth, uint32_t(i), nullptr});
  std::sort(work.translucent_order.begin(), work.translucent_order.end(),
            [](const DepthOrder& a, const DepthOrder& b) {
              return a.depth != b.depth ? a.depth > b.depth : a.index < b.index;
            });
  for (const DepthOrder& o : work.translucent_order) {
    const Translucent& t = work.translucent[o.index];
    draw_batch(pass, t.key, t.v, 3, false);
  }
  raster_batch_end(work.raster);
}

}  // namespace

void rm_viewport_render(RmViewport* vp, RmFrame* frame) {
  if (vp && vp->device) vp->device->work->keeping = Keeping::off;
  render(vp, frame);
}

void rm_viewport_render_with_backdrop(RmViewport* vp, RmFrame* backdrop, RmFrame* frame) {
  if (!vp || !vp->device) return;
  RmDevice* d = vp->device;
  RmRenderWork& work = *d->work;
  // The kept draws show only where the depth buffer still holds the far
  // value, which a clear of the whole viewport just before guarantees.
  const RasterRect& far = d->depth_far_rect;
  const bool cleared = far.x0 < far.x1 && far.y0 < far.y1 && far.x0 <= std::max(vp->x, 0) && far.y0 <= std::max(vp->y, 0) &&
                       far.x1 >= std::min(vp->x + vp->width, d->width) &&
                       far.y1 >= std::min(vp->y + vp->height, d->height);
  if (!cleared || !backdrop || !frame) {
    rm_viewport_render(vp, backdrop);
    rm_viewport_render(vp, frame);
    return;
  }
  work.kept.clear();
  work.kept_vertices.clear();
  work.keeping = Keeping::backdrop;
  render(vp, backdrop);
  if (work.keeping == Keeping::backdrop) work.keeping = Keeping::frame;
  render(vp, frame);
  // A frame that drew nothing (no view) leaves them: drawn now as they came.
  if (!work.kept.empty()) draw_kept(d, work, false);
  work.keeping = Keeping::off;
}

RmVector4 rm_viewport_transform(const RmViewport* vp, RmVector world) {
  View v;
  if (!make_view(vp, v)) return {};
  const RmVector p = rm_matrix_point(v.world_to_view, world);
  const RasterVertex r = project(v, p);
  return RmVector4{r.x, r.y, r.z, r.w};
}

bool rm_viewport_inverse_transform(const RmViewport* vp, RmVector4 s, RmVector* world) {
  View v;
  if (!make_view(vp, v) || s.w == 0 || !std::isfinite(s.w)) return false;
  const float sx = s.x / s.w, sy = s.y / s.w, depth = s.z / s.w;
  const float denom = v.back - depth * (v.back - v.front);
  if (denom == 0) return false;
  const float z = v.back * v.front / denom;
  const RmVector p{(sx - v.cx) * z / v.scale, -(sy - v.cy) * z / v.scale, z};
  if (world) *world = rm_matrix_point(v.camera_world, p);
  return true;
}

std::vector<RmPick> rm_frame_ray_pick(RmFrame* frame, const RmFrame* reference, RmVector origin, RmVector direction) {
  std::vector<RmPick> out;
  if (!frame) return out;
  const RmMatrix ref = rm_frame_world(reference);
  const RmVector o = rm_matrix_point(ref, origin);
  const RmVector d = rm_normalize(rm_matrix_direction(ref, direction));
  if (rm_length(d) == 0) return out;
  std::vector<RmFrame*> path;
  pick_frame(frame, rm_frame_world(frame), o, d, path, out);
  std::stable_sort(out.begin(), out.end(), [](const RmPick& a, const RmPick& b) { return a.distance < b.distance; });
  // Back into the reference's coordinates.
  const RmMatrix to_ref = rm_matrix_inverse(ref);
  const RmVector o_ref = origin;
  for (RmPick& p : out) {
    p.position = rm_matrix_point(to_ref, p.position);
    p.distance = rm_length(p.position - o_ref);
  }
  return out;
}

std::vector<RmPick> rm_viewport_pick(const RmViewport* vp, int x, int y) {
  RmVector near_point, far_point;
  const float px = float(x) + 0.5f, py = float(y) + 0.5f;
  if (!rm_viewport_inverse_transform(vp, {px, py, 0, 1}, &near_point) ||
      !rm_viewport_inverse_transform(vp, {px, py, 1, 1}, &far_point))
    return {};
  std::vector<RmPick> picks =
      rm_frame_ray_pick(rm_frame_scene(vp->camera), nullptr, near_point, far_point - near_point);
  // Only what lies between the front and back planes.
  const float length = rm_length(far_point - near_point);
  picks.erase(std::remove_if(picks.begin(), picks.end(), [length](const RmPick& p) { return p.distance > length; }),
              picks.end());
  return picks;
}
