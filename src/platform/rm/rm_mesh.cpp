// Mesh builders, face objects and wraps: vertices, normals, faces with
// colours, textures and materials, generated normals, boxes, texture
// coordinates from wraps. Depends on rm_local.h.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "platform/rm/rm_local.h"

namespace {

// Builds and edits triangle meshes, whose face records index shared arrays of vertices and
// normals. A face object starts detached and collects up to three corners of its own; once
// rm_mesh_add_face binds it, its getters and setters reach through bound_record into the mesh
// instead. Face records hold references to their texture and material, which the mesh gives back
// when it dies. Changes to positions, normals, faces or materials must be announced with
// rm_mesh_changed, since the renderer reuses data derived from them while the revision stands
// still. Wraps compute texture coordinates from positions or normals and write them into the same
// arrays.
constexpr float kPi = 3.14159265358979f;

bool finite3(float x, float y, float z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

// The new reference is taken before the old one is dropped, so storing the object that the slot
// already holds cannot destroy it in between. Null works on either side.
void hold(RmTexture*& slot, RmTexture* t) {
  rm_object_add_ref(t);
  rm_object_release(slot);
  slot = t;
}
void hold(RmMaterial*& slot, RmMaterial* m) {
  rm_object_add_ref(m);
  rm_object_release(slot);
  slot = m;
}

bool valid_vertex(const RmMesh* mesh, int index) {
  return mesh && index >= 0 && size_t(index) < mesh->positions.size();
}

// The face record a bound face object stands for, or null.
RmFaceRecord* bound_record(const RmFace* face) {
  // The result points into the faces vector and goes stale when a face is added, so callers fetch
  // it afresh and do not keep it.
  if (!face || !face->mesh || face->index < 0 || size_t(face->index) >= face->mesh->faces.size()) return nullptr;
  return &face->mesh->faces[size_t(face->index)];
}

// The winding picks the side: corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1), and swapping the
// last two gives (0,0,-1).
RmVector face_plane_normal(RmVector a, RmVector b, RmVector c) { return rm_normalize(rm_cross(b - a, c - a)); }

// Keeps positions, tu and tv equally long, and the two colour arrays as well once the mesh has
// them. The new colour entry is white but unmarked, so draw_mesh still takes the face's colour
// there.
uint32_t append_vertex(RmMesh* m, RmVector p, float u, float v) {
  rm_mesh_changed(m);
  m->positions.push_back(p);
  m->tu.push_back(u);
  m->tv.push_back(v);
  if (m->has_vertex_colors) {
    m->vertex_colors.push_back(0xFFFFFFFFu);
    m->vertex_colored.push_back(0);
  }
  return uint32_t(m->positions.size() - 1);
}

// Texture coordinates of a point (or, for chrome, a normal) under a wrap.
void wrap_coordinates(const RmWrap* w, RmVector p, RmVector n, float* u, float* v) {
  // Chrome looks only at the normal, so the wrap's origin has no effect on it.
  const RmVector d = w->type == RmWrapType::chrome ? n : p - w->origin;
  const float x = rm_dot(d, w->axis_x), y = rm_dot(d, w->axis_y), z = rm_dot(d, w->axis_z);
  switch (w->type) {
    case RmWrapType::flat:
      *u = w->su * x - w->ou;
      *v = w->sv * y - w->ov;
      return;
    case RmWrapType::cylinder: {
      // The angle runs from axis_y towards axis_x. For x = -1, y = 0, atan2 gives -π/2, which the
      // next line lifts to 3π/2, so u = 0.75 · su - ou.
      float a = std::atan2(x, y);
      if (a < 0) a += 2 * kPi;
      *u = w->su * a / (2 * kPi) - w->ou;
      *v = w->sv * z - w->ov;
      return;
    }
    case RmWrapType::sphere:
    case RmWrapType::chrome: {
      float a = std::atan2(x, y);
      if (a < 0) a += 2 * kPi;
      const float r = std::sqrt(x * x + y * y + z * z);
      // Rounding can push z / r just past 1, where acos has no value, hence the clamp. The angle
      // is 0 along axis_z and π opposite it; a point at the origin, with no direction, counts as
      // 0.
      const float b = r > 0 ? std::acos(std::clamp(z / r, -1.0f, 1.0f)) : 0.0f;
      *u = w->su * a / (2 * kPi) - w->ou;
      *v = w->sv * b / kPi - w->ov;
      return;
    }
  }
}

// Appends src, transformed by m, to what dst already holds, shifting the face indices by the old
// counts: with 8 vertices in dst, source vertex 2 becomes 10.
void copy_mesh(RmMesh* dst, const RmMesh* src, const RmMatrix& m) {
  rm_mesh_changed(dst);
  const uint32_t base_v = uint32_t(dst->positions.size());
  const uint32_t base_n = uint32_t(dst->normals.size());
  // Vertices already in dst need colour entries before the loop starts, because append_vertex then
  // adds one for each new vertex and the loop overwrites that last entry.
  if (src->has_vertex_colors && !dst->has_vertex_colors) {
    dst->has_vertex_colors = true;
    dst->vertex_colors.assign(dst->positions.size(), 0xFFFFFFFFu);
    dst->vertex_colored.assign(dst->positions.size(), 0);
  }
  for (size_t i = 0; i < src->positions.size(); ++i) {
    append_vertex(dst, rm_matrix_point(m, src->positions[i]), src->tu[i], src->tv[i]);
    if (src->has_vertex_colors) {
      dst->vertex_colors.back() = src->vertex_colors[i];
      dst->vertex_colored.back() = src->vertex_colored[i];
    }
  }
  // Dotting with the rows of the inverse applies its transpose. When m doubles x, row 0 is (0.5,
  // 0, 0), so the normal direction (1, 1, 0) becomes (0.5, 1, 0) before it is normalised.
  const RmMatrix normal_matrix = rm_matrix_inverse(m);
  for (const RmVector& n : src->normals) {
    // Normals follow the inverse transpose so that they stay square to faces.
    const RmVector t{rm_dot(n, {normal_matrix.m[0][0], normal_matrix.m[0][1], normal_matrix.m[0][2]}),
                     rm_dot(n, {normal_matrix.m[1][0], normal_matrix.m[1][1], normal_matrix.m[1][2]}),
                     rm_dot(n, {normal_matrix.m[2][0], normal_matrix.m[2][1], normal_matrix.m[2][2]})};
    dst->normals.push_back(rm_normalize(t));
  }
  for (const RmFaceRecord& f : src->faces) {
    RmFaceRecord r;
    for (int k = 0; k < 3; ++k) {
      r.vertex[k] = f.vertex[k] + base_v;
      // The no-normal marker is passed on unshifted; adding the base would turn it into an
      // ordinary index.
      r.normal[k] = f.normal[k] == kRmNoIndex ? kRmNoIndex : f.normal[k] + base_n;
    }
    r.color = f.color;
    // The copied record takes references of its own, which the destructor of dst releases apart
    // from those of src.
    hold(r.texture, f.texture);
    hold(r.material, f.material);
    dst->faces.push_back(r);
  }
}

void add_frame_meshes(RmMesh* dst, const RmFrame* f, const RmMatrix& to_top) {
  for (const RmVisual& v : f->visuals)
    if (v.mesh && v.mesh != dst) copy_mesh(dst, v.mesh, to_top);
  for (const RmFrame* c : f->children) add_frame_meshes(dst, c, rm_matrix_multiply(c->local, to_top));
}

}  // namespace

RmMesh::~RmMesh() {
  for (RmFaceRecord& f : faces) {
    rm_object_release(f.texture);
    rm_object_release(f.material);
  }
}

// The texture and material slots are already null on a face given to a mesh by rm_mesh_add_face,
// so the references moved there are not released twice.
RmFace::~RmFace() {
  rm_object_release(texture);
  rm_object_release(material);
  rm_object_release(mesh);
}

RmMesh* rm_mesh_create() { return new RmMesh; }

void rm_mesh_reserve_space(RmMesh* mesh, int vertices, int normals, int faces) {
  if (!mesh) return;
  // Reservations are hints; absurd ones are not followed.
  constexpr int kMaxReserve = 1 << 22;
  // Zero, negative counts and counts from 4194304 up are ignored; the arrays then simply grow as
  // vertices arrive.
  if (vertices > 0 && vertices < kMaxReserve) {
    mesh->positions.reserve(size_t(vertices));
    mesh->tu.reserve(size_t(vertices));
    mesh->tv.reserve(size_t(vertices));
  }
  if (normals > 0 && normals < kMaxReserve) mesh->normals.reserve(size_t(normals));
  if (faces > 0 && faces < kMaxReserve) mesh->faces.reserve(size_t(faces));
}

int rm_mesh_vertex_count(const RmMesh* mesh) { return mesh ? int(mesh->positions.size()) : 0; }
int rm_mesh_face_count(const RmMesh* mesh) { return mesh ? int(mesh->faces.size()) : 0; }

uint32_t rm_mesh_add_vertex(RmMesh* mesh, float x, float y, float z) {
  if (!mesh || !finite3(x, y, z)) return kRmNoIndex;
  return append_vertex(mesh, {x, y, z}, 0, 0);
}

// All indices are checked before anything is stored, so a refused call returns kRmNoIndex and
// leaves the mesh as it was. A null normal array, or kRmNoIndex for one corner, means no normal,
// and lighting then uses the face's plane there.
uint32_t rm_mesh_add_face_indexed(RmMesh* mesh, const uint32_t vertex[3], const uint32_t normal[3]) {
  if (!mesh || !vertex) return kRmNoIndex;
  RmFaceRecord r;
  for (int k = 0; k < 3; ++k) {
    if (vertex[k] >= mesh->positions.size()) return kRmNoIndex;
    const uint32_t n = normal ? normal[k] : kRmNoIndex;
    if (n != kRmNoIndex && n >= mesh->normals.size()) return kRmNoIndex;
    r.vertex[k] = vertex[k];
    r.normal[k] = n;
  }
  rm_mesh_changed(mesh);
  mesh->faces.push_back(r);
  return uint32_t(mesh->faces.size() - 1);
}

// Accepts only a detached face with exactly three corners. The corners become three new vertices,
// even where the mesh already has one at the same place, and the face object is then bound to the
// new record.
bool rm_mesh_add_face(RmMesh* mesh, RmFace* face) {
  if (!mesh || !face || face->mesh || face->count != 3) return false;
  rm_mesh_changed(mesh);
  RmFaceRecord r;
  for (int k = 0; k < 3; ++k) {
    r.vertex[k] = append_vertex(mesh, face->position[k], face->u[k], face->v[k]);
    if (face->has_normal[k]) {
      mesh->normals.push_back(face->normal[k]);
      r.normal[k] = uint32_t(mesh->normals.size() - 1);
    }
  }
  r.color = face->color;
  r.texture = face->texture;  // the references move to the mesh
  r.material = face->material;
  face->texture = nullptr;
  face->material = nullptr;
  mesh->faces.push_back(r);
  // The face holds the mesh from here on, so the mesh outlives the caller's own reference for as
  // long as the face object exists.
  rm_object_add_ref(mesh);
  face->mesh = mesh;
  face->index = int(mesh->faces.size() - 1);
  return true;
}

// Each call makes a separate face object for the same record, so an edit through one handle shows
// in the others.
RmFace* rm_mesh_face(RmMesh* mesh, int index) {
  if (!mesh || index < 0 || size_t(index) >= mesh->faces.size()) return nullptr;
  auto* f = new RmFace;
  rm_object_add_ref(mesh);
  f->mesh = mesh;
  f->index = index;
  // The corner functions check their index against count, so a bound face needs the full three
  // even though its own corner arrays stay unused.
  f->count = 3;
  return f;
}

RmVector rm_mesh_vertex(const RmMesh* mesh, int index) {
  return valid_vertex(mesh, index) ? mesh->positions[size_t(index)] : RmVector{};
}
// A bad index or a non-finite coordinate is ignored. Stored normals stay as they are, so a caller
// that changes the shape has to generate them again.
void rm_mesh_set_vertex(RmMesh* mesh, int index, float x, float y, float z) {
  if (!valid_vertex(mesh, index) || !finite3(x, y, z)) return;
  mesh->positions[size_t(index)] = {x, y, z};
  rm_mesh_changed(mesh);
}
RmVector rm_mesh_normal(const RmMesh* mesh, int index) {
  if (!mesh || index < 0 || size_t(index) >= mesh->normals.size()) return {};
  return mesh->normals[size_t(index)];
}
void rm_mesh_set_texture_coordinates(RmMesh* mesh, int index, float u, float v) {
  if (!valid_vertex(mesh, index) || !std::isfinite(u) || !std::isfinite(v)) return;
  mesh->tu[size_t(index)] = u;
  mesh->tv[size_t(index)] = v;
}
void rm_mesh_texture_coordinates(const RmMesh* mesh, int index, float* u, float* v) {
  const bool ok = valid_vertex(mesh, index);
  if (u) *u = ok ? mesh->tu[size_t(index)] : 0;
  if (v) *v = ok ? mesh->tv[size_t(index)] : 0;
}
// The first colour given to a mesh creates entries for all its vertices, white and unmarked. With
// 4 vertices and index 2 the marks become 0, 0, 1, 0, and draw_mesh takes the vertex colour only
// where the mark is 1.
void rm_mesh_set_vertex_color(RmMesh* mesh, int index, RmColor color) {
  if (!valid_vertex(mesh, index)) return;
  if (!mesh->has_vertex_colors) {
    mesh->has_vertex_colors = true;
    mesh->vertex_colors.assign(mesh->positions.size(), 0xFFFFFFFFu);
    mesh->vertex_colored.assign(mesh->positions.size(), 0);
  }
  mesh->vertex_colors[size_t(index)] = color;
  mesh->vertex_colored[size_t(index)] = 1;
}
bool rm_mesh_face_vertices(const RmMesh* mesh, int face, uint32_t vertex[3]) {
  if (!mesh || face < 0 || size_t(face) >= mesh->faces.size() || !vertex) return false;
  std::memcpy(vertex, mesh->faces[size_t(face)].vertex, sizeof(uint32_t) * 3);
  return true;
}

// Recolours the faces present now; faces added later keep their own colour, and marked vertex
// colours still win over the face colour when drawing.
void rm_mesh_set_color(RmMesh* mesh, RmColor color) {
  if (!mesh) return;
  for (RmFaceRecord& f : mesh->faces) f.color = color;
}
void rm_mesh_set_color_rgb(RmMesh* mesh, float red, float green, float blue) {
  rm_mesh_set_color(mesh, rm_color_rgb(red, green, blue));
}
// Each face record takes its own reference, so a mesh of 12 faces holds the texture 12 times.
void rm_mesh_set_texture(RmMesh* mesh, RmTexture* texture) {
  if (!mesh) return;
  for (RmFaceRecord& f : mesh->faces) hold(f.texture, texture);
}
void rm_mesh_set_material(RmMesh* mesh, RmMaterial* material) {
  if (!mesh) return;
  for (RmFaceRecord& f : mesh->faces) hold(f.material, material);
  // The renderer groups lit corners by material and keeps the groups until the revision changes.
  // Textures play no part in that grouping, so setting them needs no such call.
  rm_mesh_changed(mesh);
}
void rm_mesh_set_quality(RmMesh* mesh, uint32_t quality) {
  if (mesh) mesh->quality = quality & (kRmShadeMask | kRmLightMask | kRmFillMask);
}
uint32_t rm_mesh_quality(const RmMesh* mesh) { return mesh ? mesh->quality : 0; }
void rm_mesh_set_perspective(RmMesh* mesh, bool perspective) {
  if (mesh) mesh->perspective = perspective;
}

// Replaces all normals with one per face corner, so 12 faces end up with 36. It first finds each
// face's plane normal, then lists the faces around each vertex group, and last sums the planes
// around each corner.
void rm_mesh_generate_normals(RmMesh* mesh, float crease_angle, uint32_t flags) {
  if (!mesh) return;
  rm_mesh_changed(mesh);
  const size_t nf = mesh->faces.size();
  std::vector<RmVector> face_normal(nf);
  for (size_t f = 0; f < nf; ++f) {
    const uint32_t* v = mesh->faces[f].vertex;
    face_normal[f] = face_plane_normal(mesh->positions[v[0]], mesh->positions[v[1]], mesh->positions[v[2]]);
  }
  // The group of a vertex: itself, or with precompacting the first vertex at
  // the same position.
  std::vector<uint32_t> group(mesh->positions.size());
  if (flags & kRmNormalsPrecompact) {
    // Positions are compared by their bits, so only exactly equal ones merge; there is no
    // tolerance.
    struct Key {
      uint32_t x, y, z;
      bool operator==(const Key& o) const { return x == o.x && y == o.y && z == o.z; }
    };
    struct KeyHash {
      size_t operator()(const Key& k) const { return (size_t(k.x) * 73856093u) ^ (size_t(k.y) * 19349663u) ^ (size_t(k.z) * 83492791u); }
    };
    std::unordered_map<Key, uint32_t, KeyHash> first;
    for (size_t i = 0; i < mesh->positions.size(); ++i) {
      RmVector p = mesh->positions[i];
      // +0 and -0 are the same place.
      p.x += 0.0f, p.y += 0.0f, p.z += 0.0f;
      Key k;
      std::memcpy(&k.x, &p.x, 4);
      std::memcpy(&k.y, &p.y, 4);
      std::memcpy(&k.z, &p.z, 4);
      // emplace leaves an entry that is already there alone, so with vertices 0 and 5 at one
      // place, group[5] becomes 0.
      group[i] = first.emplace(k, uint32_t(i)).first->second;
    }
  } else {
    for (size_t i = 0; i < group.size(); ++i) group[i] = uint32_t(i);
  }
  // Faces around each group.
  std::vector<uint32_t> start(group.size() + 1, 0), around;
  // Counts go one slot up so that the running sum turns them into start offsets. Faces 0 1 2 and 0
  // 2 3 count 2, 1, 2, 1 and give start = 0, 2, 3, 5, 6: the faces around vertex 2 are around[3]
  // and around[4].
  for (const RmFaceRecord& f : mesh->faces)
    for (uint32_t v : f.vertex) ++start[group[v] + 1];
  for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  around.resize(start.back());
  // A moving copy of the offsets; start itself has to stay intact for the summing below.
  std::vector<uint32_t> fill(start.begin(), start.end() - 1);
  for (size_t f = 0; f < nf; ++f)
    for (uint32_t v : mesh->faces[f].vertex) around[fill[group[v]]++] = uint32_t(f);

  const bool crease = (flags & kRmNormalsUseCreaseAngle) != 0;
  // A crease angle of 60 degrees gives 0.5, so faces meeting at 90 degrees (cosine 0) stay apart
  // and keep a sharp edge.
  const float min_cos = std::cos(std::clamp(crease_angle, 0.0f, kPi));
  mesh->normals.clear();
  std::vector<RmVector> summed;
  for (size_t f = 0; f < nf; ++f) {
    for (int k = 0; k < 3; ++k) {
      const uint32_t g = group[mesh->faces[f].vertex[k]];
      // Each plane counts once, however many faces lie in it: the two
      // triangles of a square weigh as much as one.
      RmVector sum{};
      summed.clear();
      for (uint32_t i = start[g]; i < start[g + 1]; ++i) {
        const uint32_t other = around[i];
        const RmVector on = face_normal[other];
        // The corner's own face is exempt, since a face without area has a zero normal and would
        // fail the test against itself. The small margin lets in neighbours at exactly the crease
        // angle.
        if (crease && other != f && rm_dot(on, face_normal[f]) < min_cos - 1e-6f) continue;
        bool seen = false;
        for (const RmVector& s : summed) seen = seen || rm_dot(s, on) > 1 - 1e-6f;
        if (seen) continue;
        summed.push_back(on);
        sum = sum + on;
      }
      RmVector n = rm_normalize(sum);
      // Opposite planes such as (0,0,1) and (0,0,-1) cancel out, and the corner then falls back to
      // the plane of its own face.
      if (rm_length(n) == 0) n = face_normal[f];
      mesh->normals.push_back(n);
      mesh->faces[f].normal[k] = uint32_t(mesh->normals.size() - 1);
    }
  }
}

void rm_mesh_scale(RmMesh* mesh, float sx, float sy, float sz) {
  if (!mesh || !finite3(sx, sy, sz)) return;
  rm_mesh_changed(mesh);
  for (RmVector& p : mesh->positions) p = {p.x * sx, p.y * sy, p.z * sz};
  // Dividing by the factors keeps normals square to the stretched faces: with sx = 2, (0.707,
  // 0.707, 0) becomes (0.447, 0.894, 0). A zero factor would divide by zero, so the normals are
  // then left alone.
  if (sx != 0 && sy != 0 && sz != 0)
    for (RmVector& n : mesh->normals) n = rm_normalize({n.x / sx, n.y / sy, n.z / sz});
}

// For a null or empty mesh it returns false and still writes a default-built box. Otherwise the
// box grows from the first vertex, so the default values do not leak into it.
bool rm_mesh_box(const RmMesh* mesh, RmBox* box) {
  RmBox b;
  const bool any = mesh && !mesh->positions.empty();
  if (any) {
    b.min = b.max = mesh->positions[0];
    for (const RmVector& p : mesh->positions) {
      b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z)};
      b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z)};
    }
  }
  if (box) *box = b;
  return any;
}

