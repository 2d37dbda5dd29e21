// Ground-map preparation of the BOUNDARY elements before their resources
// are loaded: a .m3d that is missing, or that was built from another version
// of the .3ds beside it, is built again from that model and written.
// Depends on core (files, arena, messages, dispatcher), the element table,
// the 3DS reader and the ground-map builder.
#include <cstring>
#include <utility>

#include "core/arena.h"
#include "core/dispatcher.h"
#include "core/element_record.h"
#include "core/files.h"
#include "core/resource_table.h"
#include "core/user_messages.h"
#include "scene/ground.h"
#include "scene/model_3ds.h"
#include "scene/scene.h"

namespace {

constexpr int kGroundMapFile = 5;

uint32_t stored_checksum(const TextValue& map) {
  if (file_size(map) < int32_t(kGroundHeaderBytes)) return 0;
  GroundMapHeader h{};
  if (read_block(map, 0, sizeof h, &h) != 0) return 0;
  return h.checksum;
}

bool write_map(const TextValue& path, const uint8_t* bytes, uint32_t size) {
  if (!open_write_safe(kGroundMapFile, path)) return false;
  select_output(kGroundMapFile);
  write_bytes(bytes, size);
  deselect_output();
  return file_close(kGroundMapFile) == 1;
}

// The integer triangles of the model (file axes x, y, z) become scene axes
// (x, z, y) in place; a flipped boundary also swaps vertices 2 and 3.
void to_scene_axes(GroundTriangle* tris, int32_t count, bool flip) {
  for (int32_t i = 0; i < count; ++i) {
    IntegerTriangle in;
    std::memcpy(&in, tris + i, sizeof in);
    GroundTriangle t{in.vertex[0][0], in.vertex[0][2], in.vertex[0][1], in.vertex[1][0], in.vertex[1][2],
                     in.vertex[1][1], in.vertex[2][0], in.vertex[2][2], in.vertex[2][1]};
    if (flip) {
      std::swap(t.x2, t.x3);
      std::swap(t.y2, t.y3);
      std::swap(t.z2, t.z3);
    }
    std::memcpy(tris + i, &t, sizeof t);
  }
}

// Builds the map of model into the resource heap and writes it to map.
bool rebuild(const TextValue& map, const TextValue& model, uint32_t checksum, bool flip) {
  resource_slots_reset();
  const uint32_t capacity = area_size(Area::resource_heap);
  uint8_t* file = slot_buffer_take(capacity);
  if (!file) return false;
  GroundTriangle* tris = reinterpret_cast<GroundTriangle*>(file + kGroundHeaderBytes);
  const uint32_t room = (capacity - kGroundHeaderBytes - kGroundGridBytes) / kGroundTriangleBytes;
  const int32_t count =
      model_3ds_read(model, ModelForm::integers, tris, room < kModel3dsMaxTriangles ? room : kModel3dsMaxTriangles);
  if (count <= 0) return false;
  to_scene_axes(tris, count, flip);
  const uint32_t triangles = arena_addr(tris);
  const uint32_t size = ground_map_build(file, capacity, count, checksum, triangles, GroundMapMethod::fast);
  // The cell lists did not fit the heap: no map is written, so the default
  // map stands in and the build is tried again at the next run.
  if (size == 0) return false;
  return write_map(map, file, size);
}

}  // namespace

bool ground_map_prepare(int32_t element) {
  if (dispatcher_state.standalone_player || element < 0 || element > elements.last || element >= kMaxElements) return false;
  if (record_type(element) != kTypeBoundary) return false;
  TextValue* map = text_take();
  TextValue* model = text_take();
  text_copy(*map, field_get(text_values.element_table[element], kFieldAspect, '|'));
  text_copy(*model, text_drop_right(*map, 4));
  TextValue ext = make_text(".3ds");
  text_append(*model, ext);
  bool written = false;
  const uint32_t current = ground_file_checksum(*model);
  const bool up_to_date = file_exists(*map) && stored_checksum(*map) == current;
  if (current != 0 && !up_to_date) {
    std::string notice = "Initializing boundary element ";
    notice += text_view(text_drop_right(path_name(*map), 4));
    notice += "|This is a once-and-for-all operation, please wait...";
    status_notice(notice);
    const bool flip = record_field_value(element, kFieldFlip) != 0;
    written = rebuild(*map, *model, current, flip);
    resource_slots_reset();
    status_notice_close();
    status_notice("Loading data, please wait...");
  }
  text_release(model);
  text_release(map);
  return written;
}

int32_t ground_maps_prepare() {
  if (dispatcher_state.standalone_player) return 0;
  int32_t written = 0;
  for (int32_t i = 0; i <= elements.last && i < kMaxElements; ++i)
    if (ground_map_prepare(i)) ++written;
  return written;
}
