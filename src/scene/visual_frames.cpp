// Visual-frame resources: every part of a frame read as integer triangles,
// turned into 64-byte polygon records, their vertices shared, and everything
// kept in one block of the resource heap owned by the slot; and the resource
// phase's builder that reserves a visual's slots.
// Depends on core (arena, files, resource table), scene/model_3ds.h and the
// slot buffers of scene/scene.h.
#include <cstring>

#include "core/arena.h"
#include "core/files.h"
#include "scene/model_3ds.h"
#include "scene/scene.h"
#include "scene/scene_local.h"
#include "scene/visual.h"
#include "scene/visual_local.h"

namespace {

bool valid_slot(int32_t slot) { return slot >= 0 && slot < kResourceEntries; }

// Open addressing over the distinct vertices while they are shared: 2^18
// buckets of (index + 1) in the picture buffer, the list itself in the file
// buffer. The linear search of the list would find the same first match;
// the table only finds it sooner.
constexpr uint32_t kShareBuckets = 1u << 18;
static_assert(kShareBuckets * 4 <= kIntegerTriangleScratch);

uint32_t vertex_hash(const PolygonVertex& v) {
  uint32_t h = uint32_t(v.x) * 0x9E3779B1u;
  h ^= uint32_t(v.y) * 0x85EBCA77u + (h << 6) + (h >> 2);
  h ^= uint32_t(v.z) * 0xC2B2AE3Du + (h << 6) + (h >> 2);
  return h;
}

// The polygon records of a frame while it is being built: at the top of the
// resource heap, one buffer per part, each right behind the last.
struct FrameBuild {
  PolygonRecord* first = nullptr;  // the heap top when the frame started
  int32_t count = 0;
  bool full = false;
};

bool append_polygons(const IntegerTriangle* triangles, int32_t count, void* context) {
  FrameBuild& build = *static_cast<FrameBuild*>(context);
  if (count <= 0) return true;
  uint8_t* buffer = slot_buffer_take(uint32_t(count) * sizeof(PolygonRecord));
  PolygonRecord* expected = build.first + build.count;
  if (buffer != reinterpret_cast<uint8_t*>(expected)) {
    // Out of heap (or not behind the earlier parts): the frame keeps what it has.
    if (buffer) slot_buffer_return(buffer);
    build.full = true;
    return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    PolygonRecord& r = expected[i];
    std::memset(&r, 0, sizeof r);
    r.flags = kPolygonFlat;
    for (int k = 0; k < 3; ++k) {
      // The file's (x, y, z) is stored as (x, z, y): y is up in the scene.
      r.vertex[k] = PolygonVertex{triangles[i].vertex[k][0], triangles[i].vertex[k][2], triangles[i].vertex[k][1]};
    }
    r.vertex[3] = r.vertex[2];
  }
  build.count += count;
  return true;
}

// Shares the vertices of the frame's polygons and puts both vertex arrays in
// the heap right behind them. Polygons whose vertices no longer fit the
// distinct list are dropped from the frame.
void share_vertices(VisualFrameEntry& entry, FrameBuild& build) {
  VisualVertex* list = reinterpret_cast<VisualVertex*>(area_base(Area::file_buffer));
  const uint32_t list_capacity = area_size(Area::file_buffer) / sizeof(VisualVertex);
  uint32_t* buckets = reinterpret_cast<uint32_t*>(area_base(Area::picture_buffer));
  std::memset(buckets, 0, kShareBuckets * 4);
  uint32_t distinct = 0;
  int32_t kept = 0;
  for (; kept < build.count; ++kept) {
    PolygonRecord& r = build.first[kept];
    const int corners = (r.flags & kPolygonFourVertices) ? 4 : 3;
    // A polygon is kept whole or not at all.
    if (distinct + uint32_t(corners) > list_capacity) break;
    for (int k = 0; k < corners; ++k) {
      PolygonVertex& v = r.vertex[k];
      uint32_t b = vertex_hash(v) & (kShareBuckets - 1);
      uint32_t index = UINT32_MAX;
      while (buckets[b] != 0) {
        const VisualVertex& d = list[buckets[b] - 1];
        if (d.x == v.x && d.y == v.y && d.z == v.z) {
          index = buckets[b] - 1;
          break;
        }
        b = (b + 1) & (kShareBuckets - 1);
      }
      if (index == UINT32_MAX) {
        index = distinct++;
        list[index] = VisualVertex{v.x, v.y, v.z};
        buckets[b] = index + 1;
      }
      v.x = int32_t(index);
    }
  }
  build.count = kept;
  uint8_t* arrays = slot_buffer_take(distinct * 2 * sizeof(VisualVertex));
  if (!arrays) {
    build.count = 0;
    distinct = 0;
    arrays = slot_buffer_take(0);
  }
  std::memcpy(arrays, list, distinct * sizeof(VisualVertex));
  const uint32_t vertices = arena_addr(arrays);
  const uint32_t transformed = vertices + distinct * uint32_t(sizeof(VisualVertex));
  for (int32_t i = 0; i < build.count; ++i) {
    PolygonRecord& r = build.first[i];
    const int corners = (r.flags & kPolygonFourVertices) ? 4 : 3;
    for (int k = 0; k < corners; ++k)
      r.vertex[k].x = int32_t(transformed + uint32_t(r.vertex[k].x) * uint32_t(sizeof(VisualVertex)));
  }
  entry.polygon_count = build.count;
  entry.vertex_count = int32_t(distinct);
  entry.vertices = vertices;
  entry.transformed = transformed;
}

}  // namespace

