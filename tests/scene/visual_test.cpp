// Visuals without the scene library: the .v3d counts and part lines, the
// "d3v." frame resources with their polygon records and shared vertices,
// the resource phase's builder, reading a part for meshing, the view class,
// and the editing operations on a .v3d file.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "scene/model_fixture.h"
#include "scene/visual.h"
#include "support/write_faults.h"

using namespace model_builder;

namespace {

// A part line: the default part record with some fields changed.
std::string part_line(int frame, const std::map<int, std::string>& fields = {}) {
  TextValue line = make_text(std::to_string(frame) + kDefaultPartRecord);
  for (const auto& [n, v] : fields) line = field_set(line, n, make_text(v), '|');
  return text_string(line) + "\r\n";
}

class Visuals : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    put("models/tri.3ds", model(object("t", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {{0, 1, 2}})));
    put("models/cube.3ds", get("3dsfiles/default_.3ds"));
    put("models/three.3ds",
        model(object("a", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 0, 0}}, {{0, 1, 2}, {1, 3, 2}, {1, 4, 3}})));
    put("models/two.3ds", model(object("b", {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}, {1, 1, 5}}, {{0, 1, 2}, {1, 3, 2}})));
  }
  std::string src(const std::string& model) { return "./models/" + model; }
  VisualFrameEntry& entry(int slot) { return *reinterpret_cast<VisualFrameEntry*>(&resource_entry(slot)); }
};

TEST_F(Visuals, FramesAreGroupsOfLinesAndSlotsTheLargestNumber) {
  put("v.v3d", part_line(1, {{3, src("tri.3ds")}}) + part_line(1, {{3, ".\\models\\cube.3ds"}}) + part_line(2) +
                   part_line(3));
  EXPECT_EQ(visual_frame_count(path("v.v3d")), 3);
  EXPECT_EQ(visual_slot_count(path("v.v3d")), 3);
  TextValue line;
  int32_t frames = 0, parts = 0;
  ASSERT_TRUE(visual_find_part(path("v.v3d"), 1, 2, line, &frames, &parts));
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(parts, 2);
  // "\" becomes "/" and "./" the base folder.
  EXPECT_EQ(text_string(field_get(line, 3, '|')), base_ + "models/cube.3ds");
  EXPECT_EQ(text_string(visual_part_source(path("v.v3d"), 1, 1)), base_ + "models/tri.3ds");
  EXPECT_FALSE(visual_find_part(path("v.v3d"), 1, 3, line, nullptr, &parts));
  EXPECT_EQ(parts, 2);
  EXPECT_EQ(text_len(visual_part_source(path("v.v3d"), 4, 1)), 0);

  struct Case {
    std::vector<int> numbers;
    int32_t frames, slots;
  };
  const Case cases[] = {
      {{1, 2, 1, 2}, 4, 2},  // a number coming back starts a new group
      {{1, 5}, 2, 5},
      {{0, 1, 0, 1, -3, 2}, 2, 2},  // lines numbered 0 or less belong to no frame
      {{0}, 0, 1},
      {{}, 0, 1},
  };
  for (const Case& c : cases) {
    std::string text;
    for (int n : c.numbers) text += part_line(n);
    put("c.v3d", text + "\r\n" + part_line(9));  // reading stops at the empty line
    EXPECT_EQ(visual_frame_count(path("c.v3d")), c.frames);
    EXPECT_EQ(visual_slot_count(path("c.v3d")), c.slots);
  }
}