void rm_mesh_add_frame(RmMesh* mesh, const RmFrame* frame) {
  if (!mesh || !frame) return;
  add_frame_meshes(mesh, frame, RmMatrix{});
}

RmFace* rm_face_create() { return new RmFace; }

// Refuses a fourth corner, a non-finite position and a face already bound to a mesh, without
// changing the face.
bool rm_face_add_vertex(RmFace* face, float x, float y, float z) {
  if (!face || face->mesh || face->count >= 3 || !finite3(x, y, z)) return false;
  face->position[face->count] = {x, y, z};
  face->has_normal[face->count] = false;
  ++face->count;
  return true;
}

// Once bound, the corner is read from the mesh, so it follows later calls of rm_mesh_set_vertex;
// the face's own copy no longer counts.
RmVector rm_face_vertex(const RmFace* face, int index) {
  if (!face || index < 0 || index >= face->count) return {};
  if (const RmFaceRecord* r = bound_record(face)) return face->mesh->positions[r->vertex[index]];
  return face->position[index];
}

// On a bound face this writes to the mesh's vertex, so other faces that use the same vertex change
// with it.
void rm_face_set_texture_coordinates(RmFace* face, int index, float u, float v) {
  if (!face || index < 0 || index >= face->count || !std::isfinite(u) || !std::isfinite(v)) return;
  if (const RmFaceRecord* r = bound_record(face)) {
    face->mesh->tu[r->vertex[index]] = u;
    face->mesh->tv[r->vertex[index]] = v;
    return;
  }
  face->u[index] = u;
  face->v[index] = v;
}