bool for_each_part_model(const TextValue& file, int32_t frame, int32_t part_filter, PartModelFn fn, void* context) {
  TextValue* line = text_take();
  TextValue* source = text_take();
  bool completed = true;
  IntegerTriangle* scratch = reinterpret_cast<IntegerTriangle*>(area_base(Area::picture_buffer));
  for (int32_t part = 1; part <= kVisualMaxLines; ++part) {
    if (part_filter > 0 && part < part_filter) continue;
    if (part_filter > 0 && part > part_filter) break;
    if (!visual_scan(file, frame, part, line, true).found) break;
    expand_visual_paths(*line);
    text_copy(*source, field_get(*line, kVisualSource, '|'));
    if (source->len == 0) break;
    text_copy(*source, map_resource_name(*source));
    bool aborted = false;
    const int32_t count =
        model_3ds_read(*source, ModelForm::integers, scratch, kIntegerScratchTriangles, &aborted);
    if (aborted || !fn(scratch, count, context)) {
      completed = false;
      break;
    }
  }
  text_release(source);
  text_release(line);
  return completed;
}

VisualFrameEntry* visual_frame_entry(int32_t slot) {
  if (!valid_slot(slot) || !resource_has_tag(resource_entry(slot), "d3v.")) return nullptr;
  return reinterpret_cast<VisualFrameEntry*>(&resource_entry(slot));
}

PolygonRecord* visual_polygons(const VisualFrameEntry& entry) {
  if (entry.polygon_count <= 0) return nullptr;
  const uint64_t bytes = uint64_t(entry.polygon_count) * sizeof(PolygonRecord);
  if (bytes > UINT32_MAX || !area_contains(Area::resource_heap, entry.polygons, uint32_t(bytes))) return nullptr;
  return arena_ptr<PolygonRecord>(entry.polygons);
}

namespace {
VisualVertex* vertex_array(uint32_t address, int32_t count) {
  if (count <= 0) return nullptr;
  const uint64_t bytes = uint64_t(count) * sizeof(VisualVertex);
  if (bytes > UINT32_MAX || !area_contains(Area::resource_heap, address, uint32_t(bytes))) return nullptr;
  return arena_ptr<VisualVertex>(address);
}
}  // namespace

VisualVertex* visual_vertices(const VisualFrameEntry& entry) { return vertex_array(entry.vertices, entry.vertex_count); }
VisualVertex* visual_transformed_vertices(const VisualFrameEntry& entry) {
  return vertex_array(entry.transformed, entry.vertex_count);
}

void load_visual_frame(const TextValue& file, int32_t slot, int32_t element, int32_t frame, int32_t part_filter) {
  if (!valid_slot(slot)) return;
  ResourceEntry& raw = resource_entry(slot);
  VisualFrameEntry& entry = *reinterpret_cast<VisualFrameEntry*>(&raw);

  // Slots of the same file, frame and part filter share the first one's data.
  TextValue* key = text_take();
  text_copy(*key, file);
  text_append(*key, make_text("|"));
  text_append(*key, int_to_text(frame));
  if (part_filter != 0) {
    text_append(*key, make_text("|"));
    text_append(*key, int_to_text(part_filter));
  }
  const int32_t owner = resource_slot_claim(*key, slot);
  text_release(key);
  if (owner != slot && valid_slot(owner) && resource_has_tag(resource_entry(owner), "d3v.")) {
    raw = resource_entry(owner);
    entry.element = element;
    entry.frame = frame;
    return;
  }

  TextValue* visual = text_take();
  visual_or_default(file, *visual);
  std::memset(&raw, 0, sizeof raw);
  std::memcpy(entry.tag, "d3v.", 4);
  entry.element = element;
  entry.frame = frame;
  entry.value256 = 256;
  FrameBuild build;
  build.first = reinterpret_cast<PolygonRecord*>(slot_buffer_take(0));
  if (build.first) {
    entry.polygons = arena_addr(build.first);
    for_each_part_model(*visual, frame, part_filter, append_polygons, &build);
    share_vertices(entry, build);
  }
  entry.flags &= ~1u;
  text_release(visual);
}

int32_t load_visual_resources(const TextValue& file, int32_t first_slot, int32_t element, bool editor_scene,
                              int32_t* frame_count) {
  if (frame_count) *frame_count = 0;
  if (!valid_slot(first_slot)) return 0;
  TextValue* visual = text_take();
  visual_or_default(file, *visual);
  const VisualScan scan = visual_scan(*visual, 0, 0, nullptr, false);
  text_release(visual);
  // The slots reserved: the largest frame number, held inside the table.
  int32_t slots = scan.largest < 1 ? 1 : scan.largest;
  if (slots > kResourceEntries - first_slot) slots = kResourceEntries - first_slot;
  // Frames that repeat a number further down would count more groups than
  // slots: the element never animates past its reserved slots.
  int32_t frames = scan.frame_count < slots ? scan.frame_count : slots;
  if (editor_scene) frames = 1;
  const int32_t load = frames < 1 ? 1 : frames;
  for (int32_t f = 1; f <= load; ++f) load_visual_frame(file, first_slot + f - 1, element, f, 0);
  if (frame_count) *frame_count = frames;
  return slots;
}