TEST_F(Visuals, AFrameBecomesPolygonRecordsWithSharedVertices) {
  put("v.v3d", part_line(1, {{3, src("tri.3ds")}}) + part_line(1, {{3, src("cube.3ds")}}));
  load_visual_frame(path("v.v3d"), 5, 7, 1, 0);
  const VisualFrameEntry& e = entry(5);
  EXPECT_EQ(std::string(e.tag, 4), "d3v.");
  EXPECT_EQ(e.element, 7);
  EXPECT_EQ(e.frame, 1);
  EXPECT_EQ(e.value256, 256);
  EXPECT_EQ(e.flags & 1u, 0u);
  ASSERT_EQ(e.polygon_count, 13);
  // 3 vertices of the triangle and the cube's 8 corners (its sides repeat them).
  ASSERT_EQ(e.vertex_count, 11);
  // One block: polygons, model vertices, then the second array.
  EXPECT_EQ(e.vertices, e.polygons + 13 * 64);
  EXPECT_EQ(e.transformed, e.vertices + 11 * 12);
  const PolygonRecord* p = visual_polygons(e);
  const VisualVertex* model = visual_vertices(e);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(model, nullptr);
  // The .3ds vertex (1, 2, 3) is stored as (1000, 3000, 2000).
  EXPECT_EQ(model[0].x, 1000);
  EXPECT_EQ(model[0].y, 3000);
  EXPECT_EQ(model[0].z, 2000);
  EXPECT_EQ(p[0].flags, kPolygonFlat);
  EXPECT_EQ(p[0].vertex[0].y, 3000);
  EXPECT_EQ(p[0].vertex[0].z, 2000);
  EXPECT_EQ(polygon_vertex_address(p[0].vertex[0]), e.transformed);
  // The fourth vertex repeats the third as it was loaded.
  EXPECT_EQ(p[0].vertex[3].x, 7000);
  EXPECT_EQ(p[0].vertex[3].y, 9000);
  EXPECT_EQ(p[0].vertex[3].z, 8000);
  std::set<uint32_t> used;
  for (int i = 0; i < e.polygon_count; ++i)
    for (int k = 0; k < 3; ++k) {
      const uint32_t a = polygon_vertex_address(p[i].vertex[k]);
      ASSERT_GE(a, e.transformed);
      ASSERT_LT(a, e.transformed + 11 * 12);
      ASSERT_EQ((a - e.transformed) % 12, 0u);
      const VisualVertex& m = model[(a - e.transformed) / 12];
      EXPECT_EQ(m.y, p[i].vertex[k].y);
      EXPECT_EQ(m.z, p[i].vertex[k].z);
      used.insert(a);
    }
  EXPECT_EQ(used.size(), 11u);
  // The second array is left zero for the collision code.
  const VisualVertex* second = visual_transformed_vertices(e);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(second[i].x | second[i].y | second[i].z, 0);
}

TEST_F(Visuals, PartFilterDefaultsAndSharedSlots) {
  put("v.v3d", part_line(1, {{3, src("tri.3ds")}}) + part_line(1, {{3, src("three.3ds")}}) +
                   part_line(1, {{3, src("missing.3ds")}}) + part_line(2, {{3, src("two.3ds")}}));
  struct Case {
    int32_t filter;
    int32_t polygons;
  };
  // Part 3's model is missing: the kit's default model (12 triangles) stands in.
  for (const Case c : {Case{0, 1 + 3 + 12}, Case{1, 1}, Case{2, 3}, Case{3, 12}, Case{4, 0}}) {
    resource_slots_reset();
    load_visual_frame(path("v.v3d"), 0, 0, 1, c.filter);
    EXPECT_EQ(entry(0).polygon_count, c.polygons) << "filter " << c.filter;
  }
  // A missing visual is the kit's default visual: one cube.
  load_visual_frame(path("nothing.v3d"), 1, 0, 1, 0);
  EXPECT_EQ(entry(1).polygon_count, 12);
  // A later slot of the same file and frame copies the first one's entry.
  resource_slots_reset();
  load_visual_frame(path("v.v3d"), 2, 0, 2, 0);
  load_visual_frame(path("v.v3d"), 3, 4, 2, 0);
  load_visual_frame(path("v.v3d"), 4, 4, 1, 0);
  EXPECT_EQ(resource_slot_owner(3), 2);
  EXPECT_EQ(entry(3).polygons, entry(2).polygons);
  EXPECT_EQ(entry(3).element, 4);
  EXPECT_NE(entry(4).polygons, entry(2).polygons);
}

TEST_F(Visuals, ThePreviewFlagEndsAFrameAtARefusedModel) {
  put("models/big.3ds", strip(800));
  put("v.v3d", part_line(1, {{3, src("big.3ds")}}) + part_line(1, {{3, src("tri.3ds")}}));
  scene_load.model_preview_flag = true;
  load_visual_frame(path("v.v3d"), 0, 0, 1, 0);
  EXPECT_TRUE(scene_load.model_preview_flag);
  EXPECT_EQ(entry(0).polygon_count, 0);
  EXPECT_EQ(entry(0).vertex_count, 0);
  scene_load.model_preview_flag = true;
  load_visual_frame(path("v.v3d"), 1, 0, 1, 2);
  EXPECT_FALSE(scene_load.model_preview_flag);
  EXPECT_EQ(entry(1).polygon_count, 1);
}

