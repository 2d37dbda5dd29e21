// The scene subsystem's contract: what callers may use.
// Depends on core (arena, files, text values, resource table) and on the 2D
// layer (ui/ui.h) for pictures and the canvas.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/resource_table.h"
#include "core/text_value.h"
#include "ui/ui.h"  // the canvas, the fonts and the 2D entries the loaders fill

// What the callers of the loaders tell them.
struct SceneLoadState {
  // Set in the stand-alone player: resources are stored scrambled.
  bool resources_packed = false;
  // Set by a caller that only wants a quick preview of a .3ds model. While it
  // is set a face list of 750 or more faces abandons the read (nothing
  // counted, the flag stays set); the first face list that is accepted clears
  // it.
  bool model_preview_flag = false;
};
extern SceneLoadState scene_load;

// ===========================================================================
// Element resources and resource files
//   cameras, flat shapes, sprites, frame pictures, counters, tracks, lights;
//   animation-frame files; shared slots; slot buffers;
//   BMP pictures for the canvas; file copies and packed files.
// ===========================================================================

// --- Resource entry layouts (each overlays a 64-byte ResourceEntry) --------

struct CameraEntry {
  char tag[4];         //  0 "d30."
  uint32_t block;      //  4 address of the 112-byte camera block
  uint8_t rest[56];    //  8 as stored in the file
};
static_assert(sizeof(CameraEntry) == kResourceEntrySize);

// The camera block (bytes 64-175 of a .03d file).
struct CameraBlock {
  int32_t left;          //   0 viewport left x (640 x 480 layout)
  int32_t top;           //   4
  int32_t width;         //   8
  int32_t unused12[2];   //  12
  int32_t height;        //  20
  int32_t unused24[2];   //  24
  int32_t right;         //  32 inclusive
  int32_t bottom;        //  36 inclusive
  int32_t unused40[2];   //  40
  int32_t focal;         //  48 negative; field = front x 240 / -focal
  int32_t fov;           //  52 returned by camera_fov
  int32_t unused56[3];   //  56
  int32_t preview_fill;  //  68 colour index of the camera rectangle in previews
  int32_t unused72[6];   //  72
  int32_t preview_inner; //  96 colour index of the preview's inner rectangle
  int32_t unused100[3];  // 100
};
static_assert(sizeof(CameraBlock) == 112);
static_assert(offsetof(CameraBlock, width) == 8);
static_assert(offsetof(CameraBlock, height) == 20);
static_assert(offsetof(CameraBlock, right) == 32);
static_assert(offsetof(CameraBlock, bottom) == 36);
static_assert(offsetof(CameraBlock, focal) == 48);
static_assert(offsetof(CameraBlock, fov) == 52);
static_assert(offsetof(CameraBlock, preview_fill) == 68);
static_assert(offsetof(CameraBlock, preview_inner) == 96);

struct FlatShapeEntry {
  char tag[4];            //  0 "d3b."
  uint32_t pixels;        //  4 0xAARRGGBB pixels, width x height (at least width x width)
  int32_t width;          //  8
  int32_t height;         // 12
  int32_t bytes_per_pixel;// 16 always 4
  int32_t log2_width;     // 20
  uint8_t unused[40];
};
static_assert(sizeof(FlatShapeEntry) == kResourceEntrySize);
static_assert(offsetof(FlatShapeEntry, log2_width) == 20);

// The sprite, frame-picture and counter entries (SpriteEntry, FrameEntry,
// CounterEntry) and sprite run lists are the 2D layer's (ui/overlay_entries.h).

struct TrackEntry {
  char tag[4];     //  0 "d3i."
  uint32_t start;  //  4 the .i3d data
  uint32_t end;    //  8
  uint8_t unused[52];
};
static_assert(sizeof(TrackEntry) == kResourceEntrySize);

struct LightEntry {
  char tag[4];        //  0 "d3l."
  int32_t type;       //  4 0 ambient, 1 point, 2 spot, 3 directional, 4 parallel point
  uint32_t colour;    //  8 0x00RRGGBB
  int32_t intensity;  // 12 low 10 bits: linear attenuation
  uint8_t unused[48];
};
static_assert(sizeof(LightEntry) == kResourceEntrySize);

// --- Slot buffers and shared slots ----------------------------------------

// Per-slot buffers of the loaders, in the resource heap area. Taken buffers
// are zeroed and 16-byte aligned; nullptr when the heap is full.
uint8_t* slot_buffer_take(uint32_t size);
// Releases every slot buffer and forgets every slot's file (the resource
// phase calls it before loading, the teardown after a run).
void resource_slots_reset();
// Records that slot loads file and returns its owner: the first slot that
// recorded the same file, or slot itself. A slot that already recorded a file
// keeps it (so a caller may record the unpacked name before loading).
int32_t resource_slot_claim(const TextValue& file, int32_t slot);
// The owner of a slot (the slot itself when nothing else was recorded).
int32_t resource_slot_owner(int32_t slot);

