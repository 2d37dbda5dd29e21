// Visuals: the .v3d part list, the "d3v." visual-frame resource with its
// polygon records and shared vertices (read by the collision and ground
// instructions), the textured meshes built for every frame through the scene
// library, and the editing operations on a .v3d file.
// Depends on core (text values, files, arena, resource table, element states),
// scene/model_3ds.h and platform/rm. 3D-shape elements (.a3d) get no
// resource and no mesh: nothing here is built for them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/resource_table.h"
#include "core/text_value.h"
#include "scene/model_3ds.h"

struct RmFrame;
struct RmTexture;

// --- The .v3d file -----------------------------------------------------------

// One line per part, 31 "|"-separated fields; reading stops at the first empty
// line. Field numbers of the part record:
enum VisualField : int32_t {
  kVisualFrame = 1,
  kVisualTexture = 2,
  kVisualSource = 3,
  kVisualTextureMode = 4,   // 0 COLOR ONLY, 1 SIX VIEWS, 2 FLAT PROJECTION, 3 CYLINDRICAL WRAP
  kVisualQuality = 5,       // 0 WIREFRAME, 1 UNLITFLAT, 2 FLAT, 3 GOURAUD
  kVisualMaterial = 6,      // 0 DULL, 1 METAL
  kVisualFacesFlip = 7,
  kVisualTranslucency = 10,
  kVisualTransparency = 11,
  kVisualTextureScale = 12,
  kVisualFirstOffset = 13,  // 13-24: u, v offset of BACK, RIGHT, FRONT, LEFT, TOP, BOTTOM
  kVisualRed = 25,
  kVisualGreen = 26,
  kVisualBlue = 27,
  kVisualWrapDirection = 29,  // 1 BACK .. 6 BOTTOM
  kVisualTarget = 30,
  kVisualMorphing = 31,
};
constexpr int32_t kVisualFields = 31;
constexpr int32_t kVisualMaxLines = 512;

enum VisualTextureMode : int32_t {
  kModeColorOnly = 0,
  kModeSixViews = 1,
  kModeFlatProjection = 2,
  kModeCylindricalWrap = 3,
};
enum VisualQuality : int32_t { kQualityWireframe = 0, kQualityUnlitFlat = 1, kQualityFlat = 2, kQualityGouraud = 3 };

// Views of the projected texture modes and of the view class, from 1.
enum VisualView : int32_t { kViewBack = 1, kViewRight = 2, kViewFront = 3, kViewLeft = 4, kViewTop = 5, kViewBottom = 6 };

// The part record of a new part, without its frame number (starts with "|").
extern const char kDefaultPartRecord[];

// Groups of consecutive lines with the same frame number above 0.
int32_t visual_frame_count(const TextValue& file);
// The largest frame number of the file, at least 1: the resource slots the
// visual reserves.
int32_t visual_slot_count(const TextValue& file);

// The n-th line whose frame number is frame, with "\" turned into "/" and
// "./" into the base folder. False (line empty) when there is none. Also
// gives the frame count of the file and the number of parts of that frame.
bool visual_find_part(const TextValue& file, int32_t frame, int32_t part, TextValue& line,
                      int32_t* frame_count = nullptr, int32_t* part_count = nullptr);
// Field 3 of that line, or an empty text (R).
TextValue& visual_part_source(const TextValue& file, int32_t frame, int32_t part);

// Editing operations. Each reads the file (at most 512 lines) and writes it
// again with CR LF through a safe write: when the file cannot be written it
// stays as it was. They return 1 when the file was rewritten, 0 when the
// part is not there (or the file is full) and -1 when the file could not
// be written.
// The part's line becomes new_line, with the base folder turned into "./".
int32_t visual_replace_part(const TextValue& file, int32_t frame, int32_t part, const TextValue& new_line);
// A copy of the part's line right after it (the editor's "ADD NEW PART").
int32_t visual_duplicate_part(const TextValue& file, int32_t frame, int32_t part);
int32_t visual_delete_part(const TextValue& file, int32_t frame, int32_t part);

// The step of "Re-arrange animation frames list:" where the user edits the
// list file: the text editor fills it in. Without one the list stays as
// written (the frames keep their order).
using FramesListEditor = void (*)(const TextValue& list_file);
void set_frames_list_editor(FramesListEditor editor);
// Writes the frame list to data folder + "temp2.tmp", lets the user edit it,
// and rewrites the visual in the new order: old frames repeated or dropped,
// a number without lines becomes a frame of one default part. Returns the
// new frame count; a list without any entry leaves the visual as it was and
// returns its frame count; -1 when the visual could not be rewritten (it
// stays as it was).
int32_t visual_rearrange_frames(const TextValue& file);

// --- The visual-frame resource -------------------------------------------------

struct VisualFrameEntry {
  char tag[4];             //  0 "d3v."
  int32_t polygon_count;   //  4 all parts of the frame
  uint32_t polygons;       //  8 address of the polygon array
  int32_t element;         // 12 element index
  int32_t frame;           // 16 frame number, from 1
  int32_t value256;        // 20 always 256
  int32_t vertex_count;    // 24 distinct vertices
  uint32_t vertices;       // 28 model vertices: x, y, z signed thousandths each
  uint32_t transformed;    // 32 as many vertices again, for the collision code to fill
  uint32_t flags;          // 36 bit 0 cleared at load
  uint8_t unused[24];      // 40 zero
};
static_assert(sizeof(VisualFrameEntry) == kResourceEntrySize);
static_assert(offsetof(VisualFrameEntry, polygon_count) == 4);
static_assert(offsetof(VisualFrameEntry, polygons) == 8);
static_assert(offsetof(VisualFrameEntry, element) == 12);
static_assert(offsetof(VisualFrameEntry, frame) == 16);
static_assert(offsetof(VisualFrameEntry, value256) == 20);
static_assert(offsetof(VisualFrameEntry, vertex_count) == 24);
static_assert(offsetof(VisualFrameEntry, vertices) == 28);
static_assert(offsetof(VisualFrameEntry, transformed) == 32);
static_assert(offsetof(VisualFrameEntry, flags) == 36);

