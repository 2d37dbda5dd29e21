// The .x reader on files built here: faces of any size, references by name
// and GUID, unknown objects, binary 64-bit floats, compressed blocks.
#include <gtest/gtest.h>

#include "platform/xfile/x_file.h"
#include "x_test_files.h"

using xtest::read_bytes;
using xtest::text_file;

namespace {

// A failed read is recorded together with the reader's reason, yet the XFile is still returned,
// because an ASSERT macro can't be used in a function that returns a value. A test that indexes
// into the result needs its own size check first.
XFile read_ok(const std::string& bytes) {
  XFile f;
  std::string reason;
  EXPECT_TRUE(read_bytes(bytes, f, reason)) << reason;
  return f;
}

// A square, a pentagon and a two-corner face, with normals per corner.
const char* const kPolygonMesh = R"(
Mesh polygons {
  6;
  0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;, 2;0;0;, 2;1;0;;
  3;
  4;0,1,2,3;,
  5;1,4,5,2,3;,
  2;4,5;;
  MeshNormals {
    2;
    0;0;1;, 0;0;-1;;
    3;
    4;0,0,0,0;,
    5;1,1,1,0,0;,
    2;1,1;;
  }
}
)";

}  // namespace

TEST(XFileRead, FacesOfAnyVertexCountAreFannedAndRememberTheirFace) {
  const XFile f = read_ok(text_file(kPolygonMesh));
  ASSERT_EQ(f.objects.size(), 1u);
  EXPECT_EQ(f.objects[0].kind, XObjectKind::mesh);
  const XMesh& m = f.meshes[0];
  // Running sums of the corner counts 4, 5 and 2, with one entry more than there are faces, so the
  // corners of face i run from entry i up to entry i + 1. The two-corner face keeps its place here
  // although it yields no triangle.
  EXPECT_EQ(m.face_starts, (std::vector<uint32_t>{0, 4, 9, 11}));
  struct Tri {
    uint32_t v[3];
    uint32_t n[3];
    uint32_t face;
  };
  // Each triangle joins a face's first corner to two neighbouring later ones, so n corners give n
  // - 2 triangles: 2 + 3 + 0 = 5. Normals follow the corner and not the vertex: triangle 1, 5, 2
  // uses corners 0, 2 and 3 of the pentagon, whose normal list 1,1,1,0,0 gives 1, 1, 0.
  const Tri want[] = {
      {{0, 1, 2}, {0, 0, 0}, 0}, {{0, 2, 3}, {0, 0, 0}, 0},  // the square
      {{1, 4, 5}, {1, 1, 1}, 1}, {{1, 5, 2}, {1, 1, 0}, 1},  // the pentagon
      {{1, 2, 3}, {1, 0, 0}, 1},
  };
  ASSERT_EQ(m.triangles.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i)
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(m.triangles[i].vertex[k], want[i].v[k]) << i;
      EXPECT_EQ(m.triangles[i].normal[k], want[i].n[k]) << i;
      EXPECT_EQ(m.triangles[i].face, want[i].face) << i;
    }
}

