// Frames: the hierarchy, transforms relative to any frame, traversal, depth
// buffer, sort and material modes, scene settings, visuals and lights.
// Depends on rm_local.h.
#include <algorithm>
#include <cmath>

#include "platform/rm/rm_local.h"

namespace {

// The walk begins at the frame itself, so a frame counts as its own ancestor.
bool is_ancestor(const RmFrame* maybe_ancestor, const RmFrame* frame) {
  for (const RmFrame* f = frame; f; f = f->parent)
    if (f == maybe_ancestor) return true;
  return false;
}

// Only unlinks. The reference the parent held is left for the caller to hand on or release.
void detach(RmFrame* child) {
  RmFrame* p = child->parent;
  if (!p) return;
  auto it = std::find(p->children.begin(), p->children.end(), child);
  if (it != p->children.end()) p->children.erase(it);
  child->parent = nullptr;
}

// Copies the upper 3 by 3 part; the translation row and last column stay as they are.
void set_rotation_rows(RmMatrix& m, const RmMatrix& rows) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m.m[r][c] = rows.m[r][c];
}

void widen(RmBox& box, bool& any, RmVector p) {
  // The first point sets both corners, so the box needs no starting value and is meaningful only
  // once any is true.
  if (!any) {
    box.min = box.max = p;
    any = true;
    return;
  }
  box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
  box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
}

void hierarchy_box(const RmFrame* f, const RmMatrix& to_frame, RmBox& box, bool& any) {
  // The frame's local transform applies first, then the path gathered so far, so m takes this
  // frame's points straight to the starting frame. Children receive m in turn.
  const RmMatrix m = rm_matrix_multiply(f->local, to_frame);
  for (const RmVisual& v : f->visuals)
    if (v.mesh)
      for (const RmVector& p : v.mesh->positions) widen(box, any, rm_matrix_point(m, p));
  for (const RmFrame* c : f->children) hierarchy_box(c, m, box, any);
}

}  // namespace

RmFrame::~RmFrame() {
  for (RmFrame* c : children) {
    // A child held elsewhere outlives this frame, so its parent pointer must be cleared before the
    // release.
    c->parent = nullptr;
    rm_object_release(c);
  }
  for (RmVisual& v : visuals) {
    rm_object_release(v.mesh);
    rm_object_release(v.decal);
  }
  for (RmLight* l : lights) rm_object_release(l);
}

RmMatrix rm_frame_world(const RmFrame* frame) {
  RmMatrix m;
  // Climbs to the root, multiplying each parent on the right, so a point passes through its own
  // frame first. Nothing is cached, so the result follows changes to any ancestor. A null frame
  // skips the loop, which is how a null reference comes to mean world coordinates.
  for (const RmFrame* f = frame; f; f = f->parent) m = rm_matrix_multiply(m, f->local);
  return m;
}

RmFrame* rm_frame_create(RmFrame* parent) {
  auto* f = new RmFrame;
  if (parent) rm_frame_add_child(parent, f);
  return f;
}

void rm_frame_add_child(RmFrame* frame, RmFrame* child) {
  // Refuses a frame as a child of itself or of its own descendant. Such a loop would keep
  // rm_frame_world climbing and hierarchy_box descending without end.
  if (!frame || !child || is_ancestor(child, frame)) return;
  if (child->parent == frame) return;
  if (child->parent) {
    detach(child);  // the old parent's reference moves to the new one
  } else {
    rm_object_add_ref(child);
  }
  // The local transform is kept, so a child moved between parents generally changes its place in
  // the world.
  child->parent = frame;
  frame->children.push_back(child);
}

void rm_frame_delete_child(RmFrame* frame, RmFrame* child) {
  if (!frame || !child || child->parent != frame) return;
  detach(child);
  // This may destroy the child, so the caller needs its own reference to go on using it.
  rm_object_release(child);
}

RmFrame* rm_frame_parent(const RmFrame* frame) { return frame ? frame->parent : nullptr; }
// Returns the topmost frame, which is the frame itself when it has no parent.
RmFrame* rm_frame_scene(RmFrame* frame) {
  while (frame && frame->parent) frame = frame->parent;
  return frame;
}
int rm_frame_child_count(const RmFrame* frame) { return frame ? int(frame->children.size()) : 0; }
// The pointer is returned without an added reference.
RmFrame* rm_frame_child(const RmFrame* frame, int index) {
  if (!frame || index < 0 || index >= int(frame->children.size())) return nullptr;
  return frame->children[size_t(index)];
}

