// The .x reader on real files written by other programs: the cube in its
// three forms, frames and materials, vertex colours, animation sets.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/xfile/x_file.h"
#include "support/test_support.h"

namespace {

// Loads .x files from the assets folder through x_file_read_path and checks the resulting XFile
// against literal values, or one form of a model against another. REQUIRE_ASSETS opens each test,
// ahead of the first load. A failed read is recorded by load as a non-fatal failure and the XFile
// is still returned, so tests go on and use ASSERT on many sizes before indexing. Frames form a
// tree that each_frame and find_frame walk, while meshes and materials sit in file-wide lists and
// are reached by index.
XFile load(const char* name) {
  XFile f;
  std::string reason;
  EXPECT_TRUE(x_file_read_path(test_support::assets_folder() + "x/" + name, f, reason)) << name << ": " << reason;
  return f;
}

// Every frame of a hierarchy, depth first.
void each_frame(const XFrame& f, const std::function<void(const XFrame&)>& visit) {
  // The parent comes before its children, so find_frame meets an outer frame before a nested one
  // of the same name.
  visit(f);
  for (const XFrame& c : f.frames) each_frame(c, visit);
}

// Returns the first match in depth-first order, or null if no frame has the name. The pointer
// leads into the file's own frame vectors, so the XFile must outlive it and a temporary must not
// be passed.
const XFrame* find_frame(const XFile& file, const std::string& name) {
  const XFrame* found = nullptr;
  for (const XFrame& top : file.frames)
    each_frame(top, [&](const XFrame& f) {
      // The walk cannot stop early, so the test on found keeps later frames of the same name from
      // replacing the first.
      if (!found && f.name == name) found = &f;
    });
  return found;
}

// Coordinates may differ by 1e-5, since one side may come from decimal text and the other from
// binary floats; indices must match exactly. A failed ASSERT leaves only this function, and the
// calling test carries on.
void expect_same_mesh(const XMesh& a, const XMesh& b) {
  EXPECT_EQ(a.name, b.name);
  // Equal sizes are required here because the loop indexes both vectors by a's count.
  ASSERT_EQ(a.positions.size(), b.positions.size());
  for (size_t i = 0; i < a.positions.size(); ++i) {
    EXPECT_NEAR(a.positions[i].x, b.positions[i].x, 1e-5) << i;
    EXPECT_NEAR(a.positions[i].y, b.positions[i].y, 1e-5) << i;
    EXPECT_NEAR(a.positions[i].z, b.positions[i].z, 1e-5) << i;
  }
  EXPECT_EQ(a.face_starts, b.face_starts);
  EXPECT_EQ(a.face_vertices, b.face_vertices);
  EXPECT_EQ(a.face_normals, b.face_normals);
  ASSERT_EQ(a.normals.size(), b.normals.size());
  for (size_t i = 0; i < a.normals.size(); ++i) {
    EXPECT_NEAR(a.normals[i].x, b.normals[i].x, 1e-5) << i;
    EXPECT_NEAR(a.normals[i].y, b.normals[i].y, 1e-5) << i;
    EXPECT_NEAR(a.normals[i].z, b.normals[i].z, 1e-5) << i;
  }
  ASSERT_EQ(a.triangles.size(), b.triangles.size());
  for (size_t i = 0; i < a.triangles.size(); ++i)
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(a.triangles[i].vertex[k], b.triangles[i].vertex[k]);
      EXPECT_EQ(a.triangles[i].normal[k], b.triangles[i].normal[k]);
    }
  // Texture coordinates and materials are compared by count alone; the caller checks some material
  // values itself.
  EXPECT_EQ(a.texture_coords.size(), b.texture_coords.size());
  EXPECT_EQ(a.materials.size(), b.materials.size());
  EXPECT_EQ(a.face_materials, b.face_materials);
}

}  // namespace