TEST(XFileRead, ReferencesFindEarlierObjectsByNameAndByGuid) {
  // Each object stands before the braces that refer to it, since a reference finds only what came
  // earlier. The material red is reached both ways, by its name and by its GUID.
  const XFile f = read_ok(text_file(R"(
template Extra { <11111111-2222-3333-4444-555555555555> DWORD a; [...] }
Material red { <aaaaaaaa-0000-0000-0000-000000000001> 1;0;0;1;; 5; 0;0;0;; 0;0;0;; TextureFilename { "red.bmp"; } }
Material blue { 0;0;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { "blue.bmp"; } }
Mesh shared { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;
  MeshMaterialList { 3; 1; 2;; { red } { <aaaaaaaa-0000-0000-0000-000000000001> } { blue } }
  Extra { 7; Unknown { { red } } }
}
Frame hinge { <bbbbbbbb-0000-0000-0000-000000000002> { shared } }
# comments of both kinds are skipped
Frame base-1 {   // names may hold '-'
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 5,6,7,1;; }
  { shared }
  { <bbbbbbbb-0000-0000-0000-000000000002> }
}
AnimationSet swing { Animation turn { { hinge } AnimationKey { 0; 1; 10; 4; 1, 0, 0, 0;;; } } }
AnimationSet again { { turn } }
)"));
  ASSERT_EQ(f.meshes.size(), 1u);
  const XMesh& m = f.meshes[0];
  ASSERT_EQ(m.materials.size(), 3u);
  EXPECT_EQ(f.materials[m.materials[0]].name, "red");
  EXPECT_EQ(f.materials[m.materials[1]].name, "red");
  EXPECT_EQ(f.materials[m.materials[2]].name, "blue");
  // The list reads as 3 materials, 1 face entry, index 2, so the single face uses the third
  // material, blue.
  EXPECT_EQ(m.face_materials, std::vector<uint32_t>{2});
  EXPECT_EQ(f.texture_names, (std::vector<std::string>{"red.bmp", "blue.bmp"}));
  ASSERT_EQ(f.templates.size(), 1u);
  EXPECT_EQ(f.templates[0].name, "Extra");
  EXPECT_EQ(f.templates[0].guid[15], 0x55);

  // Frames and meshes placed by reference: the mesh is shared, the frame copied.
  ASSERT_EQ(f.frames.size(), 2u);
  const XFrame& base = f.frames[1];
  EXPECT_EQ(base.name, "base-1");
  // Index 12 starts the fourth row of the matrix, 5,6,7,1, which holds the translation.
  EXPECT_EQ(base.matrix[12], 5.0f);
  EXPECT_EQ(base.meshes, std::vector<uint32_t>{0});
  ASSERT_EQ(base.frames.size(), 1u);
  EXPECT_EQ(base.frames[0].name, "hinge");
  // The placed copy keeps the id of the frame it came from, so an id stands for the source frame
  // and not for one placement of it.
  EXPECT_EQ(base.frames[0].id, f.frames[0].id);
  EXPECT_EQ(base.frames[0].meshes, std::vector<uint32_t>{0});

  ASSERT_EQ(f.animation_sets.size(), 2u);
  // The second set has no animation of its own but refers to turn, which is nested inside the
  // first. Both sets must therefore pass the same checks, and nested objects have to be findable
  // by name too.
  for (const XAnimationSet& set : f.animation_sets) {
    ASSERT_EQ(set.animations.size(), 1u);
    EXPECT_EQ(set.animations[0].name, "turn");
    EXPECT_EQ(set.animations[0].frame_name, "hinge");
    EXPECT_EQ(set.animations[0].frame_id, f.frames[0].id);
    ASSERT_EQ(set.animations[0].rotation_keys.size(), 1u);
    EXPECT_EQ(set.animations[0].rotation_keys[0].time, 10u);
  }
  // The five are the mesh, two frames and two animation sets. The template and the top-level
  // materials get no entry in objects.
  EXPECT_EQ(f.objects.size(), 5u);
}

TEST(XFileRead, MaterialListsWithFewerFaceEntriesRepeatTheLast) {
  // The material list reads as 2 materials, 1 face entry, index 1, while the mesh has 3 faces. The
  // colour block lists vertex 2 alone, yet the result must hold a colour for each of the 3
  // vertices.
  const XFile f = read_ok(text_file(R"(
Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 3; 3;0,1,2;, 3;0,1,2;, 3;0,1,2;;
  MeshMaterialList { 2; 1; 1;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } Material { 0;0;0;1;; 0; 0;0;0;; 0;0;0;; } }
  MeshVertexColors { 1; 2; 0.5; 0.25; 0; 1;;; }
}
)"));
  const XMesh& m = f.meshes[0];
  EXPECT_EQ(m.face_materials, (std::vector<uint32_t>{1, 1, 1}));
  ASSERT_EQ(m.vertex_colors.size(), 3u);
  EXPECT_EQ(m.vertex_colors[0].r, 1.0f);   // not listed: white
  EXPECT_EQ(m.vertex_colors[2].g, 0.25f);
}

