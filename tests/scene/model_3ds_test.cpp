// The .3ds reader: real files of other programs, the two output forms, the
// default-model replacement, malformed files, the preview limit and the
// model preview on the canvas.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scene/model_3ds.h"
#include "scene/model_fixture.h"
#include "ui/ui.h"

using namespace model_builder;

namespace {

class Model3ds : public ModelFixture {
 protected:
  std::vector<FloatTriangle> floats(const TextValue& file, uint32_t capacity = 40000) {
    std::vector<FloatTriangle> t(capacity);
    t.resize(size_t(model_3ds_read(file, ModelForm::floats, t.data(), capacity)));
    return t;
  }
  std::vector<IntegerTriangle> integers(const TextValue& file, uint32_t capacity = 40000) {
    std::vector<IntegerTriangle> t(capacity);
    t.resize(size_t(model_3ds_read(file, ModelForm::integers, t.data(), capacity)));
    return t;
  }
  // A walk over an exact-size copy, so that any read past the end is caught.
  Model3dsWalk walk(const std::string& bytes, ModelForm form, std::vector<IntegerTriangle>* out = nullptr) {
    std::vector<uint8_t> copy(bytes.begin(), bytes.end());
    std::vector<IntegerTriangle> t(64);
    const Model3dsWalk w = model_3ds_walk(copy.data(), uint32_t(copy.size()), form, t.data(), uint32_t(t.size()));
    t.resize(size_t(w.triangles));
    if (out) *out = t;
    return w;
  }
  std::vector<IntegerTriangle> default_model() { return integers(path("3dsfiles/default_.3ds")); }
};

const std::vector<V> kTriangle = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9.5f}};

