// The engine arena: one mapping below 4 GiB that holds every fixed work area.
// Stored 32-bit addresses (element references, resource entries, brain code)
// are arena addresses; arena_addr / arena_ptr are the only conversions.
#pragma once
#include <cstddef>
#include <cstdint>

enum class Area : int {
  canvas,          // 640 x 480 editor canvas with its 4,096 spare bytes
  scratch_pool,    // 960 text slots
  text_results,    // the result value R, the two operand values, spare
  data_area,       // general data area (fill position: data_area_fill)
  element_states,  // 256 runtime records of 1024 bytes
  resource_table,  // 4096 entries of 64 bytes
  collision_table, // channel matrix of the collision editor
  brain_globals,   // 2048 globals and the rest of the brain state
  sinus,           // sinus.bin
  sinusbig,        // sinusbig.bin
  atan,            // atan.bin
  random,          // random.bin
  panels,          // decoded panels.pcx
  file_buffer,     // whole-project-file buffer
  picture_buffer,  // picture decoding buffer
  track_buffer,    // track recording buffer
  sound_marks,     // per-element marks of sounds playing when sound stopped
  temporaries,     // brain temporary slots (1024 words)
  routine_table,   // addresses of the instruction routines, called by brain code
  string_pool,     // literals of the brain string statements
  code_area,       // compiled brain code (page aligned, RW while compiling, RX while running)
  resource_heap,   // resource data of the loaders
  count
};

struct AreaSpec {
  const char* name;
  uint32_t size;   // bytes
  uint32_t align;  // alignment of the area's start
};

// The table of areas with their exact sizes.
const AreaSpec& area_spec(Area a);

// Maps the arena once. Returns false (and prints the reason) when no mapping
// below 4 GiB could be made; the caller reports it as a start-up error.
bool arena_init();
bool arena_ready();

uint8_t* area_base(Area a);
uint32_t area_size(Area a);
// Fills an area with zeros.
void area_clear(Area a);

// Address conversion. arena_addr of a pointer outside the arena is 0.
uint32_t arena_addr(const void* p);
template <class T> inline T* arena_ptr(uint32_t addr);
// True when [addr, addr + size) lies inside the arena.
bool arena_contains(uint32_t addr, uint32_t size);
// True when [addr, addr + size) lies inside area a.
bool area_contains(Area a, uint32_t addr, uint32_t size);

// Code area protection: writable while compiling, executable while running.
void code_area_writable();
void code_area_executable();

// Takes size bytes (rounded up to 4) from the data area; nullptr when full.
uint8_t* data_area_take(uint32_t size);

// Where the arena lies and how far the data area is taken.
struct ArenaState {
  uint8_t* base = nullptr;
  uint32_t base_addr = 0;  // the base as a 32-bit address
  uint32_t total = 0;      // bytes
  // General data area fill position (offset from its start) of data_area_take.
  uint32_t data_area_fill = 0;
};
extern ArenaState arena_state;

template <class T> inline T* arena_ptr(uint32_t addr) {
  if (addr < arena_state.base_addr || addr - arena_state.base_addr >= arena_state.total) return nullptr;
  return reinterpret_cast<T*>(arena_state.base + (addr - arena_state.base_addr));
}
