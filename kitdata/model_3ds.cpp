// The kit's .3ds writer (see model_3ds.h). Standard library only.
#include "kitdata/model_3ds.h"

namespace kitdata {
namespace {

// A chunk: identifier, length including the 6-byte header, body.
Bytes chunk(uint16_t id, const Bytes& body) {
  Bytes b;
  put_u16(b, id);
  // The 6 is two identifier bytes plus four length bytes. A body must be complete before it is
  // wrapped, so nested chunks are built from the inside out.
  put_u32(b, uint32_t(body.size() + 6));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

void append(Bytes& to, const Bytes& from) { to.insert(to.end(), from.begin(), from.end()); }

// One triangle gives a 38-byte vertex body and a 10-byte face body, so the mesh body is 44 + 16 =
// 60 bytes.
Bytes object_chunk(const Object3ds& o) {
  Bytes vertex_body;
  put_u16(vertex_body, uint32_t(o.vertices.size()));
  for (const auto& v : o.vertices)
    for (float c : v) put_f32(vertex_body, c);
  Bytes face_body;
  put_u16(face_body, uint32_t(o.faces.size()));
  for (const auto& f : o.faces) {
    for (uint16_t i : f) put_u16(face_body, i);
    // A fourth word follows the three indices, making each face 8 bytes.
    put_u16(face_body, 7);
  }
  Bytes mesh;
  append(mesh, chunk(0x4110, vertex_body));
  append(mesh, chunk(0x4120, face_body));
  Bytes object(o.name.begin(), o.name.end());
  // The zero ends the name and marks where the mesh chunk starts.
  object.push_back(0);
  append(object, chunk(0x4100, mesh));
  return chunk(0x4000, object);
}

}  // namespace

Bytes model_3ds_file(const std::vector<Object3ds>& objects) {
  Bytes version;
  put_u32(version, 3);
  Bytes editor;
  append(editor, chunk(0x3D3E, version));  // mesh version
  for (const Object3ds& o : objects) append(editor, object_chunk(o));
  Bytes main;
  append(main, chunk(0x0002, version));  // file version
  append(main, chunk(0x3D3D, editor));
  // Wrapped last, so its length covers the whole file.
  return chunk(0x4D4D, main);
}

}  // namespace kitdata
