// Backgrounds, the 3D background hood and ground maps: the BACKGROUND
// element's colour entry and fill, the two hood halves built around the
// camera, and the BOUNDARY element's .m3d ground map (building it from a .3ds
// model, its preparation before loading, loading it and the cell lookup that
// the ground and volume instructions use).
// Depends on core (text values, files, arena, resource table, element
// records), the 2D layer's pictures and surfaces, platform/rm for the hood.
// The .m3d layout and its builder (ground_map_build.cpp) use the standard
// library only, so that the kit-data writer builds the kit's map with them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/resource_table.h"
#include "core/text_value.h"

struct RmContext;
struct RmFrame;
struct RmMesh;

// ===========================================================================
// Ground maps (.m3d)
// ===========================================================================

constexpr int32_t kGroundGridSide = 128;
constexpr int32_t kGroundGridCells = kGroundGridSide * kGroundGridSide;
constexpr uint32_t kGroundGridBytes = uint32_t(kGroundGridCells) * 4;  // 65,536
constexpr uint32_t kGroundHeaderBytes = 64;
constexpr uint32_t kGroundTriangleBytes = 36;

// The first 64 bytes of a .m3d file (little-endian words).
struct GroundMapHeader {
  char tag[4];             //  0 "d3m."
  uint32_t triangles;      //  4 address of the triangle block when built
  uint32_t grid;           //  8 address of the grid when built: T = grid - triangles
  int32_t span;            // 12 S: twice the largest |x| or |z| of the model
  uint32_t checksum;       // 16 of the source .3ds when the map was built
  uint8_t unused[44];      // 20 zeros; not read
};
static_assert(sizeof(GroundMapHeader) == kGroundHeaderBytes);
static_assert(offsetof(GroundMapHeader, triangles) == 4);
static_assert(offsetof(GroundMapHeader, grid) == 8);
static_assert(offsetof(GroundMapHeader, span) == 12);
static_assert(offsetof(GroundMapHeader, checksum) == 16);
static_assert(offsetof(GroundMapHeader, unused) == 20);

// A triangle of the triangle block: scene axes (y up), thousandths of a model
// unit (millimetres when one model unit is a metre).
struct GroundTriangle {
  int32_t x1, y1, z1;
  int32_t x2, y2, z2;
  int32_t x3, y3, z3;
};
static_assert(sizeof(GroundTriangle) == kGroundTriangleBytes);
static_assert(offsetof(GroundTriangle, x2) == 12);
static_assert(offsetof(GroundTriangle, x3) == 24);

// The resource entry of a loaded ground map (tag "d3m."). The triangles, the
// grid and the cell lists are one block owned by the slot: the grid follows
// the triangles and the lists follow the grid.
struct GroundMapEntry {
  char tag[4];              //  0 "d3m."
  uint32_t triangles;       //  4 address of the triangle block (the start of the slot's block)
  uint32_t grid;            //  8 address of the grid
  int32_t span;             // 12 S
  uint32_t checksum;        // 16 as stored in the file
  uint32_t triangle_bytes;  // 20 T
  uint32_t block_bytes;     // 24 the whole block: T + grid + lists
  uint8_t unused[36];       // 28 zero
};
static_assert(sizeof(GroundMapEntry) == kResourceEntrySize);
static_assert(offsetof(GroundMapEntry, triangles) == 4);
static_assert(offsetof(GroundMapEntry, grid) == 8);
static_assert(offsetof(GroundMapEntry, span) == 12);
static_assert(offsetof(GroundMapEntry, checksum) == 16);
static_assert(offsetof(GroundMapEntry, triangle_bytes) == 20);
static_assert(offsetof(GroundMapEntry, block_bytes) == 24);

// The checksum of a file's bytes: the wrapping sum of its little-endian
// 32-bit words, a tail of 1 to 3 bytes ignored; 0 to 3 bytes give the size.
uint32_t ground_checksum_bytes(const uint8_t* data, uint32_t size);
// The same of a file; 0 for a missing file.
uint32_t ground_file_checksum(const TextValue& path);

