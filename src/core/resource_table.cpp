// The resource table and the checked conversion of stored entry addresses.
#include "core/resource_table.h"

#include "core/arena.h"

// Holds the table's entry count and converts between entry numbers and arena addresses.
ResourceTableState resource_table{};

ResourceEntry* resource_entries() { return reinterpret_cast<ResourceEntry*>(area_base(Area::resource_table)); }

uint32_t resource_addr(int i) { return arena_addr(resource_entries()) + uint32_t(i) * kResourceEntrySize; }

int resource_index_of(uint32_t addr) {
  const uint32_t base = arena_addr(resource_entries());
  // Tested before the unsigned subtraction, which would wrap for a lower address. Offset 128 gives
  // entry 2, offset 100 gives -1.
  if (addr < base) return -1;
  const uint32_t off = addr - base;
  if (off % kResourceEntrySize != 0 || off / kResourceEntrySize >= uint32_t(kResourceEntries)) return -1;
  return int(off / kResourceEntrySize);
}
