// Loading DirectX .x models: the reader's frames, meshes, materials and
// animation sets turned into the library's frames, mesh builders, materials,
// textures and animations. Depends on rm_local.h and platform/xfile.
#include <algorithm>
#include <cmath>
#include <map>

#include "platform/rm/rm_local.h"
#include "platform/xfile/x_file.h"

namespace {

// Turns a parsed .x file into library objects, either as separate objects handed to a callback
// (rm_load) or merged into one existing mesh (rm_mesh_load). Both read the file through read_x and
// then build with a Loader that lives for that one load. The Loader shares textures and materials
// between faces and remembers frames by id, which is how make_animation_set connects animations to
// frames. Frames therefore have to be built before animation sets, and must stay referenced until
// the sets are done, since the id map holds no references.
struct Loader {
  const RmContext* rm;
  std::string folder;  // of the .x file, for textures named relative to it
  RmTextureCallback texture_callback;
  void* texture_argument;
  const XFile* file;
  std::map<std::string, RmTexture*> textures;  // counted; null when not found
  std::vector<RmMaterial*> materials;          // counted, by XFile::materials index
  std::map<uint32_t, RmFrame*> frames_by_id;   // not counted

  // Drops just the cache's own references. Faces took theirs in add_mesh, so what they use
  // outlives the loader.
  ~Loader() {
    for (auto& [name, t] : textures) rm_object_release(t);
    for (RmMaterial* m : materials) rm_object_release(m);
  }

  RmTexture* texture(const std::string& name) {
    if (name.empty()) return nullptr;
    auto it = textures.find(name);
    // A stored null counts as a hit, so a texture that was not found is not looked for again for
    // each face that names it.
    if (it != textures.end()) return it->second;
    RmTexture* t = nullptr;
    if (texture_callback) {
      t = texture_callback(name, texture_argument);
      // The destructor releases everything in the map, so a texture from the callback needs a
      // reference of the loader's own. One from rm_texture_load is stored without another. With a
      // callback set, its null answer is final and no file is tried.
      rm_object_add_ref(t);
    } else {
      t = rm_texture_load(rm, name);
      // The folder ends in a slash, so "models/" and "wood.bmp" give "models/wood.bmp".
      if (!t && !folder.empty()) t = rm_texture_load(rm, folder + name);
    }
    textures[name] = t;
    return t;
  }

  RmMaterial* material(uint32_t index) {
    if (index >= file->materials.size()) return nullptr;
    // Sized on first use to match the file's list, so one index serves both. A null entry means
    // not built yet.
    if (materials.empty()) materials.assign(file->materials.size(), nullptr);
    if (!materials[index]) {
      const XMaterial& x = file->materials[index];
      RmMaterial* m = rm_material_create(x.power);
      rm_material_set_specular(m, x.specular.r, x.specular.g, x.specular.b);
      rm_material_set_emissive(m, x.emissive.r, x.emissive.g, x.emissive.b);
      materials[index] = m;
    }
    return materials[index];
  }

