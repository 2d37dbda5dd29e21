// The DirectX .x model file reader: text, binary and MSZip-compressed files
// read into plain structs (frames, meshes, materials, animation sets) that the
// retained-mode scene turns into its own objects. Depends on zlib only.
//
// How the scene library uses the result: a frame load hands each entry of
// XFile::objects to the load callback (a frame with its hierarchy, a lone
// mesh as a visual, an animation set); a mesh-builder load takes the meshes
// of XFile::meshes. Texture names are in each XMaterial and, once each, in
// XFile::texture_names for the texture callback.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// "No index": a triangle corner without a normal, an animation without a frame.
constexpr uint32_t kXNone = 0xFFFFFFFFu;

// Limits that keep a malformed file from taking unbounded time or memory.
constexpr uint32_t kXMaxDepth = 64;                     // nested data objects, also frame hierarchies
constexpr size_t kXMaxInflated = size_t(64) << 20;      // bytes of a compressed file once inflated
constexpr size_t kXMaxFileBytes = size_t(256) << 20;    // bytes x_file_read_path accepts

struct XVec2 {
  float u = 0, v = 0;
};
struct XVec3 {
  float x = 0, y = 0, z = 0;
};
struct XRgb {
  float r = 0, g = 0, b = 0;
};
struct XColor {
  float r = 1, g = 1, b = 1, a = 1;
};

// A Material object: the colours and texture of a face.
struct XMaterial {
  std::string name;           // "" for an unnamed inline material
  XColor face_color;          // RGBA; alpha 1 is opaque
  float power = 0;            // specular exponent
  XRgb specular;
  XRgb emissive;
  // The first TextureFilename inside the material, "" when none. Writers that
  // escape backslashes ("C:\\maps\\a.bmp") have them collapsed to one.
  std::string texture_name;
};

// One triangle of a mesh. Faces of n vertices are cut as fans around their
// first corner: (a b c d e) gives (a b c), (a c d), (a d e).
struct XTriangle {
  uint32_t vertex[3] = {0, 0, 0};                // indices into XMesh::positions
  uint32_t normal[3] = {kXNone, kXNone, kXNone};  // indices into XMesh::normals, kXNone without normals
  uint32_t face = 0;                             // the face it was cut from
};

// A Mesh object with what its MeshNormals, MeshTextureCoords,
// MeshVertexColors and MeshMaterialList children gave. This is the shape of a
// retained-mode mesh builder: per-vertex positions, colours and texture
// coordinates, faces as lists of (vertex, normal) corners.
struct XMesh {
  std::string name;
  std::vector<XVec3> positions;
  // Faces as stored: face f has the corners face_starts[f] .. face_starts[f+1]-1
  // of face_vertices. face_starts always begins with 0, so the face count is
  // face_starts.size() - 1. Faces of fewer than 3 vertices give no triangle.
  std::vector<uint32_t> face_starts{0};
  std::vector<uint32_t> face_vertices;
  // Normal index of each corner, parallel to face_vertices; empty without MeshNormals.
  std::vector<uint32_t> face_normals;
  std::vector<XVec3> normals;
  std::vector<XTriangle> triangles;
  std::vector<XVec2> texture_coords;   // one per vertex, or empty
  std::vector<XColor> vertex_colors;   // one per vertex, or empty; vertices the file leaves out are white
  // The material list: indices into XFile::materials in the list's order, and
  // for every face an index into this list. Empty without a MeshMaterialList.
  // A list with fewer face entries than faces gives the remaining faces its
  // last entry (0 when it has none).
  std::vector<uint32_t> materials;
  std::vector<uint32_t> face_materials;
};

// A Frame object. The matrix is stored as the file gives it: 16 floats, row
// by row, for row vectors (p' = p * M, translation in matrix[12..14]); the
// identity when the frame has no FrameTransformMatrix.
struct XFrame {
  std::string name;
  // The frames of a file are numbered from 0 in the order they begin in the
  // file. A frame placed again by a reference keeps the number of its
  // definition. XAnimation::frame_id uses it.
  uint32_t id = 0;
  float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::vector<XFrame> frames;     // child frames, in file order
  std::vector<uint32_t> meshes;   // its visuals: indices into XFile::meshes
};

// Keys of an AnimationKey, by its key type: 0 rotation, 1 scale, 2 position,
// 3 or 4 matrix. Times are in the file's animation ticks.
struct XRotationKey {
  uint32_t time = 0;
  float w = 1, x = 0, y = 0, z = 0;   // quaternion as stored: w first
};
struct XVectorKey {
  uint32_t time = 0;
  XVec3 value;
};
struct XMatrixKey {
  uint32_t time = 0;
  float matrix[16] = {};
};

// An Animation object: the keys of one frame.
struct XAnimation {
  std::string name;
  std::string frame_name;          // the referenced frame's name, "" when none
  uint32_t frame_id = kXNone;      // the referenced frame's XFrame::id
  // AnimationOptions: openclosed 1 = open (time does not wrap), 0 = closed;
  // positionquality 0 = spline positions, 1 = linear. Without the object the
  // animation is closed with linear positions.
  bool has_options = false;
  bool open = false;
  bool spline_positions = false;
  std::vector<XRotationKey> rotation_keys;
  std::vector<XVectorKey> scale_keys;
  std::vector<XVectorKey> position_keys;
  std::vector<XMatrixKey> matrix_keys;
};

struct XAnimationSet {
  std::string name;
  std::vector<XAnimation> animations;
};

enum class XObjectKind : uint8_t { frame, mesh, animation_set };

// A top-level object handed to the load callback: index into XFile::frames,
// XFile::meshes or XFile::animation_sets by kind.
struct XObject {
  XObjectKind kind = XObjectKind::frame;
  uint32_t index = 0;
};

struct XTemplate {
  std::string name;
  uint8_t guid[16] = {};   // in the written order: 3d82ab46-62da-... gives 3d 82 ab 46 62 da ...
};

enum class XFormat : uint8_t { text, binary };

struct XFile {
  XFormat format = XFormat::text;
  bool compressed = false;
  uint32_t float_bits = 32;                  // 32 or 64, as the header says
  std::vector<XObject> objects;              // top-level frames, meshes and animation sets, in file order
  std::vector<XFrame> frames;                // the top-level frames with their hierarchies
  std::vector<XMesh> meshes;                 // every mesh, wherever it stands, in the order read
  std::vector<XMaterial> materials;          // every material, in the order read
  std::vector<XAnimationSet> animation_sets; // the top-level animation sets
  std::vector<std::string> texture_names;    // every distinct texture name, first seen first
  std::vector<XTemplate> templates;          // the templates the file declares
  uint32_t ticks_per_second = 0;             // AnimTicksPerSecond, 0 when absent
};

// Reads a whole .x file from memory. Data objects of the standard templates
// above are read; any other data object is skipped whole; references by name
// or by GUID must name an object met earlier. On failure `file` is left
// unchanged and `reason` says what is wrong and where ("line 12: ...",
// "byte 300: ...").
bool x_file_read(const uint8_t* data, size_t size, XFile& file, std::string& reason);
// Reads the file at `path` (at most kXMaxFileBytes) with x_file_read.
bool x_file_read_path(const std::string& path, XFile& file, std::string& reason);
