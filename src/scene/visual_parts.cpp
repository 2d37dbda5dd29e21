// Reading a visual's part for meshing (its record, texture name, and the
// source and morph-target triangles in scene axes at the heap top) and the
// view class that picks a triangle's projected view.
// Depends on core (files, text values, element table), scene/model_3ds.h and
// the slot buffers of scene/scene.h.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/files.h"
#include "scene/model_3ds.h"
#include "scene/scene.h"
#include "scene/scene_local.h"
#include "scene/visual.h"
#include "scene/visual_local.h"

namespace {

// The most triangles a read of this model can give: the file or the kit's
// default model, 8 bytes per face.
uint32_t triangle_bound(const TextValue& name) {
  TextValue* fallback = text_take();
  kit_file(*fallback, "3dsfiles/default_.3ds");
  const int64_t size = std::max<int64_t>({file_size(name), file_size(*fallback), 0});
  text_release(fallback);
  const uint64_t bound = uint64_t(std::min<int64_t>(size, kModel3dsFileLimit)) / 8 + 1;
  return uint32_t(std::min<uint64_t>(bound, kModel3dsMaxTriangles));
}

void flip_faces(FloatTriangle* t, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    float v[3];
    std::memcpy(v, t[i].vertex[1], sizeof v);
    std::memcpy(t[i].vertex[1], t[i].vertex[2], sizeof v);
    std::memcpy(t[i].vertex[2], v, sizeof v);
  }
}

// A coordinate times 1000, truncated, held inside the 32-bit range.
int32_t truncated_thousandths(float f) {
  const double v = std::trunc(double(f) * 1000.0);
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return int32_t(v);
}

// 32-bit two's complement arithmetic, as the view class asks.
int32_t sub32(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
int32_t mul32(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
int32_t abs32(int32_t a) { return a < 0 ? int32_t(0u - uint32_t(a)) : a; }

// Negative winding of the 2D points (u, v).
bool winding_negative(int32_t u1, int32_t v1, int32_t u2, int32_t v2, int32_t u3, int32_t v3) {
  return sub32(mul32(sub32(u2, u1), sub32(v3, v1)), mul32(sub32(v2, v1), sub32(u3, u1))) < 0;
}

}  // namespace

int32_t triangle_view_class(const FloatTriangle& t) {
  int32_t p[3][3];
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < 3; ++c) p[k][c] = truncated_thousandths(t.vertex[k][c]);
  const int32_t ex = sub32(p[1][0], p[0][0]), ey = sub32(p[1][1], p[0][1]), ez = sub32(p[1][2], p[0][2]);
  const int32_t fx = sub32(p[2][0], p[0][0]), fy = sub32(p[2][1], p[0][1]), fz = sub32(p[2][2], p[0][2]);
  const int32_t nx = sub32(mul32(ey, fz), mul32(ez, fy));
  const int32_t ny = sub32(mul32(ez, fx), mul32(ex, fz));
  const int32_t nz = sub32(mul32(ex, fy), mul32(ey, fx));
  // The absolute values compare as unsigned: |INT32_MIN| stays the largest.
  const uint32_t ax = uint32_t(abs32(nx)), ay = uint32_t(abs32(ny)), az = uint32_t(abs32(nz));
  int32_t view = 0;
  if (ax >= ay && ax >= az)
    view = winding_negative(p[0][2], p[0][1], p[1][2], p[1][1], p[2][2], p[2][1]) ? kViewRight : kViewLeft;
  if (ay >= ax && ay >= az)
    view = winding_negative(p[0][0], p[0][2], p[1][0], p[1][2], p[2][0], p[2][2]) ? kViewTop : kViewBottom;
  if (az >= ay && az >= ax)
    view = winding_negative(p[0][0], p[0][1], p[1][0], p[1][1], p[2][0], p[2][1]) ? kViewBack : kViewFront;
  return view;
}

int32_t visual_read_file_part(const TextValue& file, int32_t frame, int32_t part, VisualPart& out) {
  out.record.len = 0;
  out.texture.len = 0;
  out.source = out.target = nullptr;
  out.source_count = out.target_count = 0;
  out.buffer = nullptr;
  TextValue* visual = text_take();
  visual_or_default(file, *visual);
  const bool found = visual_scan(*visual, frame, part, &out.record, true).found;
  text_release(visual);
  if (!found) {
    out.record.len = 0;
    return -1;
  }
  expand_visual_paths(out.record);
  text_copy(out.texture, field_get(out.record, kVisualTexture, '|'));

  TextValue* source = text_take();
  TextValue* target = text_take();
  text_copy(*source, field_get(out.record, kVisualSource, '|'));
  text_copy(*target, field_get(out.record, kVisualTarget, '|'));
  // Both lists in one buffer, the target right behind the source.
  const uint32_t source_bound = triangle_bound(*source), target_bound = triangle_bound(*target);
  out.buffer = slot_buffer_take((source_bound + target_bound) * kTriangleBytes);
  if (out.buffer) {
    out.source = reinterpret_cast<FloatTriangle*>(out.buffer);
    out.source_count = model_3ds_read(map_resource_name(*source), ModelForm::floats, out.source, source_bound);
    out.target = out.source + out.source_count;
    out.target_count = model_3ds_read(map_resource_name(*target), ModelForm::floats, out.target, target_bound);
    if (text_to_int(field_get(out.record, kVisualFacesFlip, '|')) == 1) {
      // An empty list has nothing to flip.
      flip_faces(out.source, out.source_count);
      flip_faces(out.target, out.target_count);
    }
  }
  text_release(target);
  text_release(source);
  return 0;
}

int32_t visual_read_part(int32_t element, int32_t frame, int32_t part, VisualPart& out) {
  TextValue* file = text_take();
  file->len = 0;
  if (element >= 0 && element < kElementTableSize - 1) text_copy(*file, field_get(text_values.element_table[element], 2, '|'));
  const int32_t result = visual_read_file_part(*file, frame, part, out);
  text_release(file);
  return result;
}

void visual_part_release(VisualPart& part) {
  if (part.buffer) slot_buffer_return(part.buffer);
  part.buffer = nullptr;
  part.source = part.target = nullptr;
  part.source_count = part.target_count = 0;
}