  // Appends an .x mesh to `mesh`, its positions and normals through `m`.
  void add_mesh(RmMesh* mesh, const XMesh& x, const RmMatrix& m) {
    // Positions, normals and faces are about to grow. Without a new revision the render would go
    // on using sharing data that describes the old mesh.
    rm_mesh_changed(mesh);
    // The mesh may already hold vertices and normals, and the file's indices start at 0. With 8
    // vertices present, the file's vertex 2 becomes 10.
    const uint32_t base_v = uint32_t(mesh->positions.size());
    const uint32_t base_n = uint32_t(mesh->normals.size());
    for (size_t i = 0; i < x.positions.size(); ++i) {
      const XVec3& p = x.positions[i];
      const RmVector q = rm_matrix_point(m, {p.x, p.y, p.z});
      mesh->positions.push_back(q);
      // A short or missing list is filled up with 0, which keeps tu and tv as long as positions.
      const bool has_uv = i < x.texture_coords.size();
      mesh->tu.push_back(has_uv ? x.texture_coords[i].u : 0);
      mesh->tv.push_back(has_uv ? x.texture_coords[i].v : 0);
    }
    if (!x.vertex_colors.empty() || mesh->has_vertex_colors) {
      if (!mesh->has_vertex_colors) {
        mesh->has_vertex_colors = true;
        // The first colours to arrive give the earlier vertices white entries marked as
        // uncoloured, so the arrays stay parallel to positions. With 4 vertices present and 3
        // added, 4 entries are filled in here and 3 are appended below.
        mesh->vertex_colors.assign(base_v, 0xFFFFFFFFu);
        mesh->vertex_colored.assign(base_v, 0);
      }
      for (size_t i = 0; i < x.positions.size(); ++i) {
        const bool has = i < x.vertex_colors.size();
        const XColor c = has ? x.vertex_colors[i] : XColor{};
        mesh->vertex_colors.push_back(rm_color_rgba(c.r, c.g, c.b, c.a));
        mesh->vertex_colored.push_back(has ? 1 : 0);
      }
    }
    // Normals go through the transposed inverse, which keeps them perpendicular to the surface
    // under uneven scaling. Stretching x by 2 turns (1, 1, 0) into (0.5, 1, 0) before it is
    // normalized, still at right angles to the edge (1, -1, 0), now (2, -1, 0). The translation
    // row is left out.
    const RmMatrix inv = rm_matrix_inverse(m);
    for (const XVec3& n : x.normals) {
      const RmVector t{n.x * inv.m[0][0] + n.y * inv.m[0][1] + n.z * inv.m[0][2],
                       n.x * inv.m[1][0] + n.y * inv.m[1][1] + n.z * inv.m[1][2],
                       n.x * inv.m[2][0] + n.y * inv.m[2][1] + n.z * inv.m[2][2]};
      mesh->normals.push_back(rm_normalize(t));
    }
    for (const XTriangle& t : x.triangles) {
      RmFaceRecord r;
      bool ok = true;
      for (int k = 0; k < 3; ++k) {
        if (t.vertex[k] >= x.positions.size()) ok = false;
        r.vertex[k] = base_v + t.vertex[k];
        // A bad normal index costs the corner its normal, whereas a bad vertex index drops the
        // whole triangle.
        r.normal[k] = t.normal[k] < x.normals.size() ? base_n + t.normal[k] : kRmNoIndex;
      }
      // Leaves before any reference is taken, so a dropped triangle has nothing to release.
      if (!ok) continue;
      // The material is found in steps: the triangle's face selects an entry of face_materials,
      // that selects an entry of the mesh's materials, and that is the index into the file's list.
      // For face 5, face_materials[5] = 1 and materials[1] = 7 lead to file material 7. An index
      // out of range at any step leaves the face white, without texture or material.
      if (t.face < x.face_materials.size() && x.face_materials[t.face] < x.materials.size()) {
        const uint32_t mi = x.materials[x.face_materials[t.face]];
        if (mi < file->materials.size()) {
          const XMaterial& xm = file->materials[mi];
          r.color = rm_color_rgba(xm.face_color.r, xm.face_color.g, xm.face_color.b, xm.face_color.a);
          r.texture = texture(xm.texture_name);
          // Each face record holds counted references, separate from the one in the loader's
          // cache.
          rm_object_add_ref(r.texture);
          r.material = material(mi);
          rm_object_add_ref(r.material);
        }
      }
      mesh->faces.push_back(r);
    }
  }

  RmMesh* make_mesh(uint32_t index) {
    auto* mesh = new RmMesh;
    // A bad index yields an empty mesh instead of null, so callers need no check.
    if (index < file->meshes.size()) add_mesh(mesh, file->meshes[index], RmMatrix{});
    return mesh;
  }

  RmFrame* make_frame(const XFrame& x) {
    auto* f = new RmFrame;
    RmMatrix m;
    // Sixteen values, row by row: element 13 lands in row 3, column 1.
    for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = x.matrix[i];
    rm_frame_set_transform(f, m);
    // If an id occurs twice, the frame built later replaces the earlier one in the map.
    frames_by_id[x.id] = f;
    for (uint32_t mi : x.meshes) {
      RmMesh* mesh = make_mesh(mi);
      rm_frame_add_visual(f, mesh);
      // The frame now holds the mesh, so the reference from its creation is given up. Children
      // below are handled the same way.
      rm_object_release(mesh);
    }
    for (const XFrame& c : x.frames) {
      RmFrame* child = make_frame(c);
      rm_frame_add_child(f, child);
      rm_object_release(child);
    }
    return f;
  }

