// The engine arena: the one mapping below 4 GiB and its table of areas.
// Depends on POSIX mmap only.
#include "core/arena.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

ArenaState arena_state{};


namespace {

constexpr uint32_t KiB = 1024, MiB = 1024 * 1024;

// Indexed by the Area value, so the rows must stand in the order of the enum. The assertion below
// compares only the counts and would not notice two swapped rows.
constexpr AreaSpec kAreas[] = {
    {"canvas", 311296, 64},
    {"scratch_pool", 983040, 64},
    {"text_results", 16 * KiB, 64},
    {"data_area", 3145728, 64},
    {"element_states", 262144, 4096},
    {"resource_table", 262144, 64},
    {"collision_table", 65536, 64},
    {"brain_globals", 737280, 64},
    {"sinus", 115200, 64},
    {"sinusbig", 14400, 64},
    {"atan", 2880, 64},
    {"random", 2000 + 4, 64},  // one spare word: the last random word reads a zero byte
    {"panels", 16384, 64},
    {"file_buffer", 737280, 64},
    {"picture_buffer", 1048576, 64},
    {"track_buffer", 524288, 64},
    {"sound_marks", 256, 64},
    {"temporaries", 4096, 64},
    {"routine_table", 8 * KiB, 64},
    {"string_pool", 3145728, 64},
    {"code_area", 2 * MiB, 4096},
    {"resource_heap", 96 * MiB, 4096},
};
static_assert(sizeof(kAreas) / sizeof(kAreas[0]) == static_cast<size_t>(Area::count));

uint32_t g_offsets[static_cast<int>(Area::count)];

// Works for any non-zero a: align_up(2004, 64) is 2067 / 64 * 64 = 32 * 64 = 2048.
uint32_t align_up(uint32_t v, uint32_t a) { return (v + a - 1) / a * a; }

}  // namespace

const AreaSpec& area_spec(Area a) { return kAreas[static_cast<int>(a)]; }

bool arena_ready() { return arena_state.base != nullptr; }

bool arena_init() {
  if (arena_state.base) return true;
  uint32_t off = 0;
  for (int i = 0; i < static_cast<int>(Area::count); ++i) {
    off = align_up(off, kAreas[i].align);
    g_offsets[i] = off;
    off += kAreas[i].size;
  }
  const uint32_t page = static_cast<uint32_t>(sysconf(_SC_PAGESIZE));
  const uint32_t size = align_up(off, page);
  // Below 2 GiB with MAP_32BIT; otherwise try a few fixed hints below 4 GiB.
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED || reinterpret_cast<uintptr_t>(p) + size > 0xFFFFFFFFull) {
    if (p != MAP_FAILED) munmap(p, size);
    p = MAP_FAILED;
    for (uintptr_t hint = 0x10000000; hint + size < 0xFFFF0000ull && p == MAP_FAILED; hint += 0x10000000) {
      p = mmap(reinterpret_cast<void*>(hint), size, PROT_READ | PROT_WRITE,
               MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE | MAP_NORESERVE, -1, 0);
    }
  }
  if (p == MAP_FAILED) {
    std::fprintf(stderr, "The engine could not reserve its %u bytes of work memory below 4 GiB.\n", size);
    return false;
  }
  arena_state.base = static_cast<uint8_t*>(p);
  arena_state.base_addr = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
  arena_state.total = size;
  arena_state.data_area_fill = 0;
  return true;
}

uint8_t* area_base(Area a) { return arena_state.base + g_offsets[static_cast<int>(a)]; }
uint32_t area_size(Area a) { return kAreas[static_cast<int>(a)].size; }
void area_clear(Area a) { std::memset(area_base(a), 0, area_size(a)); }

uint32_t arena_addr(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  if (!arena_state.base || b < arena_state.base || b >= arena_state.base + arena_state.total) return 0;
  return arena_state.base_addr + static_cast<uint32_t>(b - arena_state.base);
}

bool arena_contains(uint32_t addr, uint32_t size) {
  const uint64_t lo = arena_state.base_addr, hi = lo + arena_state.total;
  return addr >= lo && uint64_t(addr) + size <= hi;
}

bool area_contains(Area a, uint32_t addr, uint32_t size) {
  const uint64_t lo = arena_state.base_addr + uint64_t(g_offsets[static_cast<int>(a)]);
  const uint64_t hi = lo + area_size(a);
  return addr >= lo && uint64_t(addr) + size <= hi;
}

// Takes away the execute right, so compiled code cannot run again before code_area_executable.
void code_area_writable() {
  mprotect(area_base(Area::code_area), area_size(Area::code_area), PROT_READ | PROT_WRITE);
}

void code_area_executable() {
  mprotect(area_base(Area::code_area), area_size(Area::code_area), PROT_READ | PROT_EXEC);
}

uint8_t* data_area_take(uint32_t size) {
  const uint32_t need = align_up(size, 4);
  if (need > area_size(Area::data_area) - arena_state.data_area_fill) return nullptr;
  uint8_t* p = area_base(Area::data_area) + arena_state.data_area_fill;
  arena_state.data_area_fill += need;
  return p;
}
