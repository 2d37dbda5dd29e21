// Fuzzes the .x reader on arbitrary bytes: no crash, a reason for every
// refusal, and every index of an accepted file inside what it indexes.
// fuzz-libs: glimmer_platform_xfile
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "platform/xfile/x_file.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// Walks the hierarchy from a root at depth 1 and gathers the ids of all frames it meets. The depth
// is checked before descending, so nesting beyond kXMaxDepth aborts instead of recursing further.
void check_frame(const XFile& file, const XFrame& frame, uint32_t depth, std::set<uint32_t>& ids) {
  check(depth <= kXMaxDepth);
  ids.insert(frame.id);
  for (uint32_t m : frame.meshes) check(m < file.meshes.size());
  for (const XFrame& child : frame.frames) check_frame(file, child, depth + 1, ids);
}

void check_mesh(const XFile& file, const XMesh& m) {
  const size_t vertices = m.positions.size();
  // Face f owns the corners from face_starts[f] up to, not including, face_starts[f + 1], so there
  // is one start more than faces. A triangle and a quad give {0, 3, 7} with seven corners; a mesh
  // without faces still holds {0}.
  check(!m.face_starts.empty() && m.face_starts.front() == 0);
  for (size_t f = 1; f < m.face_starts.size(); ++f) check(m.face_starts[f - 1] <= m.face_starts[f]);
  check(m.face_starts.back() == m.face_vertices.size());
  for (uint32_t v : m.face_vertices) check(v < vertices);
  check(m.face_normals.empty() || m.face_normals.size() == m.face_vertices.size());
  for (uint32_t n : m.face_normals) check(n < m.normals.size());
  for (const XTriangle& t : m.triangles) {
    // With starts {0, 3, 7}, faces 0 and 1 pass and 2 fails.
    check(t.face + 1 < m.face_starts.size());
    for (int k = 0; k < 3; ++k) {
      check(t.vertex[k] < vertices);
      // A corner may lack a normal only when the whole mesh has no face normals.
      check(t.normal[k] == kXNone ? m.face_normals.empty() : t.normal[k] < m.normals.size());
    }
  }
  check(m.texture_coords.empty() || m.texture_coords.size() == vertices);
  check(m.vertex_colors.empty() || m.vertex_colors.size() == vertices);
  for (uint32_t i : m.materials) check(i < file.materials.size());
  check(m.face_materials.empty() || m.face_materials.size() + 1 == m.face_starts.size());
  // Two steps of indexing: a face picks from the mesh's own list, whose entries, checked above,
  // pick from the file's materials.
  for (uint32_t i : m.face_materials) check(i < m.materials.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  XFile file;
  std::string reason;
  if (!x_file_read(data, size, file, reason)) {
    check(!reason.empty());
    return 0;
  }
  for (const XObject& o : file.objects) {
    switch (o.kind) {
      case XObjectKind::frame: check(o.index < file.frames.size()); break;
      case XObjectKind::mesh: check(o.index < file.meshes.size()); break;
      case XObjectKind::animation_set: check(o.index < file.animation_sets.size()); break;
    }
  }
  // Every frame an animation moves stands in the hierarchy.
  std::set<uint32_t> ids;
  // The ids of all roots must be collected before the animations are checked against them. An
  // animation with kXNone names no frame and passes.
  for (const XFrame& f : file.frames) check_frame(file, f, 1, ids);
  for (const XMesh& m : file.meshes) check_mesh(file, m);
  for (const XAnimationSet& s : file.animation_sets)
    for (const XAnimation& a : s.animations) check(a.frame_id == kXNone || ids.count(a.frame_id) == 1);
  return 0;
}