TEST(XFileAssets, CubeInTextBinaryAndCompressedFormsGivesOneMesh) {
  REQUIRE_ASSETS();
  const XFile text = load("test_cube_text.x");
  const XFile binary = load("test_cube_binary.x");
  const XFile packed = load("test_cube_compressed.x");
  EXPECT_EQ(text.format, XFormat::text);
  EXPECT_EQ(binary.format, XFormat::binary);
  // Compression is a flag apart from the format: the compressed cube also reports binary, with
  // compressed set.
  EXPECT_FALSE(binary.compressed);
  EXPECT_EQ(packed.format, XFormat::binary);
  EXPECT_TRUE(packed.compressed);

  // Root (turning y into z) holds Cube, which holds the mesh.
  ASSERT_EQ(text.objects.size(), 1u);
  ASSERT_EQ(text.frames.size(), 1u);
  const XFrame& root = text.frames[0];
  EXPECT_EQ(root.name, "Root");
  // In a flat 4 × 4 matrix, elements 5, 6 and 9 are (1,1), (1,2) and (2,1): y keeps nothing of
  // itself, and y and z change places.
  EXPECT_EQ(root.matrix[5], 0.0f);
  EXPECT_EQ(root.matrix[6], 1.0f);
  EXPECT_EQ(root.matrix[9], 1.0f);
  ASSERT_EQ(root.frames.size(), 1u);
  EXPECT_EQ(root.frames[0].name, "Cube");
  ASSERT_EQ(root.frames[0].meshes.size(), 1u);

  // A frame stores mesh numbers, not meshes; each one indexes the file's list.
  const XMesh& cube = text.meshes[root.frames[0].meshes[0]];
  // Six sides with four corners of their own give 24 positions, and two triangles a side give 12.
  EXPECT_EQ(cube.positions.size(), 24u);
  EXPECT_EQ(cube.triangles.size(), 12u);
  EXPECT_EQ(cube.positions[0].x, -1.0f);
  EXPECT_EQ(cube.positions[0].z, 1.0f);
  EXPECT_EQ(cube.triangles[0].vertex[1], 2u);
  EXPECT_EQ(cube.normals.size(), 24u);
  EXPECT_EQ(cube.normals[0].y, -1.0f);
  ASSERT_EQ(cube.materials.size(), 1u);
  ASSERT_EQ(cube.face_materials.size(), 12u);
  const XMaterial& m = text.materials[cube.materials[0]];
  EXPECT_EQ(m.name, "Material");
  EXPECT_NEAR(m.face_color.r, 0.639216, 1e-6);
  // Floats near 96 lie about 7.6e-6 apart, so the 1e-6 used for the colours would be too tight
  // here.
  EXPECT_NEAR(m.power, 96.07843, 1e-4);
  EXPECT_NEAR(m.specular.g, 0.498039, 1e-6);

  for (const XFile* other : {&binary, &packed}) {
    ASSERT_EQ(other->frames.size(), 1u);
    ASSERT_EQ(other->frames[0].frames.size(), 1u);
    // Matrix elements are compared exactly, unlike the mesh coordinates.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(other->frames[0].matrix[i], root.matrix[i]) << i;
    ASSERT_EQ(other->meshes.size(), 1u);
    expect_same_mesh(cube, other->meshes[0]);
    ASSERT_EQ(other->materials.size(), 1u);
    EXPECT_NEAR(other->materials[0].face_color.r, m.face_color.r, 1e-6);
    EXPECT_NEAR(other->materials[0].power, m.power, 1e-4);
    EXPECT_EQ(other->ticks_per_second, 24u);
  }

  // The binary GUIDs come out in the order the text writes them.
  ASSERT_EQ(text.templates.size(), binary.templates.size());
  EXPECT_EQ(text.templates[0].name, "XSkinMeshHeader");
  const uint8_t skin_header[16] = {0x3c, 0xf1, 0x69, 0xce, 0xff, 0x7c, 0x44, 0xab,
                                   0x93, 0xc0, 0xf7, 0x8f, 0x62, 0xd1, 0x72, 0xe2};
  for (size_t t = 0; t < text.templates.size(); ++t) {
    EXPECT_EQ(text.templates[t].name, binary.templates[t].name);
    EXPECT_EQ(0, std::memcmp(text.templates[t].guid, binary.templates[t].guid, 16)) << t;
  }
  // The loop would also pass if both readers swapped bytes in the same way; this literal fixes the
  // actual order.
  EXPECT_EQ(0, std::memcmp(binary.templates[0].guid, skin_header, 16));
}

