// 3D Studio model import: the chunk walk that merges the vertex and face lists
// of every object of a .3ds file into one triangle list, in float (scene axes)
// or integer (thousandths, file axes) form; the preview flag; the wireframe
// preview of a model or visual on the editor canvas.
// Depends on core (files, arena, text values) and the 2D layer for previews.
#pragma once
#include <cstdint>

#include "core/text_value.h"

// A usable .3ds file fits the file buffer whole.
constexpr uint32_t kModel3dsFileLimit = 737280;
// Integer triangles of one model are collected in a scratch area of this size
// (the picture buffer): at most 29,127 triangles.
constexpr uint32_t kIntegerTriangleScratch = 0x100000;
constexpr uint32_t kTriangleBytes = 36;
constexpr uint32_t kIntegerScratchTriangles = kIntegerTriangleScratch / kTriangleBytes;
// A face takes 8 bytes of the file, so no usable file holds more triangles.
constexpr uint32_t kModel3dsMaxTriangles = (kModel3dsFileLimit - 8) / 8;
// While the preview flag is set, a face list this long abandons the read.
constexpr int32_t kPreviewFaceLimit = 750;

// Three vertices of x, y, z in scene axes: the file's (x, y, z) is (x, z, y).
struct FloatTriangle {
  float vertex[3][3];
};
static_assert(sizeof(FloatTriangle) == kTriangleBytes);

// Three vertices in the file's own axis order, each coordinate times 1000
// rounded to the nearest integer.
struct IntegerTriangle {
  int32_t vertex[3][3];
};
static_assert(sizeof(IntegerTriangle) == kTriangleBytes);

enum class ModelForm : int32_t { floats = 0, integers = 1 };

// A quick preview (scene_load.model_preview_flag, scene.h) abandons a read
// at a face list of 750 or more faces.

// What one walk over the bytes of a file found.
struct Model3dsWalk {
  int32_t chunks = 0;       // the counted chunks (editor, object, mesh, vertex and face lists)
  int32_t triangles = 0;    // triangles written
  bool aborted = false;     // a face list hit the preview limit
  bool usable = false;      // at least 5 counted chunks, and a triangle in the integer form
};

// Walks the bytes of a .3ds file and writes at most `capacity` triangles to
// destination, in file order. Never reads outside [data, data + size): chunk
// lengths past the file end the walk, vertex and face counts are cut to their
// chunk, faces naming a vertex beyond their vertex list are left out, and a
// face list without a vertex list of its own object before it is not used.
Model3dsWalk model_3ds_walk(const uint8_t* data, uint32_t size, ModelForm form, void* destination,
                            uint32_t capacity);

// Reads a model file: the number of triangles written to destination (at most
// `capacity`). A missing file, one larger than the file buffer, one not
// starting with the main chunk 0x4D4D, one with fewer than 5 counted chunks
// or (integer form) without a triangle is replaced by the kit's
// "3dsfiles/default_.3ds"; when that fails too the result is 0. A read
// abandoned by the preview limit gives 0 at once (no replacement) and sets
// *aborted.
int32_t model_3ds_read(const TextValue& file, ModelForm form, void* destination, uint32_t capacity,
                       bool* aborted = nullptr);

// The model preview of the file browser and the collision-channel editor, in
// the canvas rectangle (x1, y1)-(x2, y2): a .3ds file as one model, or
// (visual) frame 1 of a .v3d with all its parts. Clears the rectangle to 0;
// with the preview flag still set after loading (the model was refused, or no
// face list was read) writes "Rendering skipped" in the rectangle (for a .v3d
// only when the rectangle is wider than 100 pixels); otherwise draws the top
// view as a wireframe in colour 255 fitted into the rectangle. Returns 1 when
// the wireframe was drawn, 0 otherwise. The flag is clear afterwards.
int32_t model_preview(const TextValue& file, bool visual, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