void rm_face_texture_coordinates(const RmFace* face, int index, float* u, float* v) {
  float a = 0, b = 0;
  if (face && index >= 0 && index < face->count) {
    if (const RmFaceRecord* r = bound_record(face)) {
      a = face->mesh->tu[r->vertex[index]];
      b = face->mesh->tv[r->vertex[index]];
    } else {
      a = face->u[index];
      b = face->v[index];
    }
  }
  if (u) *u = a;
  if (v) *v = b;
}

void rm_face_set_color(RmFace* face, RmColor color) {
  if (!face) return;
  if (RmFaceRecord* r = bound_record(face)) r->color = color;
  else face->color = color;
}
void rm_face_set_color_rgb(RmFace* face, float red, float green, float blue) {
  rm_face_set_color(face, rm_color_rgb(red, green, blue));
}
RmColor rm_face_color(const RmFace* face) {
  if (!face) return 0;
  if (const RmFaceRecord* r = bound_record(face)) return r->color;
  return face->color;
}
RmTexture* rm_face_texture(const RmFace* face) {
  if (!face) return nullptr;
  if (const RmFaceRecord* r = bound_record(face)) return r->texture;
  return face->texture;
}
// Worked out from the corners as they are now, not from stored corner normals.
RmVector rm_face_normal(const RmFace* face) {
  if (!face || face->count < 3) return {};
  return face_plane_normal(rm_face_vertex(face, 0), rm_face_vertex(face, 1), rm_face_vertex(face, 2));
}