TEST(XFileAssets, TestModelGivesItsFrameMeshAndTexturedMaterial) {
  REQUIRE_ASSETS();
  const XFile f = load("test.x");
  ASSERT_EQ(f.frames.size(), 1u);
  EXPECT_EQ(f.frames[0].name, "pCube1");
  ASSERT_EQ(f.frames[0].meshes.size(), 1u);
  const XMesh& mesh = f.meshes[f.frames[0].meshes[0]];
  EXPECT_EQ(mesh.name, "pCubeShape1");
  EXPECT_EQ(mesh.positions.size(), 24u);
  EXPECT_EQ(mesh.triangles.size(), 12u);
  EXPECT_NEAR(mesh.positions[2].y, 0.960307, 1e-6);
  ASSERT_EQ(mesh.texture_coords.size(), 24u);
  EXPECT_NEAR(mesh.texture_coords[1].u, 0.280665, 1e-6);
  // A negative coordinate must come through as stored, neither wrapped nor clamped to 0..1.
  EXPECT_NEAR(mesh.texture_coords[1].v, -0.358017, 1e-6);
  ASSERT_EQ(mesh.materials.size(), 1u);
  const XMaterial& m = f.materials[mesh.materials[0]];
  EXPECT_NEAR(m.face_color.g, 0.8, 1e-6);
  EXPECT_EQ(m.face_color.a, 1.0f);
  // The exporter doubled the backslash of ".\test.png".
  EXPECT_EQ(m.texture_name, ".\\test.png");
  // The file-wide list holds the same string as the material. Each doubled backslash in the
  // literal is a single one in the data.
  EXPECT_EQ(f.texture_names, std::vector<std::string>{".\\test.png"});
}

TEST(XFileAssets, KwxportCubeGivesVertexColoursAndThreeMaterials) {
  REQUIRE_ASSETS();
  const XFile f = load("kwxport_test_cubewithvcolors.x");
  ASSERT_EQ(f.frames.size(), 1u);
  EXPECT_EQ(f.frames[0].name, "Box01");
  // Elements 12 to 14 hold the translation, so this is its y part.
  EXPECT_NEAR(f.frames[0].matrix[13], -0.492126, 1e-6);
  ASSERT_EQ(f.meshes.size(), 1u);
  const XMesh& mesh = f.meshes[0];
  // There is one colour per position, so a vertex number indexes both lists.
  ASSERT_EQ(mesh.vertex_colors.size(), mesh.positions.size());
  struct Case {
    uint32_t vertex;
    XColor color;
  };
  for (const Case& c : {Case{0, {1, 0, 0, 1}}, Case{1, {1, 1, 1, 1}}, Case{6, {0, 1, 0, 1}},
                        Case{21, {1, 0, 0, 1}}, Case{23, {0, 1, 0, 1}}}) {
    const XColor& got = mesh.vertex_colors[c.vertex];
    // Exact comparison works because 0 and 1 have exact float values.
    EXPECT_EQ(got.r, c.color.r) << c.vertex;
    EXPECT_EQ(got.g, c.color.g) << c.vertex;
    EXPECT_EQ(got.b, c.color.b) << c.vertex;
    EXPECT_EQ(got.a, c.color.a) << c.vertex;
  }
  ASSERT_EQ(mesh.materials.size(), 3u);
  EXPECT_EQ(f.materials[mesh.materials[0]].name, "bottom");
  EXPECT_EQ(f.materials[mesh.materials[2]].name, "side");
  EXPECT_NEAR(f.materials[mesh.materials[1]].power, 52.999996, 1e-4);
  // Each entry picks from the mesh's own material list, which in turn indexes the file's: face 2
  // holds 1, so it uses mesh.materials[1], the one with power 52.999996.
  EXPECT_EQ(mesh.face_materials, (std::vector<uint32_t>{0, 0, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2}));
  ASSERT_EQ(f.texture_names.size(), 3u);
  // The path is kept whole, folders included, not cut down to the file name.
  EXPECT_EQ(f.texture_names[1], "C:\\code\\sourceforge\\kwxport\\trunkMerged\\test\\data\\top.tga");
}