TEST_F(Visuals, TheResourcePhaseReservesTheLargestFrameNumber) {
  put("v.v3d", part_line(1, {{3, src("tri.3ds")}}) + part_line(1, {{3, src("three.3ds")}}) +
                   part_line(2, {{3, src("two.3ds")}}) + part_line(3, {{3, src("cube.3ds")}}));
  int32_t frames = -1;
  EXPECT_EQ(load_visual_resources(path("v.v3d"), 10, 2, false, &frames), 3);
  EXPECT_EQ(frames, 3);
  const int32_t polygons[3] = {4, 2, 12};
  for (int f = 0; f < 3; ++f) {
    EXPECT_EQ(entry(10 + f).frame, f + 1);
    EXPECT_EQ(entry(10 + f).element, 2);
    EXPECT_EQ(entry(10 + f).polygon_count, polygons[f]);
  }
  // The editor scene loads frame 1 only.
  area_clear(Area::resource_table);
  resource_slots_reset();
  EXPECT_EQ(load_visual_resources(path("v.v3d"), 0, 0, true, &frames), 3);
  EXPECT_EQ(frames, 1);
  EXPECT_NE(visual_frame_entry(0), nullptr);
  EXPECT_EQ(visual_frame_entry(1), nullptr);
  // Numbers that come back count more groups than slots: the frame count
  // stays within the slots; the slots stay within the table.
  put("w.v3d", part_line(1) + part_line(2) + part_line(1) + part_line(2));
  EXPECT_EQ(load_visual_resources(path("w.v3d"), 20, 0, false, &frames), 2);
  EXPECT_EQ(frames, 2);
  put("x.v3d", part_line(90000));
  EXPECT_EQ(load_visual_resources(path("x.v3d"), kResourceEntries - 2, 0, false, &frames), 2);
  EXPECT_EQ(frames, 1);
}

TEST_F(Visuals, ReadingAPartFlipsBothListsAndKeepsTheTarget) {
  put("v.v3d", part_line(1, {{2, "./images/t.bmp"}, {3, src("three.3ds")}, {30, src("two.3ds")}}) +
                   part_line(1, {{3, src("three.3ds")}, {30, src("two.3ds")}, {7, "1"}}));
  text_assign(text_values.element_table[3], "name|" + base_ + "v.v3d|");
  VisualPart plain, flipped;
  ASSERT_EQ(visual_read_part(3, 1, 1, plain), 0);
  ASSERT_EQ(visual_read_part(3, 1, 2, flipped), 0);
  EXPECT_EQ(text_string(plain.texture), base_ + "images/t.bmp");
  ASSERT_EQ(plain.source_count, 3);
  ASSERT_EQ(plain.target_count, 2);
  EXPECT_EQ(plain.target, plain.source + 3);
  // Scene axes: the file's (1, 0, 0) is (1, 0, 0), its (0, 1, 0) is (0, 0, 1).
  EXPECT_EQ(plain.source[0].vertex[2][2], 1.0f);
  EXPECT_EQ(plain.target[0].vertex[0][1], 5.0f);
  ASSERT_EQ(flipped.source_count, 3);
  ASSERT_EQ(flipped.target_count, 2);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(0, std::memcmp(flipped.source[i].vertex[0], plain.source[i].vertex[0], 12));
    EXPECT_EQ(0, std::memcmp(flipped.source[i].vertex[1], plain.source[i].vertex[2], 12));
    EXPECT_EQ(0, std::memcmp(flipped.source[i].vertex[2], plain.source[i].vertex[1], 12));
  }
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(0, std::memcmp(flipped.target[i].vertex[1], plain.target[i].vertex[2], 12));
    EXPECT_EQ(0, std::memcmp(flipped.target[i].vertex[2], plain.target[i].vertex[1], 12));
  }
  visual_part_release(flipped);
  visual_part_release(plain);
  VisualPart none;
  EXPECT_EQ(visual_read_part(3, 1, 3, none), -1);
  EXPECT_EQ(none.buffer, nullptr);
  EXPECT_EQ(visual_read_part(3, 2, 1, none), -1);
  // An element without a visual file reads the kit's default visual.
  text_assign(text_values.element_table[4], "name|" + base_ + "none.v3d|");
  ASSERT_EQ(visual_read_part(4, 1, 1, none), 0);
  EXPECT_EQ(none.source_count, 12);
  visual_part_release(none);
}