void rm_frame_set_position(RmFrame* frame, const RmFrame* reference, float x, float y, float z) {
  if (!frame) return;
  // Goes from the reference to the world, then into the parent's space, where local is measured.
  // With an unrotated, unscaled parent at x = 10 and a null reference, x = 12 becomes a local x of
  // 2.
  const RmVector world = rm_matrix_point(rm_frame_world(reference), {x, y, z});
  const RmVector local = rm_matrix_point(rm_matrix_inverse(rm_frame_world(frame->parent)), world);
  frame->local.m[3][0] = local.x;
  frame->local.m[3][1] = local.y;
  frame->local.m[3][2] = local.z;
}

RmVector rm_frame_position(const RmFrame* frame, const RmFrame* reference) {
  if (!frame) return {};
  const RmMatrix w = rm_frame_world(frame);
  // The translation row of the world matrix is where the frame's origin lands.
  const RmVector origin{w.m[3][0], w.m[3][1], w.m[3][2]};
  return rm_matrix_point(rm_matrix_inverse(rm_frame_world(reference)), origin);
}

void rm_frame_set_orientation(RmFrame* frame, const RmFrame* reference, float dx, float dy, float dz, float ux,
                              float uy, float uz) {
  if (!frame) return;
  const RmMatrix ref = rm_frame_world(reference);
  const RmVector z = rm_normalize(rm_matrix_direction(ref, {dx, dy, dz}));
  const RmVector up = rm_matrix_direction(ref, {ux, uy, uz});
  // Up need not be square to the direction: x is taken square to both, and y is then rebuilt from
  // z and x. Direction (0, 0, 1) with up (0, 1, 1) gives x = (1, 0, 0) and y = (0, 1, 0).
  const RmVector x = rm_normalize(rm_cross(up, z));
  // A zero direction, or an up parallel to it, fixes no set of axes, so the frame keeps its
  // orientation.
  if (rm_length(z) == 0 || rm_length(x) == 0) return;
  const RmVector y = rm_cross(z, x);
  RmMatrix world;
  world.m[0][0] = x.x, world.m[0][1] = x.y, world.m[0][2] = x.z;
  world.m[1][0] = y.x, world.m[1][1] = y.y, world.m[1][2] = y.z;
  world.m[2][0] = z.x, world.m[2][1] = z.y, world.m[2][2] = z.z;
  RmMatrix parent_inverse = rm_matrix_inverse(rm_frame_world(frame->parent));
  parent_inverse.m[3][0] = parent_inverse.m[3][1] = parent_inverse.m[3][2] = 0;
  // World axes become axes relative to the parent. Any scale held in the frame's old rows is
  // replaced along with the rotation, while its position stays.
  set_rotation_rows(frame->local, rm_matrix_multiply(world, parent_inverse));
}

void rm_frame_orientation(const RmFrame* frame, const RmFrame* reference, RmVector* direction, RmVector* up) {
  RmVector d{0, 0, 1}, u{0, 1, 0};
  if (frame) {
    const RmMatrix w = rm_frame_world(frame);
    const RmMatrix to_ref = rm_matrix_inverse(rm_frame_world(reference));
    // Rows 2 and 1 of the world matrix are the frame's z and y axes. Normalising takes out the
    // scale along the way.
    d = rm_normalize(rm_matrix_direction(to_ref, {w.m[2][0], w.m[2][1], w.m[2][2]}));
    u = rm_normalize(rm_matrix_direction(to_ref, {w.m[1][0], w.m[1][1], w.m[1][2]}));
  }
  if (direction) *direction = d;
  if (up) *up = u;
}

void rm_frame_set_transform(RmFrame* frame, const RmMatrix& matrix) {
  if (!frame) return;
  // Every value is checked before the assignment, so a rejected matrix leaves the old one whole.
  for (const auto& row : matrix.m)
    for (float v : row)
      if (!std::isfinite(v)) return;
  frame->local = matrix;
}
// This is the transform relative to the parent, not to the world.
RmMatrix rm_frame_transform_matrix(const RmFrame* frame) { return frame ? frame->local : RmMatrix{}; }

RmVector rm_frame_transform(const RmFrame* frame, RmVector local) {
  return rm_matrix_point(rm_frame_world(frame), local);
}
RmVector rm_frame_inverse_transform(const RmFrame* frame, RmVector world) {
  return rm_matrix_point(rm_matrix_inverse(rm_frame_world(frame)), world);
}

