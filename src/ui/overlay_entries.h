// The resource entries the overlay draws: span sprites with their run lists,
// frame pictures and counters, each overlaying a 64-byte ResourceEntry. The
// scene's loaders fill them. Depends on core (resource table).
#pragma once
#include <cstdint>
#include <cstring>

#include "core/resource_table.h"

struct SpriteEntry {
  char tag[4];           //  0 "d3e."
  uint32_t runs;         //  4 run list
  uint32_t runs_size;    //  8 its size in bytes
  int32_t width;         // 12
  int32_t height;        // 16
  uint32_t unused20;     // 20
  uint32_t pixel_table;  // 24 256 display pixels, right after the run list
  uint8_t unused[36];
};
static_assert(sizeof(SpriteEntry) == kResourceEntrySize);
static_assert(offsetof(SpriteEntry, pixel_table) == 24);

// A run of the sprite run list, followed by count colour indexes; the list
// ends with the word kRunListEnd. Records are not aligned.
struct SpriteRun {
  uint32_t offset;  // row x display pitch + 2 x column (pitch at load time)
  uint32_t count;
  int32_t column;
  int32_t row;
};
static_assert(sizeof(SpriteRun) == 16);
constexpr uint32_t kRunListEnd = 0x7FFFFFFF;

// Reads the run at pos of a run list of size bytes into run, points pixels
// at its colour indexes and moves pos past them. False at the end of the
// list, and where a run or its indexes would reach past size.
inline bool sprite_run_next(const uint8_t* runs, uint32_t size, uint32_t& pos, SpriteRun& run,
                            const uint8_t*& pixels) {
  if (pos + 4 > size) return false;
  std::memcpy(&run.offset, runs + pos, 4);
  if (run.offset == kRunListEnd || pos + sizeof(SpriteRun) > size) return false;
  std::memcpy(&run, runs + pos, sizeof run);
  pos += sizeof run;
  if (run.count > size - pos) return false;
  pixels = runs + pos;
  pos += run.count;
  return true;
}

struct FrameEntry {
  char tag[4];           //  0 "d3f."
  uint32_t code;         //  4 run-length picture for a 640 x 480 screen
  uint32_t pixel_table;  //  8 right after the code
  uint8_t unused[52];
};
static_assert(sizeof(FrameEntry) == kResourceEntrySize);

struct CounterEntry {
  char tag[4];       //  0 "d3h."
  uint32_t strip;    //  4 the CounterStrip after the pixels (ui.h)
  uint8_t unused[56];
};
static_assert(sizeof(CounterEntry) == kResourceEntrySize);