FloatTriangle tri(std::initializer_list<float> v) {
  FloatTriangle t;
  std::copy(v.begin(), v.end(), &t.vertex[0][0]);
  return t;
}

TEST(VisualViewClass, TheLargestNormalComponentAndTheWindingPickTheView) {
  struct Case {
    FloatTriangle t;
    int32_t view;
  };
  const Case cases[] = {
      {tri({0, 0, 0, 0, 1, 0, 1, 1, 0}), kViewBack},     // (x, y) turning negatively
      {tri({0, 0, 0, 1, 1, 0, 0, 1, 0}), kViewFront},
      {tri({0, 0, 0, 0, 1, 0, 0, 1, 1}), kViewRight},    // (z, y) turning negatively
      {tri({0, 0, 0, 0, 1, 1, 0, 1, 0}), kViewLeft},
      {tri({0, 0, 0, 0, 0, 1, 1, 0, 1}), kViewTop},      // (x, z) turning negatively
      {tri({0, 0, 0, 1, 0, 1, 0, 0, 1}), kViewBottom},
      // Equal components: the z rule comes last and wins.
      {tri({1, 0, 0, 0, 1, 0, 0, 0, 1}), kViewFront},
      // Coordinates are truncated to thousandths first: a triangle smaller
      // than that has a zero normal and falls to the z rule.
      {tri({0, 0, 0, 0.0004f, 0, 0, 0, 0.0004f, 0}), kViewFront},
  };
  for (const Case& c : cases) EXPECT_EQ(triangle_view_class(c.t), c.view);
  // Huge coordinates wrap in 32 bits without failing.
  EXPECT_GE(triangle_view_class(tri({-3e9f, 2e9f, 1e30f, 5e9f, -1e9f, 0, 1, 2, 3})), kViewBack);
}

TEST_F(Visuals, EachCubeSideFallsInOneViewOfItsOwn) {
  VisualPart part;
  put("v.v3d", part_line(1, {{3, src("cube.3ds")}}));
  ASSERT_EQ(visual_read_file_part(path("v.v3d"), 1, 1, part), 0);
  ASSERT_EQ(part.source_count, 12);
  std::map<int32_t, int> per_view;
  for (int i = 0; i < 12; ++i) per_view[triangle_view_class(part.source[i])]++;
  EXPECT_EQ(per_view, (std::map<int32_t, int>{{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}}));
  visual_part_release(part);
}

class VisualFile : public Visuals {
 protected:
  void SetUp() override {
    Visuals::SetUp();
    put("v.v3d", part_line(1, {{3, "./models/a.3ds"}}) + part_line(1, {{3, "./models/b.3ds"}}) +
                     part_line(1, {{3, "./models/c.3ds"}}) + part_line(2, {{3, "./models/d.3ds"}}) +
                     part_line(3, {{3, "./models/e.3ds"}}));
  }
  // Field 1 and 3 of every line.
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    const std::string text = get("v.v3d");
    size_t start = 0;
    while (start < text.size()) {
      const size_t end = text.find("\r\n", start);
      EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
      if (end == std::string::npos) break;
      const TextValue line = make_text(text.substr(start, end - start));
      out.push_back(text_string(field_get(line, 1, '|')) + " " + text_string(field_get(line, 3, '|')));
      start = end + 2;
    }
    return out;
  }
};

TEST_F(VisualFile, DuplicateReplaceAndDeleteAPart) {
  EXPECT_EQ(visual_duplicate_part(path("v.v3d"), 1, 2), 1);
  EXPECT_EQ(lines(), (std::vector<std::string>{"1 ./models/a.3ds", "1 ./models/b.3ds", "1 ./models/b.3ds",
                                               "1 ./models/c.3ds", "2 ./models/d.3ds", "3 ./models/e.3ds"}));
  // The old part 3 is now part 4.
  EXPECT_EQ(text_string(visual_part_source(path("v.v3d"), 1, 4)), base_ + "models/c.3ds");

  // The new line's base folder is stored as "./".
  TextValue line;
  ASSERT_TRUE(visual_find_part(path("v.v3d"), 2, 1, line));
  line = field_set(line, 3, make_text(base_ + "models/z.3ds"), '|');
  EXPECT_EQ(visual_replace_part(path("v.v3d"), 2, 1, line), 1);
  EXPECT_EQ(lines()[4], "2 ./models/z.3ds");
  EXPECT_NE(get("v.v3d").find("|./images/default_.bmp|"), std::string::npos);

  EXPECT_EQ(visual_delete_part(path("v.v3d"), 1, 1), 1);
  EXPECT_EQ(lines(), (std::vector<std::string>{"1 ./models/b.3ds", "1 ./models/b.3ds", "1 ./models/c.3ds",
                                               "2 ./models/z.3ds", "3 ./models/e.3ds"}));
  // Parts that do not exist change nothing.
  const std::string before = get("v.v3d");
  EXPECT_EQ(visual_delete_part(path("v.v3d"), 2, 2), 0);
  EXPECT_EQ(visual_duplicate_part(path("v.v3d"), 4, 1), 0);
  EXPECT_EQ(visual_replace_part(path("v.v3d"), 3, 2, line), 0);
  EXPECT_EQ(get("v.v3d"), before);
}

