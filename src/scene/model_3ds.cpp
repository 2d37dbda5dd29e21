// The .3ds reader: one forward walk over the chunks of a file held whole in
// the file buffer, emitting the faces of every object as triangles.
// Depends on core (arena, files, text values) and the preview flag of the
// scene loaders (scene.h).
#include "scene/model_3ds.h"

#include <cmath>
#include <cstring>

#include "core/arena.h"
#include "core/files.h"
#include "scene/scene.h"

namespace {

enum : uint16_t {
  kChunkMain = 0x4D4D,
  kChunkEditor = 0x3D3D,
  kChunkObject = 0x4000,
  kChunkMesh = 0x4100,
  kChunkVertices = 0x4110,
  kChunkFaces = 0x4120,
};

constexpr uint32_t kChunkHeader = 6;

uint16_t read_u16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t read_u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
float read_f32(const uint8_t* p) {
  const uint32_t u = read_u32(p);
  float f;
  std::memcpy(&f, &u, 4);
  // A coordinate that is not a number would poison every later computation
  // (integer conversions, boxes, normals): it reads as 0.
  return std::isfinite(f) ? f : 0.0f;
}

// Coordinate times 1000, rounded to the nearest integer (ties to even, as the
// floating-point unit rounds), held inside the 32-bit range.
int32_t thousandths(float f) {
  const double v = std::nearbyint(double(f) * 1000.0);
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return int32_t(v);
}

struct VertexList {
  const uint8_t* first = nullptr;  // vertex 0
  uint32_t count = 0;              // vertices that lie inside the chunk and the file
};

// Writes the faces of a face list chunk at offset p (bounded by limit).
void emit_faces(const uint8_t* data, uint64_t p, uint64_t limit, const VertexList& vertices, ModelForm form,
                uint8_t* destination, uint32_t capacity, Model3dsWalk& walk) {
  if (p + kChunkHeader + 2 > limit) return;
  const uint32_t declared = read_u16(data + p + kChunkHeader);
  const uint64_t room = (limit - (p + kChunkHeader + 2)) / 8;
  const uint32_t faces = declared < room ? declared : uint32_t(room);
  const uint8_t* face = data + p + kChunkHeader + 2;
  for (uint32_t i = 0; i < faces; ++i, face += 8) {
    if (uint32_t(walk.triangles) >= capacity) return;
    const uint32_t index[3] = {read_u16(face), read_u16(face + 2), read_u16(face + 4)};
    if (index[0] >= vertices.count || index[1] >= vertices.count || index[2] >= vertices.count) continue;
    uint8_t* out = destination + uint64_t(walk.triangles) * kTriangleBytes;
    for (int k = 0; k < 3; ++k) {
      const uint8_t* v = vertices.first + uint64_t(index[k]) * 12;
      const float x = read_f32(v), y = read_f32(v + 4), z = read_f32(v + 8);
      if (form == ModelForm::floats) {
        const float scene[3] = {x, z, y};
        std::memcpy(out + 12 * k, scene, 12);
      } else {
        const int32_t ints[3] = {thousandths(x), thousandths(y), thousandths(z)};
        std::memcpy(out + 12 * k, ints, 12);
      }
    }
    ++walk.triangles;
  }
}

// Reads name whole into the file buffer; the number of bytes, or -1 when the
// file is missing or larger than the buffer. The first two bytes are cleared
// first, so an empty file reads as signature 0.
int64_t load_file(const TextValue& name) {
  uint8_t* buffer = area_base(Area::file_buffer);
  buffer[0] = buffer[1] = 0;
  const int32_t size = file_size(name);
  if (size < 0 || uint32_t(size) > kModel3dsFileLimit || uint32_t(size) > area_size(Area::file_buffer)) return -1;
  std::memset(buffer, 0, uint32_t(size));
  if (read_block(name, 0, uint32_t(size), buffer) != 0) return -1;
  return size;
}

}  // namespace

Model3dsWalk model_3ds_walk(const uint8_t* data, uint32_t size, ModelForm form, void* destination,
                            uint32_t capacity) {
  Model3dsWalk walk;
  if (!data || size < 2 || read_u16(data) != kChunkMain) return walk;
  uint8_t* out = static_cast<uint8_t*>(destination);
  if (!out) capacity = 0;
  // The main chunk's length bounds the walk, and so does the file.
  const uint64_t main_length = size >= kChunkHeader ? read_u32(data + 2) : 0;
  const uint64_t limit = main_length < size ? main_length : size;
  VertexList vertices;
  uint64_t p = kChunkHeader;
  while (p + 2 <= limit) {
    const uint16_t id = read_u16(data + p);
    if (id == kChunkEditor || id == kChunkMesh) {
      ++walk.chunks;
      // A new mesh starts without a vertex list: faces must refer to its own.
      if (id == kChunkMesh) vertices = VertexList{};
      p += kChunkHeader;
      continue;
    }
    if (id == kChunkObject) {
      ++walk.chunks;
      vertices = VertexList{};
      p += kChunkHeader;
      while (p < limit && data[p] != 0) ++p;
      ++p;  // past the name's terminating 0
      continue;
    }
    if (p + kChunkHeader > size) break;
    const uint32_t length = read_u32(data + p + 2);
    // A length shorter than its own header would never move the walk on.
    if (length < kChunkHeader) break;
    const uint64_t chunk_end = p + length < size ? p + length : size;
    if (id == kChunkVertices) {
      ++walk.chunks;
      vertices = VertexList{};
      if (p + kChunkHeader + 2 <= chunk_end) {
        const uint32_t declared = read_u16(data + p + kChunkHeader);
        const uint64_t room = (chunk_end - (p + kChunkHeader + 2)) / 12;
        vertices.first = data + p + kChunkHeader + 2;
        vertices.count = declared < room ? declared : uint32_t(room);
      }
    } else if (id == kChunkFaces) {
      ++walk.chunks;
      if (scene_load.model_preview_flag) {
        const int32_t declared = p + kChunkHeader + 2 <= chunk_end ? read_u16(data + p + kChunkHeader) : 0;
        if (declared >= kPreviewFaceLimit) {
          walk.triangles = 0;
          walk.aborted = true;
          return walk;
        }
        scene_load.model_preview_flag = false;
      }
      if (vertices.first) emit_faces(data, p, chunk_end, vertices, form, out, capacity, walk);
    }
    p += length;
  }
  walk.usable = walk.chunks >= 5 && (form == ModelForm::floats || walk.triangles > 0);
  return walk;
}

int32_t model_3ds_read(const TextValue& file, ModelForm form, void* destination, uint32_t capacity, bool* aborted) {
  if (aborted) *aborted = false;
  TextValue* name = text_take();
  text_copy(*name, file);
  int32_t result = 0;
  // The file itself, then the kit's default model once.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int64_t size = load_file(*name);
    if (size >= 0) {
      const Model3dsWalk walk =
          model_3ds_walk(area_base(Area::file_buffer), uint32_t(size), form, destination, capacity);
      if (walk.aborted) {
        if (aborted) *aborted = true;
        break;
      }
      if (walk.usable) {
        result = walk.triangles;
        break;
      }
    }
    text_copy(*name, file_state.base_folder);
    TextValue d = make_text("3dsfiles/default_.3ds");
    text_append(*name, d);
  }
  text_release(name);
  return result;
}