// --- Building --------------------------------------------------------------

// The grid span of a model: twice the largest |x| or |z| of its vertices,
// at most 2,147,483,647.
int32_t ground_map_span(const GroundTriangle* triangles, int32_t count);
// The bounds of cell column (or row) c: from edge(c - 64) to edge(c - 63),
// edge(k) = k x S / 128 rounded down.
int32_t ground_cell_edge(int32_t span, int32_t k);

// The point test shared by the cell collection and the ground queries, in
// single precision on x and z: barycentric t and u of (px, pz) with
// 0 <= t <= 1, 0 <= u <= 1 and u + t <= bound. A triangle of no area in x and
// z contains nothing.
bool ground_triangle_contains(const GroundTriangle& t, int32_t px, int32_t pz, float bound);

// Whether a cell (x1, z1)-(x2, z2), bounds included, lists triangle t: a
// triangle of no area in x and z never; one that shares a point with the
// rectangle (a vertex inside, or an edge meeting one of its edges); else one
// that holds the cell's centre or a corner of the cell grown by a third on
// every side.
bool ground_cell_collects(const GroundTriangle& t, int32_t x1, int32_t z1, int32_t x2, int32_t z2);

enum class GroundMapMethod : int32_t {
  reference,  // every cell against every triangle
  fast,       // every triangle against the cells under its bounding box
};

// Builds a ground map file image in file[0, capacity): the caller has put
// `count` triangles at file + 64. Writes the header (tag, the addresses A =
// triangle_address and B = A + T, the span and `checksum`), the grid and the
// cell lists. Returns the file's size, or 0 (nothing usable) when it does not
// fit the capacity. Both methods give the same bytes.
uint32_t ground_map_build(uint8_t* file, uint32_t capacity, int32_t count, uint32_t checksum,
                          uint32_t triangle_address, GroundMapMethod method);

// --- Preparation and loading ---------------------------------------------------

// Before the resources are loaded (not in stand-alone runs): for every
// BOUNDARY element whose .m3d is missing or was built from another version
// of its .3ds (by checksum), rebuilds the .m3d from the .3ds beside it, with
// the user told "Initializing boundary element ...". Uses the resource heap
// and resets it. Returns the number of maps written.
int32_t ground_maps_prepare();
// The same for one element index; true when its map was written.
bool ground_map_prepare(int32_t element);

// Loads a .m3d into the "d3m." entry of slot; a missing or unusable file is
// replaced by the kit's "grndmaps/default_.m3d"; when that is unusable too
// the entry is an empty map (every query finds nothing). A slot whose file an
// earlier slot loaded shares that slot's map.
void load_ground_map(const TextValue& file, int32_t slot);
// The same from bytes in memory (no replacement); false when unusable.
bool load_ground_map_bytes(const uint8_t* data, uint32_t size, int32_t slot);

// A loaded ground map, checked against the resource heap.
struct GroundMapView {
  const uint8_t* block = nullptr;  // triangles, then grid, then lists
  uint32_t triangle_bytes = 0;
  uint32_t block_bytes = 0;
  int32_t span = 0;
};
// False unless entry is a "d3m." entry whose block lies in the resource heap
// and holds its triangles and the whole grid, with a positive span.
bool ground_map_view(const ResourceEntry& entry, GroundMapView& view);

// The cell list of the point (px, pz) in millimetres: the column and row
// ((p + S / 2) x 128) / S (truncating), 0 to 127. Returns the number of
// triangle offsets of the list (0 outside the grid or for an empty cell) and
// points *offsets at them. A list that would pass the block is cut to it.
int32_t ground_map_cell(const GroundMapView& view, int32_t px, int32_t pz, const uint8_t** offsets);
// Triangle k of a cell list, or nullptr when its offset is not a multiple of
// 36 inside the triangle block.
const GroundTriangle* ground_map_triangle(const GroundMapView& view, const uint8_t* offsets, int32_t k);

