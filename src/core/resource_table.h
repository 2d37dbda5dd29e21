// The resource table: 4096 entries of 64 bytes in the arena, allocated in
// element order. Each entry starts with a four-byte kind tag; the loaders
// overlay their own entry structs (each with static_asserted offsets).
#pragma once
#include <cstdint>
#include <cstring>

constexpr int kResourceEntries = 4096;
constexpr uint32_t kResourceEntrySize = 64;

struct ResourceEntry {
  char tag[4];  // "d30." camera, "d3b." flat shape, "d3e." sprite, "d3f." frame, "d3g." background,
                // "d3h." counter, "d3i." track, "d3l." light, "d3m." ground map, "d3v." visual frame,
                // "d3x." .x model frame
  uint8_t data[60];
};
static_assert(sizeof(ResourceEntry) == kResourceEntrySize);

ResourceEntry* resource_entries();
inline ResourceEntry& resource_entry(int i) { return resource_entries()[i]; }
// The table's use: the number of entries in use (the resource count of
// scene loading).
struct ResourceTableState {
  int32_t count = 0;
};
extern ResourceTableState resource_table;
// Arena address of entry i.
uint32_t resource_addr(int i);
// Index of the entry at a stored address, or -1 unless the address is inside
// the table on a 64-byte boundary.
int resource_index_of(uint32_t addr);
inline bool resource_has_tag(const ResourceEntry& e, const char* tag) { return std::memcmp(e.tag, tag, 4) == 0; }