RmWrap* rm_wrap_create(RmWrapType type, const RmFrame* reference, float ox, float oy, float oz, float dx, float dy,
                       float dz, float ux, float uy, float uz, float ou, float ov, float su, float sv) {
  const float all[] = {ox, oy, oz, dx, dy, dz, ux, uy, uz, ou, ov, su, sv};
  for (float f : all)
    if (!std::isfinite(f)) return nullptr;
  const RmMatrix ref = rm_frame_world(reference);
  const RmVector z = rm_normalize(rm_matrix_direction(ref, {dx, dy, dz}));
  const RmVector up = rm_matrix_direction(ref, {ux, uy, uz});
  // y is the up vector made square to the direction; x = up × direction, the
  // x axis a frame with this direction and up has.
  const RmVector y = rm_normalize(up - z * rm_dot(up, z));
  // An up vector of (0,1,1) with direction (0,0,1) leaves y = (0,1,0). One parallel to the
  // direction leaves nothing, and no wrap is made, just as for a zero direction.
  if (rm_length(z) == 0 || rm_length(y) == 0) return nullptr;
  auto* w = new RmWrap;
  w->type = type;
  w->origin = rm_matrix_point(ref, {ox, oy, oz});
  w->axis_z = z;
  w->axis_y = y;
  w->axis_x = rm_cross(y, z);
  w->ou = ou, w->ov = ov, w->su = su, w->sv = sv;
  return w;
}