bool same(const std::vector<IntegerTriangle>& a, const std::vector<IntegerTriangle>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

TEST_F(Model3ds, RealFilesGiveTheirTrianglesInBothForms) {
  REQUIRE_ASSETS();
  struct Case {
    const char* file;
    size_t triangles;
  };
  const Case cases[] = {{"test1.3ds", 108},   {"RotatingCube.3DS", 12}, {"cube_with_diffuse_texture.3DS", 12},
                        {"cubes_with_alpha.3DS", 60}, {"fels.3ds", 768}, {"CameraRollAnim.3ds", 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const TextValue file = make_text(test_support::assets_folder() + "3ds/" + c.file);
    const auto f = floats(file);
    const auto i = integers(file);
    ASSERT_EQ(f.size(), c.triangles);
    ASSERT_EQ(i.size(), c.triangles);
    // The same triangles in the same order: the integer form is the float
    // form's (x, z, y) times 1000, rounded.
    for (size_t t = 0; t < f.size(); ++t)
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(i[t].vertex[k][0], std::lrint(double(f[t].vertex[k][0]) * 1000));
        EXPECT_EQ(i[t].vertex[k][1], std::lrint(double(f[t].vertex[k][2]) * 1000));
        EXPECT_EQ(i[t].vertex[k][2], std::lrint(double(f[t].vertex[k][1]) * 1000));
      }
  }
}

TEST_F(Model3ds, ObjectsInFileOrderWithTheAxisChange) {
  const std::vector<V> second = {{-1, 0.0004f, -0.0006f}, {0, 0, 0}, {2.5f, 1, 0}};
  put("two.3ds", model(object("first", kTriangle, {{0, 1, 2}}) + object("second", second, {{2, 1, 0}})));
  const auto f = floats(path("two.3ds"));
  ASSERT_EQ(f.size(), 2u);
  // .3ds (1, 2, 3) is the scene's (1, 3, 2).
  EXPECT_EQ(f[0].vertex[0][0], 1.0f);
  EXPECT_EQ(f[0].vertex[0][1], 3.0f);
  EXPECT_EQ(f[0].vertex[0][2], 2.0f);
  EXPECT_EQ(f[1].vertex[0][0], 2.5f);  // the second object's face starts at its vertex 2
  const auto i = integers(path("two.3ds"));
  ASSERT_EQ(i.size(), 2u);
  const int32_t first[3] = {1000, 2000, 3000};
  EXPECT_EQ(0, std::memcmp(i[0].vertex[0], first, sizeof first));
  EXPECT_EQ(i[0].vertex[2][2], 9500);
  // Rounded to the nearest thousandth.
  EXPECT_EQ(i[1].vertex[2][0], -1000);
  EXPECT_EQ(i[1].vertex[2][1], 0);
  EXPECT_EQ(i[1].vertex[2][2], -1);
}

TEST_F(Model3ds, UnusableFilesAreReplacedByTheDefaultModel) {
  const auto fallback = default_model();
  ASSERT_EQ(fallback.size(), 12u);
  const std::string good = model(object("a", kTriangle, {{0, 1, 2}}));
  std::string wrong_signature = good;
  wrong_signature[0] = 0x4C;
  // Without the editor chunk only four chunks are counted.
  const std::string four_chunks = chunk(0x4D4D, object("a", kTriangle, {{0, 1, 2}}));
  // Every face names a vertex that is not there: no triangle.
  const std::string no_triangle = model(object("a", kTriangle, {{0, 1, 3}}));
  std::string too_large = good + std::string(kModel3dsFileLimit, '\0');
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {{"signature", wrong_signature}, {"four", four_chunks}, {"empty", ""},
                        {"none", no_triangle},          {"large", too_large}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(std::string(c.name) + ".3ds", c.bytes);
    EXPECT_TRUE(same(integers(path(std::string(c.name) + ".3ds")), fallback));
  }
  EXPECT_TRUE(same(integers(path("missing.3ds")), fallback));
  // In the float form a file of five chunks without a triangle is usable.
  put("none.3ds", no_triangle);
  EXPECT_EQ(floats(path("none.3ds")).size(), 0u);
  put("good.3ds", good);
  EXPECT_EQ(integers(path("good.3ds")).size(), 1u);
}

TEST_F(Model3ds, AMissingDefaultEndsTheReplacementWithNothing) {
  std::remove((base_ + "3dsfiles/default_.3ds").c_str());
  put("bad.3ds", "not a model");
  EXPECT_EQ(integers(path("bad.3ds")).size(), 0u);
  EXPECT_EQ(floats(path("missing.3ds")).size(), 0u);
}

TEST_F(Model3ds, MalformedChunksAreCutToTheFile) {
  std::vector<IntegerTriangle> t;
  // A vertex list that declares more vertices than it holds: only faces over
  // the vertices present are written.
  const std::string short_vertices = model(object("a", vertices(kTriangle, 40) + faces({{0, 1, 2}, {0, 1, 39}})));
  EXPECT_EQ(walk(short_vertices, ModelForm::integers, &t).triangles, 1);
  // A face list that declares more faces than it holds.
  const std::string short_faces = model(object("a", vertices(kTriangle) + faces({{0, 1, 2}, {2, 1, 0}}, 500)));
  EXPECT_EQ(walk(short_faces, ModelForm::integers).triangles, 2);
  // The second object has no vertex list of its own: its faces are not used,
  // not even over the first object's vertices.
  const std::string orphan = model(object("a", kTriangle, {{0, 1, 2}}) + object("b", faces({{0, 1, 2}})));
  EXPECT_EQ(walk(orphan, ModelForm::integers, &t).triangles, 1);
  // Truncated in the middle of a face list, the main length still the full one.
  const std::string whole = model(object("a", kTriangle, {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}}));
  const size_t cut = whole.find(std::string("\x20\x41", 2)) + 8 + 8 + 4;
  const Model3dsWalk truncated = walk(whole.substr(0, cut), ModelForm::integers);
  EXPECT_EQ(truncated.triangles, 1);
  EXPECT_TRUE(truncated.usable);
  // A length below the header's own size ends the walk instead of looping.
  const std::string stuck = model(object("a", kTriangle, {{0, 1, 2}}) + chunk(0x1234, "", 0) +
                                  object("b", kTriangle, {{0, 1, 2}}));
  EXPECT_EQ(walk(stuck, ModelForm::integers).triangles, 1);
  // A chunk length far past the file ends the walk; so does an object name
  // that runs to the end of the file.
  EXPECT_EQ(walk(model(chunk(0xB000, "keys", 0x7FFFFFF0) + object("a", kTriangle, {{0, 1, 2}})), ModelForm::floats)
                .triangles,
            0);
  EXPECT_EQ(walk(model(object("a", kTriangle, {{0, 1, 2}}) + chunk(0x4000, "open")), ModelForm::floats).triangles, 1);
  // Coordinates that are not numbers read as 0.
  const std::string nan = model(object("a", {{NAN, INFINITY, 1}, {0, 0, 0}, {1, 1, 1}}, {{0, 1, 2}}));
  ASSERT_EQ(walk(nan, ModelForm::integers, &t).triangles, 1);
  EXPECT_EQ(t[0].vertex[0][0], 0);
  EXPECT_EQ(t[0].vertex[0][1], 0);
  EXPECT_EQ(t[0].vertex[0][2], 1000);
}

TEST_F(Model3ds, TheDestinationHoldsNoMoreThanItsCapacity) {
  put("strip.3ds", strip(10));
  EXPECT_EQ(integers(path("strip.3ds"), 4).size(), 4u);
  EXPECT_EQ(floats(path("strip.3ds")).size(), 10u);
}