  void frame_meshes(RmMesh* mesh, const XFrame& x, const RmMatrix& parent) {
    RmMatrix local;
    for (int i = 0; i < 16; ++i) local.m[i / 4][i % 4] = x.matrix[i];
    // The frame's own matrix comes first, because points are row vectors and pass from the frame
    // to its parent. With a local shift of 1 and a parent scale of 2, the origin ends at 2; the
    // other order would give 1.
    const RmMatrix m = rm_matrix_multiply(local, parent);
    for (uint32_t mi : x.meshes)
      if (mi < file->meshes.size()) add_mesh(mesh, file->meshes[mi], m);
    for (const XFrame& c : x.frames) frame_meshes(mesh, c, m);
  }
};

// The rotation of a row-vector matrix (rows of unit length) as a quaternion.
RmQuaternion quaternion_of(const float r[3][3]) {
  // rm_quaternion_matrix gives r[0][1] = 2(xy - wz) and r[1][0] = 2(xy + wz).
  RmQuaternion q;
  const float trace = r[0][0] + r[1][1] + r[2][2];
  if (trace > 0) {
    // In each branch s is four times the component found without a division. The identity has
    // trace 3, so s is 4 and q.s is 1.
    const float s = std::sqrt(trace + 1.0f) * 2;
    q.s = 0.25f * s;
    q.v = {(r[2][1] - r[1][2]) / s, (r[0][2] - r[2][0]) / s, (r[1][0] - r[0][1]) / s};
  } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
    // With a trace of 0 or less, q.s may be zero and cannot be the divisor, so the largest
    // diagonal element picks the component to solve first. A half turn about x has the diagonal 1,
    // -1, -1, giving s = 4, v.x = 1 and q.s = 0.
    const float s = std::sqrt(1.0f + r[0][0] - r[1][1] - r[2][2]) * 2;
    q.s = (r[2][1] - r[1][2]) / s;
    q.v = {0.25f * s, (r[0][1] + r[1][0]) / s, (r[0][2] + r[2][0]) / s};
  } else if (r[1][1] > r[2][2]) {
    const float s = std::sqrt(1.0f + r[1][1] - r[0][0] - r[2][2]) * 2;
    q.s = (r[0][2] - r[2][0]) / s;
    q.v = {(r[0][1] + r[1][0]) / s, 0.25f * s, (r[1][2] + r[2][1]) / s};
  } else {
    const float s = std::sqrt(1.0f + r[2][2] - r[0][0] - r[1][1]) * 2;
    q.s = (r[1][0] - r[0][1]) / s;
    q.v = {(r[0][2] + r[2][0]) / s, (r[1][2] + r[2][1]) / s, 0.25f * s};
  }
  return q;
}

RmAnimationSet* make_animation_set(Loader& loader, const XAnimationSet& xs) {
  auto* set = new RmAnimationSet;
  for (const XAnimation& xa : xs.animations) {
    RmAnimation* a = rm_animation_create();
    uint32_t options = kRmAnimationPosition | kRmAnimationScaleAndRotation;
    options |= xa.open ? kRmAnimationOpen : kRmAnimationClosed;
    options |= xa.spline_positions ? kRmAnimationSplinePosition : kRmAnimationLinearPosition;
    rm_animation_set_options(a, options);
    for (const XRotationKey& k : xa.rotation_keys) {
      RmQuaternion q;
      q.s = k.w;
      q.v = {k.x, k.y, k.z};
      rm_animation_add_rotate_key(a, float(k.time), q);
    }
    for (const XVectorKey& k : xa.scale_keys)
      rm_animation_add_scale_key(a, float(k.time), k.value.x, k.value.y, k.value.z);
    for (const XVectorKey& k : xa.position_keys)
      rm_animation_add_position_key(a, float(k.time), k.value.x, k.value.y, k.value.z);
    // Matrix keys become a position, a scale and a rotation key each.
    for (const XMatrixKey& k : xa.matrix_keys) {
      float rows[3][3];
      float scale[3];
      for (int r = 0; r < 3; ++r) {
        // The length of each row is the scale along that axis. Row (0, 2, 0) gives scale 2 and
        // rotation row (0, 1, 0).
        scale[r] = std::sqrt(k.matrix[r * 4] * k.matrix[r * 4] + k.matrix[r * 4 + 1] * k.matrix[r * 4 + 1] +
                             k.matrix[r * 4 + 2] * k.matrix[r * 4 + 2]);
        // A row of length zero takes the identity's row, which avoids dividing by zero.
        for (int c = 0; c < 3; ++c) rows[r][c] = scale[r] > 0 ? k.matrix[r * 4 + c] / scale[r] : (r == c ? 1.0f : 0.0f);
      }
      // Elements 12 to 14, the fourth row, are the translation.
      rm_animation_add_position_key(a, float(k.time), k.matrix[12], k.matrix[13], k.matrix[14]);
      rm_animation_add_scale_key(a, float(k.time), scale[0], scale[1], scale[2]);
      rm_animation_add_rotate_key(a, float(k.time), quaternion_of(rows));
    }
    auto it = loader.frames_by_id.find(xa.frame_id);
    // An animation whose frame id is unknown still joins the set, without a frame.
    if (it != loader.frames_by_id.end()) rm_animation_set_frame(a, it->second);
    rm_animation_set_add(set, a);
    rm_object_release(a);
  }
  return set;
}