// A corner's own normal is preferred and the plane normal fills in where there is none; it matters
// only to chrome.
void rm_wrap_apply_to_face(const RmWrap* wrap, RmFace* face) {
  if (!wrap || !face || face->count < 1) return;
  const RmVector n = rm_face_normal(face);
  for (int k = 0; k < face->count; ++k) {
    float u, v;
    RmVector nk = n;
    if (const RmFaceRecord* r = bound_record(face)) {
      if (r->normal[k] != kRmNoIndex) nk = face->mesh->normals[r->normal[k]];
    } else if (face->has_normal[k]) {
      nk = face->normal[k];
    }
    wrap_coordinates(wrap, rm_face_vertex(face, k), nk, &u, &v);
    rm_face_set_texture_coordinates(face, k, u, v);
  }
}

void rm_wrap_apply_to_mesh(const RmWrap* wrap, RmMesh* mesh) {
  if (!wrap || !mesh) return;
  // Chrome needs a normal per vertex: the average of the face corners' normals.
  std::vector<RmVector> vn;
  // Other wrap types ignore the normal, so vn stays empty for them and a zero vector is passed
  // instead.
  if (wrap->type == RmWrapType::chrome) {
    vn.assign(mesh->positions.size(), RmVector{});
    for (const RmFaceRecord& f : mesh->faces) {
      const RmVector fnorm = face_plane_normal(mesh->positions[f.vertex[0]], mesh->positions[f.vertex[1]],
                                               mesh->positions[f.vertex[2]]);
      for (int k = 0; k < 3; ++k)
        vn[f.vertex[k]] = vn[f.vertex[k]] + (f.normal[k] != kRmNoIndex ? mesh->normals[f.normal[k]] : fnorm);
    }
    for (RmVector& n : vn) n = rm_normalize(n);
  }
  for (size_t i = 0; i < mesh->positions.size(); ++i)
    wrap_coordinates(wrap, mesh->positions[i], vn.empty() ? RmVector{} : vn[i], &mesh->tu[i], &mesh->tv[i]);
}