TEST_F(Model3ds, ThePreviewFlagRefusesFaceListsOf750) {
  put("749.3ds", strip(749));
  put("750.3ds", strip(750));
  bool aborted = true;
  std::vector<IntegerTriangle> t(1000);
  scene_load.model_preview_flag = true;
  EXPECT_EQ(model_3ds_read(path("749.3ds"), ModelForm::integers, t.data(), 1000, &aborted), 749);
  EXPECT_FALSE(aborted);
  EXPECT_FALSE(scene_load.model_preview_flag);
  scene_load.model_preview_flag = true;
  EXPECT_EQ(model_3ds_read(path("750.3ds"), ModelForm::integers, t.data(), 1000, &aborted), 0);
  EXPECT_TRUE(aborted);
  EXPECT_TRUE(scene_load.model_preview_flag);  // nothing counted, no default model read
  scene_load.model_preview_flag = false;
  EXPECT_EQ(model_3ds_read(path("750.3ds"), ModelForm::integers, t.data(), 1000), 750);
}

class ModelPreview : public Model3ds {
 protected:
  void SetUp() override {
    Model3ds::SetUp();
    canvas_init();
    canvas_clear();
    text_state_reset();
  }
  // Pixels of colour c inside and outside the rectangle.
  void count(int32_t c, int x1, int y1, int x2, int y2, int& inside, int& outside) {
    inside = outside = 0;
    for (int y = 0; y < kCanvasHeight; ++y)
      for (int x = 0; x < kCanvasWidth; ++x) {
        if (read_pixel(x, y) != c) continue;
        (x >= x1 && x <= x2 && y >= y1 && y <= y2 ? inside : outside)++;
      }
  }
};

TEST_F(ModelPreview, A749FaceModelIsDrawnAndA750FaceModelSkipped) {
  put("749.3ds", strip(749));
  put("750.3ds", strip(750));
  int inside, outside;
  EXPECT_EQ(model_preview(path("749.3ds"), false, 100, 100, 300, 200), 1);
  EXPECT_FALSE(scene_load.model_preview_flag);
  count(kColourWhite, 100, 100, 300, 200, inside, outside);
  EXPECT_GT(inside, 100);
  EXPECT_EQ(outside, 0);
  // The 1 x 1 m floor fills the height of the rectangle from its bottom-left
  // corner: (0, 0) at (100, 200), (1, 0) at (199, 200), (0, 1) at (100, 101)
  // (the scale 100 x 2^20 / 1000 is truncated, and so is each point).
  EXPECT_EQ(read_pixel(100, 200), kColourWhite);
  EXPECT_EQ(read_pixel(199, 200), kColourWhite);
  EXPECT_EQ(read_pixel(100, 101), kColourWhite);
  EXPECT_EQ(read_pixel(100, 100), kColourBlack);
  count(kColourWhite, 100, 100, 201, 200, inside, outside);
  EXPECT_EQ(outside, 0);

  canvas_clear();
  EXPECT_EQ(model_preview(path("750.3ds"), false, 100, 100, 300, 200), 0);
  EXPECT_FALSE(scene_load.model_preview_flag);
  count(kColourWhite, 0, 0, 639, 479, inside, outside);
  EXPECT_EQ(inside, 0);  // no wireframe
  count(ui_state.text_colour, 100, 100, 300, 200, inside, outside);
  EXPECT_GT(inside, 20);  // "Rendering skipped"
  EXPECT_EQ(outside, 0);
}

TEST_F(ModelPreview, AVisualPreviewsItsFirstFrameAndSkipsQuietlyInNarrowCells) {
  put("models/750.3ds", strip(750));
  put("models/749.3ds", strip(749, 2.0f));
  put("big.v3d", "1|x|./models/750.3ds\r\n");
  put("two.v3d", "1|x|./models/749.3ds\r\n1|x|./models/749.3ds\r\n2|x|./models/750.3ds\r\n");
  int inside, outside;
  // Too narrow for the text: the cell is only cleared.
  fill_rect(0, 0, 639, 479, 9);
  EXPECT_EQ(model_preview(path("big.v3d"), true, 10, 10, 110, 90), 0);
  count(kColourBlack, 10, 10, 110, 90, inside, outside);
  EXPECT_EQ(inside, 101 * 81);
  EXPECT_EQ(model_preview(path("big.v3d"), true, 10, 10, 111, 90), 0);
  count(ui_state.text_colour, 10, 10, 111, 90, inside, outside);
  EXPECT_GT(inside, 20);
  // Both parts of frame 1 are drawn; frame 2 is not read.
  canvas_clear();
  EXPECT_EQ(model_preview(path("two.v3d"), true, 0, 0, 200, 100), 1);
  count(kColourWhite, 0, 0, 200, 100, inside, outside);
  EXPECT_GT(inside, 100);
  EXPECT_EQ(outside, 0);
}

}  // namespace