TEST(XFileAssets, AnimatedModelsGiveTheirSetsWithKeysOnRealFrames) {
  REQUIRE_ASSETS();
  struct Case {
    const char* file;
    std::vector<std::string> sets;
    size_t first_set_animations;
    uint32_t ticks;
  };
  const Case cases[] = {
      {"anim_test.x", {"cylinder_test"}, 4, 24},
      {"Testwuson.X", {"Wuson_Run", "Wuson_Walk", "Wuson_Bind"}, 39, 4800},
      {"BCN_Epileptic.X", {"Epileptisch"}, 57, 4800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const XFile f = load(c.file);
    EXPECT_EQ(f.ticks_per_second, c.ticks);
    ASSERT_EQ(f.animation_sets.size(), c.sets.size());
    size_t set_objects = 0;
    for (const XObject& o : f.objects)
      if (o.kind == XObjectKind::animation_set) {
        // An object's index counts within its own kind, so the three sets of Testwuson.X must be
        // numbered 0, 1, 2 in the order met.
        EXPECT_EQ(o.index, set_objects++);
      }
    EXPECT_EQ(set_objects, c.sets.size());
    for (size_t s = 0; s < c.sets.size(); ++s) EXPECT_EQ(f.animation_sets[s].name, c.sets[s]);
    EXPECT_EQ(f.animation_sets[0].animations.size(), c.first_set_animations);
    for (const XAnimationSet& set : f.animation_sets)
      for (const XAnimation& a : set.animations) {
        // Each animation drives a frame of the file's hierarchy.
        const XFrame* frame = find_frame(f, a.frame_name);
        // The frame is dereferenced next, so a missing one ends the whole test, including the
        // files still to come.
        ASSERT_NE(frame, nullptr) << a.name << " moves " << a.frame_name;
        // With repeated frame names, the id must be that of the first one depth first, as
        // find_frame returns it.
        EXPECT_EQ(frame->id, a.frame_id);
        // Scale keys alone would not satisfy this.
        EXPECT_FALSE(a.rotation_keys.empty() && a.position_keys.empty() && a.matrix_keys.empty()) << a.name;
      }
  }
}

TEST(XFileAssets, AnimationKeysCarryTheirTimesValuesAndOptions) {
  REQUIRE_ASSETS();
  const XFile cylinder = load("anim_test.x");
  const XAnimation& joint2 = cylinder.animation_sets[0].animations[1];
  EXPECT_EQ(joint2.frame_name, "joint2");
  EXPECT_FALSE(joint2.has_options);
  ASSERT_EQ(joint2.rotation_keys.size(), 24u);
  EXPECT_EQ(joint2.rotation_keys[1].time, 2u);
  // w² + z² is about 1, so this is a unit quaternion turning about 5.8 degrees around z. Its
  // negative w must survive, although negating all four parts would give the same rotation.
  EXPECT_NEAR(joint2.rotation_keys[1].w, -0.998708, 1e-6);
  EXPECT_NEAR(joint2.rotation_keys[1].z, -0.050813, 1e-6);
  ASSERT_EQ(joint2.position_keys.size(), 24u);
  EXPECT_NEAR(joint2.position_keys[0].value.x, 3.043184, 1e-6);
  EXPECT_EQ(joint2.scale_keys.size(), 24u);
  const XFrame* j2 = find_frame(cylinder, "joint2");
  ASSERT_NE(j2, nullptr);
  // The frame's x translation equals the x of the first position key checked above.
  EXPECT_NEAR(j2->matrix[12], 3.043184, 1e-6);
  EXPECT_EQ(find_frame(cylinder, "joint1")->frames.size(), 1u);

  const XFile wuson = load("Testwuson.X");
  const XAnimation& run = wuson.animation_sets[0].animations[0];
  EXPECT_EQ(run.name, "Anim-Wuson_Run-Wuson");
  EXPECT_EQ(run.frame_name, "Wuson");
  // has_options separates an animation that carries options from one without, such as joint2.
  EXPECT_TRUE(run.has_options);
  EXPECT_TRUE(run.open);
  EXPECT_TRUE(run.spline_positions);
  ASSERT_EQ(run.rotation_keys.size(), 1u);
  // Equal sizes of w and x, each about √½, make a quarter turn around x.
  EXPECT_NEAR(run.rotation_keys[0].w, 0.707107, 1e-6);
  EXPECT_NEAR(run.rotation_keys[0].x, -0.707107, 1e-6);
  ASSERT_EQ(run.scale_keys.size(), 1u);
  EXPECT_EQ(run.scale_keys[0].value.y, 1.0f);
}