// --- Packed files of stand-alone builds ------------------------------------

// The fixed constant of scrambled files (both directions).
constexpr uint32_t kScrambleKey = 0x5EC7A11Fu;
inline uint32_t scramble_word(uint32_t w) {
  w ^= kScrambleKey;
  return (w << 17) | (w >> 15);
}
inline uint32_t unscramble_word(uint32_t w) { return ((w << 15) | (w >> 17)) ^ kScrambleKey; }
// Whole-file copies like file_copy (core/files.h): a missing source copies
// nothing and creates nothing; the destination is created or truncated.
void scrambled_copy(const TextValue& source, const TextValue& destination);
void unscrambled_copy(const TextValue& source, const TextValue& destination);
// Deletes every file of folder matching pattern (sub-folders are kept).
void delete_matching_files(const TextValue& folder, const TextValue& pattern);
// The file a loader reads for name: the extraction file (name unscrambled
// into it) while resources are packed, else name itself. Result in R.
TextValue& map_resource_name(const TextValue& name);

// --- Loaders ----------------------------------------------------------------

// Each fills resource entry slot. A missing camera file, a flat-shape
// picture that is missing or whose sides are not powers of two, and a
// counter picture without exactly 13 glyphs are replaced by the kit's
// "cameras/default_.03d", "data/error.pcx" and "counters/default_.pcx" under
// the base folder; when those are unusable too, a built-in full-screen camera,
// one transparent pixel or thirteen empty glyphs. A missing sprite or frame
// picture is the 1 x 1 picture of index 0. Entries hold arena addresses.
void load_camera(const TextValue& file, int32_t slot);
// The camera preview of the editors, in the canvas rectangle (x1, y1)-(x2, y2):
// the 640 x 480 screen drawn small (framed in grey on black), the camera's
// viewport on it filled with the block's preview colour (offset 68), and the
// middle half of the viewport in the inner colour (offset 96). A file that
// cannot be read as a camera leaves only the empty screen.
void camera_preview(const TextValue& file, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// mode: bit 2 of field 33 (1: black transparent, every other colour opaque;
// 0: alpha grows with brightness). Flat shapes and sprites first look for an
// earlier slot with the same file (resource_slot_claim) and copy its entry;
// while resources are packed the caller claims the stored name before
// loading the extraction file, as the *_frames loaders do.
void load_flat_shape(const TextValue& file, int32_t slot, int32_t mode);
void load_sprite(const TextValue& file, int32_t slot);
void load_frame(const TextValue& file, int32_t slot);
void load_counter(const TextValue& file, int32_t slot);
void load_track(const TextValue& file, int32_t slot);
// light: field 37 of the record, "type/r-g-b/intensity".
void load_light(const TextValue& light, int32_t slot);

// Animation frame n (n >= 2) of aspect: its last three characters replaced
// by n in three digits ("tree.pcx" -> "tree.002"). Result in R.
TextValue& animation_frame_name(const TextValue& aspect, int32_t n);
// Loads frame 1 from aspect into first_slot and, unless only_first (the
// editor scene), frames 2, 3, ... while their files exist, one slot each,
// mapping names while resources are packed. Returns the number of entries.
int32_t load_flat_shape_frames(const TextValue& aspect, int32_t first_slot, int32_t mode, bool only_first);
int32_t load_sprite_frames(const TextValue& aspect, int32_t first_slot, bool only_first);

// The bitmap fonts are the 2D layer's (ui/fonts.h).

// --- BMP pictures for the canvas -------------------------------------------

// Reads a BMP (4, 8, 24 or 32 bits) as 8-bit indexes of the UI palette into
// destination (capacity bytes, rows without gaps). Returns width x height and
// sets width and height; anything unreadable gives a 1 x 1 picture with
// nothing written.
int32_t bmp_picture_load(const TextValue& file, uint8_t* destination, uint32_t capacity, int32_t& width,
                         int32_t& height);
int32_t bmp_picture_decode(const uint8_t* file, uint32_t size, uint8_t* destination, uint32_t capacity,
                           int32_t& width, int32_t& height);

// ===========================================================================
// (end of element resources and resource files)
// ===========================================================================

// Topic headers: 3DS model import and previews; visuals (.v3d, "d3v." frames, meshes).
#include "scene/model_3ds.h"
#include "scene/visual.h"
#include "scene/sound.h"  // element sounds: start, load, frame update, commit, stop
#include "scene/ground.h"  // backgrounds, the 3D background hood, ground maps and their cells
#include "scene/scene_settings.h"  // the open project's fog, background, clip distance and hood
#include "scene/scene_graph.h"  // the run's scene: set-up, per-frame update, render pass, teardown
#include "scene/model_x.h"  // .x model elements: frame files, "d3x." entries, boxes, loading, texture names, editor markers