// ===========================================================================
// Backgrounds
// ===========================================================================

// The entry of a BACKGROUND element: from a picture its size and the colour
// index of its top-left pixel in the fixed colour cube; from a .g3d file the
// file's first 64 bytes as they are, under the tag "d3g.".
struct BackgroundEntry {
  char tag[4];            //  0 "d3g."
  int32_t width;          //  4
  int32_t height;         //  8
  uint32_t colour_index;  // 12 low 8 bits
  uint8_t unused[48];
};
static_assert(sizeof(BackgroundEntry) == kResourceEntrySize);
static_assert(offsetof(BackgroundEntry, width) == 4);
static_assert(offsetof(BackgroundEntry, height) == 8);
static_assert(offsetof(BackgroundEntry, colour_index) == 12);

// Fills slot from a picture (PCX, or BMP by its ".bmp" ending) or, for a name
// ending in ".g3d", from the file's first 64 bytes. A missing file is
// replaced by the kit's "bckgrnds/default_.pcx".
void load_background(const TextValue& file, int32_t slot);
// The display pixel of a background slot's colour index in the fixed colour
// cube: what the run's per-frame update fills the element's rectangle with.
uint16_t background_pixel(int32_t slot);

// ===========================================================================
// The 3D background hood
// ===========================================================================

// A background image file of exactly this size is the placeholder: no hood.
constexpr int32_t kHoodPlaceholderBytes = 12342;
// Quality bits the hood needs: NORMAL DISPLAY and 3D BACKGROUND.
constexpr uint32_t kHoodQualityBits = 0x104;

// What the scene set-up hands to the hood.
struct HoodScene {
  const RmContext* rm = nullptr;          // where files are found
  RmFrame* background_scene = nullptr;    // the first root scene
  uint32_t quality = 0;                   // the display quality flags
};

// The background image the hood uses: the scene settings' image, or the
// kit's "bckgrnds/bkgr000_.bmp" when that does not exist; mapped to the
// extraction file while resources are packed (R).
TextValue& hood_image_file();
// True when the image file is the 12,342-byte placeholder.
bool hood_image_is_placeholder();
// The texture tried when the background image cannot be read as a texture.
extern const char kHoodFallbackTexture[];  // "bckgrnds/bkgr001_.bmp" under the base folder
// Hood half h (0 "a", 1 "b") of a hood kind: data folder + "hood" n "a.x" (R).
TextValue& hood_mesh_file(int32_t kind, int32_t half);
// The dome's radius for a closeness factor and clip distance: D - (101 - c)
// x D x 0.001, with a closeness outside 1..100 read as 100.
float hood_radius(int32_t closeness, int32_t clip_distance);

// The cylinder wrap of a half, as handed to the scene library: direction
// (0, 1, 0), up (0, 0, up_z), ou 0, ov, su, sv.
struct HoodWrap {
  float up_z, ov, su, sv;
};
// From the radius, the stretch rows (a bottom not below the top is 479), the
// repetitions (0 read as 1) and the half.
HoodWrap hood_wrap(float radius, int32_t top_line, int32_t bottom_line, int32_t repetitions, int32_t half);

// Scene set-up: builds both halves when NORMAL DISPLAY and 3D BACKGROUND are
// set and the image is not the placeholder: frames[h] (a child of the
// background scene, no depth test) carrying meshes[h], one reference each for
// the caller, who releases them at teardown. A closeness factor outside
// 1..100 is stored back as 100. Returns true when the hood was built; when a
// half's mesh file cannot be read (or the radius is not positive) nothing is
// kept and all four pointers are null.
bool hood_build(const HoodScene& scene, RmFrame* frames[2], RmMesh* meshes[2]);
// Render pass: both hood frames at the camera's position relative to the
// main scene, relative to the background scene.
void hood_follow(RmFrame* const frames[2], const RmFrame* camera, const RmFrame* main_scene);
