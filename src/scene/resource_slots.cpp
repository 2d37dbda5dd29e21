// Slot buffers of the element loaders (a bump heap in the resource heap
// area, released all at once) and the shared-slot records: which earlier
// slot already loaded the same file.
// Depends on core/arena.h and core/resource_table.h.
#include <cstring>

#include "core/arena.h"
#include "scene/scene.h"
#include "scene/scene_local.h"

namespace {

uint32_t g_heap_fill = 0;
uint32_t g_last_take = UINT32_MAX;  // start of the most recent buffer

struct SlotFile {
  uint32_t hash;   // of the file name; 0 with name == nullptr: nothing recorded
  const uint8_t* name;
  int32_t len;
  int32_t owner;
};
SlotFile g_slots[kResourceEntries];

uint32_t name_hash(const TextValue& t) {
  uint32_t h = 2166136261u;
  for (int32_t i = 0; i < t.len; ++i) h = (h ^ t.bytes[i]) * 16777619u;
  return h;
}

bool valid_slot(int32_t slot) { return slot >= 0 && slot < kResourceEntries; }

}  // namespace

uint8_t* slot_buffer_take(uint32_t size) {
  const uint32_t capacity = area_size(Area::resource_heap);
  const uint64_t start = (uint64_t(g_heap_fill) + 15) & ~uint64_t(15);
  if (start + size > capacity) return nullptr;
  uint8_t* p = area_base(Area::resource_heap) + start;
  std::memset(p, 0, size);
  g_last_take = uint32_t(start);
  g_heap_fill = uint32_t(start + size);
  return p;
}

void slot_buffer_return(uint8_t* p) {
  if (!p || g_last_take == UINT32_MAX) return;
  if (p == area_base(Area::resource_heap) + g_last_take) {
    g_heap_fill = g_last_take;
    g_last_take = UINT32_MAX;
  }
}

void resource_slots_reset() {
  g_heap_fill = 0;
  g_last_take = UINT32_MAX;
  std::memset(g_slots, 0, sizeof g_slots);
}

int32_t resource_slot_claim(const TextValue& file, int32_t slot) {
  if (!valid_slot(slot)) return slot;
  SlotFile& s = g_slots[slot];
  if (s.name) return s.owner;
  const int32_t len = file.len < 0 ? 0 : file.len > kTextCapacity ? kTextCapacity : file.len;
  TextValue name;
  name.len = len;
  std::memcpy(name.bytes, file.bytes, uint32_t(len));
  const uint32_t h = name_hash(name);
  int32_t owner = slot;
  for (int32_t i = 0; i < slot; ++i) {
    const SlotFile& o = g_slots[i];
    if (o.name && o.hash == h && o.len == len && std::memcmp(o.name, name.bytes, uint32_t(len)) == 0) {
      owner = o.owner;
      break;
    }
  }
  uint8_t* stored = slot_buffer_take(uint32_t(len) + 1);
  if (!stored) return slot;  // no room to remember it: the slot loads its own file
  std::memcpy(stored, name.bytes, uint32_t(len));
  s = SlotFile{h, stored, len, owner};
  return owner;
}

int32_t resource_slot_owner(int32_t slot) {
  if (!valid_slot(slot) || !g_slots[slot].name) return slot;
  return g_slots[slot].owner;
}

TextValue& animation_frame_name(const TextValue& aspect, int32_t n) {
  TextValue* stem = text_take();
  text_copy(*stem, text_drop_right(aspect, 3));
  char digits[4];
  const int32_t v = n < 0 ? 0 : n % 1000;
  digits[0] = char('0' + v / 100);
  digits[1] = char('0' + v / 10 % 10);
  digits[2] = char('0' + v % 10);
  digits[3] = 0;
  TextValue d = make_text(std::string_view(digits, 3));
  text_copy(*text_values.result, *stem);
  text_append(*text_values.result, d);
  text_release(stem);
  return *text_values.result;
}