struct VisualVertex {
  int32_t x, y, z;
};
static_assert(sizeof(VisualVertex) == 12);

// A polygon vertex: x, y, z in thousandths of a scene unit at load; after
// vertex sharing the first word holds the arena address of the vertex's
// entry in the frame's second (transformed) vertex array.
struct PolygonVertex {
  int32_t x;  // after sharing: the address (read it with polygon_vertex_address)
  int32_t y;
  int32_t z;
};

// The 64-byte polygon record of visual frames, read by the collision code.
struct PolygonRecord {
  uint32_t flags;            //  0 low 16 bits: 2 flat-coloured, 4 four vertices
  uint32_t word4;            //  4 0
  uint32_t word8;            //  8 not used by visuals (0)
  uint32_t word12;           // 12 0
  PolygonVertex vertex[4];   // 16, 28, 40, 52; vertex 4 repeats vertex 3
};
static_assert(sizeof(PolygonRecord) == 64);
static_assert(offsetof(PolygonRecord, flags) == 0);
static_assert(offsetof(PolygonRecord, vertex) == 16);
static_assert(offsetof(PolygonRecord, vertex[1]) == 28);
static_assert(offsetof(PolygonRecord, vertex[2]) == 40);
static_assert(offsetof(PolygonRecord, vertex[3]) == 52);

constexpr uint32_t kPolygonFlat = 2;
constexpr uint32_t kPolygonFourVertices = 4;

inline uint32_t polygon_vertex_address(const PolygonVertex& v) { return static_cast<uint32_t>(v.x); }

// The visual-frame entry of a slot, or nullptr when the slot is not one.
VisualFrameEntry* visual_frame_entry(int32_t slot);
// The entry's arrays, checked against the resource heap; nullptr (and count
// 0) when they do not lie inside it.
PolygonRecord* visual_polygons(const VisualFrameEntry& entry);
VisualVertex* visual_vertices(const VisualFrameEntry& entry);
VisualVertex* visual_transformed_vertices(const VisualFrameEntry& entry);

// Builds the "d3v." entry of slot from frame `frame` of the .v3d file: every
// part's triangles as polygon records with shared vertices, in one block of
// the resource heap owned by the slot. part_filter 0 loads all parts, n >= 1
// only part n. A slot whose owner is another slot copies the owner's entry
// with its own element index and frame number. A missing .v3d is replaced by
// the kit's "visuals/default_.v3d"; unusable part models by the kit's default
// model. With the preview flag set, a model the flag refuses ends the load.
void load_visual_frame(const TextValue& file, int32_t slot, int32_t element, int32_t frame, int32_t part_filter);

// The resource phase's builder for a VISUAL element (type 11): reserves
// visual_slot_count slots from first_slot (held inside the table) and loads
// frames 1.. into them (only frame 1 in the editor scene). Returns the number
// of entries made; *frame_count receives the frame count to store in field 38
// (1 in the editor scene, never more than the slots reserved).
int32_t load_visual_resources(const TextValue& file, int32_t first_slot, int32_t element, bool editor_scene,
                              int32_t* frame_count);

// --- Meshing ------------------------------------------------------------------

// The part a mesh is built from: its record (paths expanded), its texture and
// the source and morph-target triangles in scene axes, faces flipped when the
// record says so. The triangles live at the top of the resource heap until
// visual_part_release.
struct VisualPart {
  TextValue record;
  TextValue texture;
  FloatTriangle* source = nullptr;
  int32_t source_count = 0;
  FloatTriangle* target = nullptr;
  int32_t target_count = 0;
  uint8_t* buffer = nullptr;
};

// Reads part `part` of frame `frame` of the element's visual (field 2 of its
// record; the kit's default visual when missing). Returns 0, or -1 when the
// frame has no such part (nothing is taken then).
int32_t visual_read_part(int32_t element, int32_t frame, int32_t part, VisualPart& out);
// The same for a named file.
int32_t visual_read_file_part(const TextValue& file, int32_t frame, int32_t part, VisualPart& out);
// Gives the part's triangles back to the heap.
void visual_part_release(VisualPart& part);

// The view (1 BACK .. 6 BOTTOM) a triangle is textured from in "SIX VIEWS",
// from its normal in integer thousandths (shared with the visual editor).
int32_t triangle_view_class(const FloatTriangle& t);

// What the scene set-up hands to mesh building.
struct VisualMeshScene {
  RmFrame* main_scene = nullptr;
  RmFrame* flat_scene = nullptr;
  RmFrame** slot_frames = nullptr;  // kResourceEntries entries; slot frames are created here
  uint32_t quality = 0;             // display quality flags: 0x4 NORMAL DISPLAY, 0x80 HIGH QUALITY TEXTURES
  // The scene's texture cache: the texture of a file name (with a fallback),
  // one reference held by the cache. Null means no textures.
  RmTexture* (*texture_lookup)(const TextValue& name) = nullptr;
};

// Builds the meshes of every "d3v." slot below slot_count that is its own
// owner, adding them to its slot frame and to the slot frames of the later
// slots it owns; on frame 1 the element's bounding box is taken from them.
void visual_build_meshes(const VisualMeshScene& scene, int32_t slot_count);
// The same for one owner slot. Returns the number of parts built.
int32_t visual_build_slot_meshes(const VisualMeshScene& scene, int32_t slot, int32_t slot_count);