bool read_x(const RmContext* rm, const std::string& name, XFile& file, std::string& folder) {
  const std::string path = rm_find_file(rm, name);
  if (path.empty()) return false;
  std::string reason;
  if (!x_file_read_path(path, file, reason)) return false;
  const size_t slash = path.find_last_of('/');
  // Keeps the slash: "models/car.x" gives "models/", and a bare "car.x" gives an empty folder.
  folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  return true;
}

}  // namespace

bool rm_load(const RmContext* rm, const std::string& name, RmLoadCallback load, void* load_argument,
             RmTextureCallback texture, void* texture_argument) {
  XFile file;
  // The loader points at a file that is still empty, so nothing may be built before read_x has
  // filled it.
  Loader loader{rm, "", texture, texture_argument, &file, {}, {}, {}};
  if (!read_x(rm, name, file, loader.folder)) return false;
  // Frames first, so that animation sets find every frame they move.
  std::vector<RmLoaded> objects;
  for (const XObject& o : file.objects) {
    RmLoaded l{};
    if (o.kind == XObjectKind::frame && o.index < file.frames.size()) {
      l.kind = RmLoadedKind::frame;
      l.frame = loader.make_frame(file.frames[o.index]);
    } else if (o.kind == XObjectKind::mesh && o.index < file.meshes.size()) {
      l.kind = RmLoadedKind::mesh;
      l.mesh = loader.make_mesh(o.index);
    } else if (o.kind == XObjectKind::animation_set && o.index < file.animation_sets.size()) {
      // Only a placeholder with a null set, which reserves its position. For a file listing a set
      // and then a frame, the callback still gets the set first, although the frame is built
      // first.
      l.kind = RmLoadedKind::animation_set;
    } else {
      continue;
    }
    objects.push_back(l);
  }
  size_t set_index = 0;
  for (const XObject& o : file.objects) {
    // The same test as in the first pass, so the nth set accepted here belongs to the nth
    // placeholder.
    if (o.kind != XObjectKind::animation_set || o.index >= file.animation_sets.size()) continue;
    while (set_index < objects.size() && objects[set_index].kind != RmLoadedKind::animation_set) ++set_index;
    if (set_index >= objects.size()) break;
    objects[set_index++].animation_set = make_animation_set(loader, file.animation_sets[o.index]);
  }
  for (RmLoaded& l : objects) {
    // The load's own reference is dropped right after the call, so a callback that wants to keep
    // an object must add one.
    if (load) load(l, load_argument);
    rm_object_release(l.frame);
    rm_object_release(l.mesh);
    rm_object_release(l.animation_set);
  }
  return true;
}

bool rm_mesh_load(const RmContext* rm, RmMesh* mesh, const std::string& name, RmTextureCallback texture,
                  void* texture_argument) {
  if (!mesh) return false;
  XFile file;
  Loader loader{rm, "", texture, texture_argument, &file, {}, {}, {}};
  // Reading comes before any change, so a file that fails to load leaves the mesh as it was.
  if (!read_x(rm, name, file, loader.folder)) return false;
  // Geometry is added to what the mesh already holds. Top-level meshes go in without a frame's
  // matrix, frame trees have their matrices worked into the vertices, and animation sets are
  // passed over.
  for (const XObject& o : file.objects) {
    if (o.kind == XObjectKind::mesh && o.index < file.meshes.size())
      loader.add_mesh(mesh, file.meshes[o.index], RmMatrix{});
    else if (o.kind == XObjectKind::frame && o.index < file.frames.size())
      loader.frame_meshes(mesh, file.frames[o.index], RmMatrix{});
  }
  return true;
}