void rm_frame_set_traversal_options(RmFrame* frame, uint32_t options) {
  // Bits other than these two are dropped.
  if (frame) frame->traversal = options & (kRmFrameRenderEnable | kRmFramePickEnable);
}
uint32_t rm_frame_traversal_options(const RmFrame* frame) { return frame ? frame->traversal : 0; }
void rm_frame_set_zbuffer_mode(RmFrame* frame, RmZbufferMode mode) {
  if (frame) frame->zbuffer = mode;
}
// Gives the mode as stored: from_parent is returned as such, without looking up the parents.
RmZbufferMode rm_frame_zbuffer_mode(const RmFrame* frame) { return frame ? frame->zbuffer : RmZbufferMode::from_parent; }
void rm_frame_set_sort_mode(RmFrame* frame, RmSortMode mode) {
  if (frame) frame->sort = mode;
}
RmSortMode rm_frame_sort_mode(const RmFrame* frame) { return frame ? frame->sort : RmSortMode::from_parent; }
void rm_frame_set_color(RmFrame* frame, RmColor color) {
  if (frame) frame->color = color;
}
void rm_frame_set_color_rgb(RmFrame* frame, float red, float green, float blue) {
  rm_frame_set_color(frame, rm_color_rgb(red, green, blue));
}
void rm_frame_set_material_mode(RmFrame* frame, RmMaterialMode mode) {
  if (frame) frame->material_mode = mode;
}

// The scene setters write to the very frame given and do not climb to the root; rm_frame_scene
// finds that.
void rm_frame_set_scene_fog_mode(RmFrame* frame, RmFogMode mode) {
  if (frame) frame->fog_mode = mode;
}
void rm_frame_set_scene_fog_params(RmFrame* frame, float start, float end, float density) {
  // One bad value rejects all three, so the parameters change together or not at all.
  if (!frame || !std::isfinite(start) || !std::isfinite(end) || !std::isfinite(density)) return;
  frame->fog_start = start;
  frame->fog_end = end;
  frame->fog_density = density;
}
void rm_frame_scene_fog_params(const RmFrame* frame, float* start, float* end, float* density) {
  if (start) *start = frame ? frame->fog_start : 0;
  if (end) *end = frame ? frame->fog_end : 0;
  if (density) *density = frame ? frame->fog_density : 0;
}
void rm_frame_set_scene_fog_color(RmFrame* frame, RmColor color) {
  if (frame) frame->fog_color = color;
}
RmColor rm_frame_scene_fog_color(const RmFrame* frame) { return frame ? frame->fog_color : 0; }
void rm_frame_set_scene_fog_enable(RmFrame* frame, bool enable) {
  if (frame) frame->fog_enable = enable;
}
bool rm_frame_scene_fog_enable(const RmFrame* frame) { return frame && frame->fog_enable; }
void rm_frame_set_scene_background(RmFrame* frame, RmColor color) {
  if (frame) frame->background = color;
}
RmColor rm_frame_scene_background(const RmFrame* frame) { return frame ? frame->background : 0; }

void rm_frame_add_visual(RmFrame* frame, RmMesh* mesh) {
  if (!frame || !mesh) return;
  // A mesh already on the frame is not added again, so each entry matches one reference, released
  // in the destructor.
  for (const RmVisual& v : frame->visuals)
    if (v.mesh == mesh) return;
  rm_object_add_ref(mesh);
  frame->visuals.push_back(RmVisual{mesh, nullptr});
}
void rm_frame_add_visual(RmFrame* frame, RmTexture* decal) {
  if (!frame || !decal) return;
  for (const RmVisual& v : frame->visuals)
    if (v.decal == decal) return;
  rm_object_add_ref(decal);
  frame->visuals.push_back(RmVisual{nullptr, decal});
}
int rm_frame_visual_count(const RmFrame* frame) { return frame ? int(frame->visuals.size()) : 0; }

void rm_frame_add_light(RmFrame* frame, RmLight* light) {
  if (!frame || !light) return;
  if (std::find(frame->lights.begin(), frame->lights.end(), light) != frame->lights.end()) return;
  rm_object_add_ref(light);
  frame->lights.push_back(light);
}
void rm_frame_delete_light(RmFrame* frame, RmLight* light) {
  if (!frame || !light) return;
  auto it = std::find(frame->lights.begin(), frame->lights.end(), light);
  // A light that is not on this frame must not be released, as the frame holds no reference to it.
  if (it == frame->lights.end()) return;
  frame->lights.erase(it);
  rm_object_release(light);
}
int rm_frame_light_count(const RmFrame* frame) { return frame ? int(frame->lights.size()) : 0; }

bool rm_frame_hierarchy_box(const RmFrame* frame, RmBox* box) {
  RmBox b;
  bool any = false;
  if (frame) {
    // The frame's own transform is not part of its coordinates.
    for (const RmVisual& v : frame->visuals)
      if (v.mesh)
        for (const RmVector& p : v.mesh->positions) widen(b, any, p);
    // Starts from a default matrix, so child points end in this frame's coordinates. A child moved
    // 5 along x, with mesh points from -1 to 1, covers 4 to 6.
    for (const RmFrame* c : frame->children) hierarchy_box(c, RmMatrix{}, b, any);
  }
  // With no mesh points found, the caller gets a default box and false.
  if (box) *box = any ? b : RmBox{};
  return any;
}