TEST_F(VisualFile, AFullFileTakesNoDuplicate) {
  std::string text;
  for (int i = 0; i < kVisualMaxLines; ++i) text += part_line(1 + i / 8);
  put("full.v3d", text);
  EXPECT_EQ(visual_duplicate_part(path("full.v3d"), 1, 1), 0);
  EXPECT_EQ(get("full.v3d"), text);
}

std::string g_new_order;
void write_new_order(const TextValue& list_file) { test_support::write_file(text_string(list_file), g_new_order); }

TEST_F(VisualFile, RearrangingRepeatsDropsAndAddsFrames) {
  set_frames_list_editor(write_new_order);
  g_new_order = "Re-arrange animation frames list:\r\n2\r\n1\r\n1\r\n\r\n5\r\n";
  EXPECT_EQ(visual_rearrange_frames(path("v.v3d")), 4);
  EXPECT_EQ(lines(),
            (std::vector<std::string>{"1 ./models/d.3ds", "2 ./models/a.3ds", "2 ./models/b.3ds", "2 ./models/c.3ds",
                                      "3 ./models/a.3ds", "3 ./models/b.3ds", "3 ./models/c.3ds",
                                      "4 ./visuals/default_.3ds"}));
  EXPECT_EQ(get("v.v3d").substr(get("v.v3d").size() - (part_line(4).size())), part_line(4));
  EXPECT_EQ(visual_frame_count(path("v.v3d")), 4);

  // The list the user is shown, and a list without entries changes nothing.
  set_frames_list_editor([](const TextValue& f) {
    g_new_order = test_support::read_file(text_string(f));
    test_support::write_file(text_string(f), "nothing here\r\n0\r\n");
  });
  const std::string before = get("v.v3d");
  EXPECT_EQ(visual_rearrange_frames(path("v.v3d")), 4);
  EXPECT_EQ(g_new_order, "Re-arrange animation frames list:\r\n1\r\n2\r\n3\r\n4\r\n");
  EXPECT_EQ(get("v.v3d"), before);
  set_frames_list_editor(nullptr);
}

// Every editing operation on a full disk and with a failed rename: -1 (the
// editor tells the user) and the visual as it was.
TEST_F(VisualFile, AnEditThatCannotBeWrittenIsReportedAndChangesNothing) {
  set_frames_list_editor(write_new_order);
  g_new_order = "Re-arrange animation frames list:\r\n2\r\n1\r\n";
  const std::string before = get("v.v3d");
  TextValue line;
  ASSERT_TRUE(visual_find_part(path("v.v3d"), 2, 1, line));
  for (const test_support::WriteFault fault : test_support::kWriteFaults) {
    SCOPED_TRACE(test_support::write_fault_name(fault));
    const test_support::FaultRun run = test_support::run_with_write_fault(fault, [&] {
      return visual_replace_part(path("v.v3d"), 2, 1, line) == -1 &&
             visual_duplicate_part(path("v.v3d"), 1, 1) == -1 && visual_delete_part(path("v.v3d"), 1, 1) == -1 &&
             visual_rearrange_frames(path("v.v3d")) == -1;
    });
    ASSERT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.code, 0) << "an operation reported success";
    EXPECT_EQ(get("v.v3d"), before);
    EXPECT_FALSE(std::filesystem::exists(text_string(path("v.v3d")) + ".saving"));
  }
  set_frames_list_editor(nullptr);
}

}  // namespace