TEST(XFileRead, BinaryFilesWith32And64BitFloatsReadAlike) {
  XFile got[2];
  for (int i = 0; i < 2; ++i) {
    xtest::Binary b;
    b.float_bits = i == 0 ? 32 : 64;
    b.name("Frame").name("arm").open();
    // 0.125 and the other fractions in this file are exact in 32 bits as well as in 64, so the
    // checks below can compare with EQ.
    b.name("FrameTransformMatrix").open().floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.125, -2, 3, 1}).close();
    b.name("Mesh").open().ints({3}).floats({0, 0, 0, 1.5, 0, 0, 0, 2.25, 0}).ints({1, 3, 0, 1, 2});
    b.name("MeshMaterialList").open().ints({1, 1, 0});
    b.name("Material").name("steel").open().floats({0.5, 0.5, 0.5, 1, 8, 1, 1, 1, 0, 0, 0});
    b.name("TextureFilename").open().string("steel.bmp").close();
    // Closes Material, MeshMaterialList, Mesh and Frame, in that order.
    b.close().close().close().close();
    b.name("AnimationSet").open().name("Animation").open();
    b.open().name("arm").close();
    b.name("AnimationOptions").open().ints({0, 1}).close();
    // Key type 2 is position, with 2 keys, and each key is a time, a value count of 3 and the
    // values. Integers and floats go in separate lists, so the second key's 30 and 3 start a new
    // integer list.
    b.name("AnimationKey").open().ints({2, 2, 0, 3}).floats({1, 2, 3}).ints({30, 3}).floats({4, 5, 6}).close();
    b.close().close();
    got[i] = read_ok(b.file());
  }
  for (const XFile& f : got) {
    EXPECT_EQ(f.format, XFormat::binary);
    ASSERT_EQ(f.frames.size(), 1u);
    EXPECT_EQ(f.frames[0].name, "arm");
    EXPECT_EQ(f.frames[0].matrix[12], 0.125f);
    ASSERT_EQ(f.meshes.size(), 1u);
    EXPECT_EQ(f.meshes[0].positions[2].y, 2.25f);
    EXPECT_EQ(f.meshes[0].triangles.size(), 1u);
    EXPECT_EQ(f.materials[0].texture_name, "steel.bmp");
    EXPECT_EQ(f.materials[0].power, 8.0f);
    ASSERT_EQ(f.animation_sets.size(), 1u);
    const XAnimation& a = f.animation_sets[0].animations[0];
    EXPECT_EQ(a.frame_name, "arm");
    EXPECT_FALSE(a.open);
    EXPECT_FALSE(a.spline_positions);
    ASSERT_EQ(a.position_keys.size(), 2u);
    EXPECT_EQ(a.position_keys[1].time, 30u);
    EXPECT_EQ(a.position_keys[1].value.z, 6.0f);
  }
  EXPECT_EQ(got[0].float_bits, 32u);
  EXPECT_EQ(got[1].float_bits, 64u);
}

TEST(XFileRead, CompressedBlocksUseTheBlocksBeforeThemAsDictionary) {
  // Many alike frames: later blocks are mostly back-references into the
  // block before, so a reader that ignored the history would fail.
  std::string body;
  for (int i = 0; i < 400; ++i)
    body += "Frame f" + std::to_string(i) + " { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0," +
            std::to_string(i) + ",0,0,1;; } }\n";
  const XFile plain = read_ok(text_file(body));
  // The body is 30,180 bytes, so these sizes give 59 blocks, 8 blocks and a single one. The last
  // case covers a file whose only block has no history.
  for (size_t block : {size_t(512), size_t(4096), size_t(32768)}) {
    SCOPED_TRACE(block);
    const XFile packed = read_ok(xtest::compressed_file(body, true, block));
    EXPECT_TRUE(packed.compressed);
    EXPECT_EQ(packed.format, XFormat::text);
    ASSERT_EQ(packed.frames.size(), plain.frames.size());
    EXPECT_EQ(packed.frames[399].name, "f399");
    EXPECT_EQ(packed.frames[399].matrix[12], 399.0f);
  }
}

TEST(XFileRead, UnknownObjectsAreSkippedInBothForms) {
  // The brace inside the string must not end Mystery, and { also } names nothing that exists, so
  // references within a skipped object must not be looked up.
  const XFile t = read_ok(text_file(R"(
Header { 1; 0; 1; }
Mystery named { "a } in a string"; { also } Nested { 1.5; 2; <11111111-2222-3333-4444-555555555555> } }
Frame kept { Gadget { 1; 2; 3; } }
)"));
  ASSERT_EQ(t.frames.size(), 1u);
  EXPECT_EQ(t.frames[0].name, "kept");
  EXPECT_EQ(t.objects.size(), 1u);

  xtest::Binary b;
  // The string holds a brace here too. Skipping has to go by tokens and match the close of the
  // nested Inner before that of Mystery.
  b.name("Mystery").open().ints({1, 2, 3}).floats({1, 2}).string("}").name("Inner").open().close().close();
  b.name("Frame").name("kept").open().close();
  const XFile bin = read_ok(b.file());
  ASSERT_EQ(bin.frames.size(), 1u);
  EXPECT_EQ(bin.frames[0].name, "kept");
}

TEST(XFileRead, FramesNestUpToTheDepthLimit) {
  std::string body;
  // Exactly kXMaxDepth frames are open at once, the deepest nesting that must still be read. The
  // refusal tests go one deeper.
  for (uint32_t i = 0; i < kXMaxDepth; ++i) body += "Frame n" + std::to_string(i) + " {\n";
  for (uint32_t i = 0; i < kXMaxDepth; ++i) body += "}\n";
  const XFile f = read_ok(text_file(body));
  const XFrame* at = &f.frames[0];
  uint32_t depth = 1;
  while (!at->frames.empty()) {
    at = &at->frames[0];
    ++depth;
  }
  EXPECT_EQ(depth, kXMaxDepth);
  EXPECT_EQ(at->name, "n" + std::to_string(kXMaxDepth - 1));
}
