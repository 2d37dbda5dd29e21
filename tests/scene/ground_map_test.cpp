// Ground maps: the span and cell edges, the rule that lists a triangle in a
// cell, the fast build against the straightforward one, the preparation of
// boundary elements (checksums, rebuilding, messages) and loading a map with
// its checked cell lookup.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/arena.h"
#include "core/dispatcher.h"
#include "core/element_record.h"
#include "core/files.h"
#include "core/resource_table.h"
#include "core/text_value.h"
#include "core/user_messages.h"
#include "model_fixture.h"
#include "scene/ground.h"
#include "scene/scene.h"
#include "support/test_support.h"

namespace {

using Tri = GroundTriangle;

// Takes (x, z) pairs with one shared height last, while the struct stores x, y, z per vertex. With
// y equal at all three corners, a test case is decided by the plan view alone.
Tri flat_tri(int32_t x1, int32_t z1, int32_t x2, int32_t z2, int32_t x3, int32_t z3, int32_t y = 0) {
  return Tri{x1, y, z1, x2, y, z2, x3, y, z3};
}

// A map file image of the triangles, built by one method.
std::string build(const std::vector<Tri>& tris, GroundMapMethod method, uint32_t checksum = 7,
                  uint32_t address = 0x1000) {
  // The size of the cell lists is not known beforehand, so the build is retried with four times
  // the room, from 1 MiB upwards, for as long as it returns 0. The buffer is made afresh each
  // time, so nothing from a failed attempt remains. After the try with 1 GiB the result is an
  // empty string, which callers must check before reading words from it.
  for (uint32_t room = 1u << 20;; room *= 4) {
    std::vector<uint8_t> file(kGroundHeaderBytes + tris.size() * sizeof(Tri) + kGroundGridBytes + room);
    // The builder works in place and expects the triangles directly behind the header. An empty
    // vector may have a null data pointer, which memcpy must not be given even for zero bytes.
    if (!tris.empty()) std::memcpy(file.data() + kGroundHeaderBytes, tris.data(), tris.size() * sizeof(Tri));
    const uint32_t size = ground_map_build(file.data(), uint32_t(file.size()), int32_t(tris.size()), checksum,
                                           address, method);
    if (size) return std::string(reinterpret_cast<const char*>(file.data()), size);
    if (room > (256u << 20)) return "";
  }
}

// Copies the bytes because an offset need not be aligned for a 32-bit read. The offset is not
// checked: four bytes must remain behind it.
uint32_t word_at(const std::string& file, size_t offset) {
  uint32_t v;
  std::memcpy(&v, file.data() + offset, 4);
  return v;
}

// The triangle indices listed in cell (column, row) of a map image.
std::vector<uint32_t> listed(const std::string& file, int column, int row) {
  // Words 4 and 8 are the addresses of the triangles and of the grid. Their difference is the size
  // of the triangle block whatever base address the map was built for. The grid follows that
  // block, row by row, with 4 bytes per cell: column 64 of row 70 is at 4 x (70 x 128 + 64) =
  // 36,096 bytes into it.
  const uint32_t t = word_at(file, 8) - word_at(file, 4);
  const uint32_t cell = word_at(file, kGroundHeaderBytes + t + 4 * uint32_t(row * 128 + column));
  std::vector<uint32_t> out;
  // Cell values count from the end of the header, where the triangles or the grid stand, so 0
  // can't be the place of a list and is free to mean "empty".
  if (cell == 0) return out;
  const size_t list = kGroundHeaderBytes + cell;
  // A list is a count followed by byte offsets into the triangle block. At 36 bytes per triangle,
  // offset 72 is triangle 2.
  for (uint32_t k = 0; k < word_at(file, list); ++k) out.push_back(word_at(file, list + 4 + 4 * k) / 36);
  return out;
}

bool listed_anywhere(const std::string& file, uint32_t triangle) {
  for (int r = 0; r < 128; ++r)
    for (int c = 0; c < 128; ++c)
      for (uint32_t i : listed(file, c, r))
        if (i == triangle) return true;
  return false;
}

// The model of the span example: x from -10 to 10 units and z from -4 to 4,
// as two triangles at height 0 (thousandths of a unit).
std::vector<Tri> span_model() {
  // The two triangles share the diagonal from (-10000, -4000) to (10000, 4000), so together they
  // fill the rectangle without a gap. Tests that add triangles rely on these two being numbers 0
  // and 1.
  return {flat_tri(-10000, -4000, -10000, 4000, 10000, 4000), flat_tri(-10000, -4000, 10000, 4000, 10000, -4000)};
}

TEST(GroundMapBuild, SpanIsTwiceTheLargestCoordinateAndEdgesRoundDown) {
  const std::vector<Tri> model = span_model();
  // The largest coordinate by absolute value is 10,000, so the grid reaches equally far to both
  // sides of the origin: 2 x 10,000.
  EXPECT_EQ(ground_map_span(model.data(), int32_t(model.size())), 20000);
  const std::string file = build(model, GroundMapMethod::reference);
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(std::memcmp(file.data(), "d3m.", 4), 0);
  EXPECT_EQ(int32_t(word_at(file, 12)), 20000);
  EXPECT_EQ(word_at(file, 8) - word_at(file, 4), 2u * 36);
  EXPECT_EQ(word_at(file, 16), 7u);
  EXPECT_EQ(file.substr(20, 44), std::string(44, '\0'));
  // floor(k x 20,000 / 128) = floor(k x 156.25).
  struct Case {
    int32_t k, edge;
  };
  // The negative values tell rounding down from cutting off: k = -1 gives -156.25, which must
  // become -157, whereas a plain integer division would give -156 and shift the edges left of the
  // origin.
  for (const Case& c : {Case{-64, -10000}, Case{-63, -9844}, Case{-1, -157}, Case{0, 0}, Case{1, 156},
                        Case{3, 468}, Case{63, 9843}, Case{64, 10000}})
    EXPECT_EQ(ground_cell_edge(20000, c.k), c.edge) << "k = " << c.k;
  // The model covers every cell: x spans all 128 columns, z only rows 38 to 89.
  for (int column : {0, 64, 127}) {
    EXPECT_FALSE(listed(file, column, 64).empty()) << column;
    EXPECT_TRUE(listed(file, column, 10).empty()) << column;
  }
  // Row r begins at edge k = r - 64, so row 38 runs from k = -26 to k = -25.
  EXPECT_FALSE(listed(file, 64, 38).empty());  // z from -4,063 to -3,907 holds z = -4,000
  EXPECT_TRUE(listed(file, 64, 37).empty());   // z from -4,219 to -4,063: beyond the model
}

TEST(GroundMapBuild, CellCollectionRule) {
  // The cell x 0..156, z 0..156 of a span of 20,000.
  const int32_t x1 = 0, z1 = 0, x2 = 156, z2 = 156;
  struct Case {
    const char* what;
    Tri t;
    bool listed;
  };
  // The last three cases fix the limits of the rule. For the grown corner, the long edge is x + z
  // = -10 and misses the cell's corner (0, 0), yet the triangle is listed. In the no-contact case
  // the right side reaches x = 0 only at z of about 173, above the cell's top at 156. The vertical
  // triangle has all its points on x = z, some inside the cell, and is still refused for having no
  // area.
  const Case cases[] = {
      {"a vertex inside", flat_tri(10, 10, 500, 10, 10, 500), true},
      {"a vertex on the edge", flat_tri(156, 10, 500, 10, 500, 500), true},
      {"an edge along the cell's edge", flat_tri(156, -3900, 156, 3900, 1000, 0), true},
      {"an edge through the cell", flat_tri(-100, 50, 300, 60, 300, 900), true},
      {"the whole cell inside", flat_tri(-1000, -1000, 1000, -1000, 0, 1000), true},
      {"beyond the bounds", flat_tri(200, 0, 400, 0, 300, 100), false},
      {"a grown corner inside", flat_tri(-100, 90, 90, -100, -100, -100), true},
      {"overlapping bounds, no contact", flat_tri(-60, 10, -5, 200, 10, 200), false},
      {"a vertical triangle", Tri{10, 0, 10, 100, 0, 100, 50, 1000, 50}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(ground_cell_collects(c.t, x1, z1, x2, z2), c.listed) << c.what;
}

TEST(GroundMapBuild, TriangleOnACellEdgeIsListedInBothCells) {
  // The added triangles get the indices 2, 3 and 4. They stay within 10,000 of the origin, so the
  // span and the cell edges remain those of the plain model.
  std::vector<Tri> model = span_model();
  model.push_back(flat_tri(156, 1000, 156, 1100, 200, 1050));    // two vertices on the edge x = 156
  model.push_back(flat_tri(156, -3900, 156, 3900, 1000, 0));     // an edge along x = 156 only
  model.push_back(Tri{0, 0, 0, 1000, 0, 0, 500, 1000, 0});       // vertical: no area in x and z
  for (GroundMapMethod m : {GroundMapMethod::reference, GroundMapMethod::fast}) {
    const std::string file = build(model, m);
    ASSERT_FALSE(file.empty());
    // Column 64 is x 0..156, column 65 x 156..312; z 1,000 is in row 70.
    for (int column : {64, 65}) {
      const std::vector<uint32_t> l = listed(file, column, 70);
      EXPECT_NE(std::find(l.begin(), l.end(), 2u), l.end()) << "column " << column;
      EXPECT_NE(std::find(l.begin(), l.end(), 3u), l.end()) << "column " << column;
    }
    // Column 63 ends at x = 0, well short of x = 156. Counting shared edges must not spread a
    // triangle to cells that it doesn't reach.
    const std::vector<uint32_t> west = listed(file, 63, 70);
    EXPECT_EQ(std::find(west.begin(), west.end(), 3u), west.end());
    // In x and z its points are (0, 0), (1000, 0) and (500, 0), all on one line. Every cell is
    // searched, since a wrong entry could stand anywhere along it.
    EXPECT_FALSE(listed_anywhere(file, 4)) << "a vertical triangle is never listed";
  }
}

// Meshes that exercise the two methods: random triangles, a terrain grid,
// triangles on the cell edges, slivers, huge and tiny spans.
std::vector<std::vector<Tri>> generated_meshes() {
  std::vector<std::vector<Tri>> meshes;
  // The fixed seed makes a failure repeatable. The triangles are written with braces, which
  // evaluate their values from left to right; as arguments of a function call the random numbers
  // could be drawn in another order.
  std::mt19937 rng(1234);
  auto uniform = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  {
    std::vector<Tri> m;
    for (int i = 0; i < 300; ++i) {
      // The radius varies per triangle, from ones that fit inside one cell to ones that cross
      // many.
      const int32_t cx = uniform(-50000, 50000), cz = uniform(-50000, 50000), r = uniform(1, 9000);
      m.push_back(Tri{cx + uniform(-r, r), uniform(-900, 900), cz + uniform(-r, r), cx + uniform(-r, r),
                      uniform(-900, 900), cz + uniform(-r, r), cx + uniform(-r, r), uniform(-900, 900),
                      cz + uniform(-r, r)});
    }
    meshes.push_back(m);
  }
  {
    std::vector<Tri> m;
    const int n = 24;
    // The height depends only on the grid point, so neighbouring triangles agree at their common
    // corners. Values lie between -250 and 249.
    auto h = [](int i, int j) { return (i * 37 + j * 91) % 500 - 250; };
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        // The terrain reaches from -12,000 to 12,000, so cells are 187.5 wide. Every third grid
        // line (3,000 = 16 cells) falls exactly on a cell edge and the others inside cells, which
        // tests both situations.
        const int32_t x0 = -12000 + 1000 * i, z0 = -12000 + 1000 * j;
        m.push_back(Tri{x0, h(i, j), z0, x0, h(i, j + 1), z0 + 1000, x0 + 1000, h(i + 1, j + 1), z0 + 1000});
        m.push_back(Tri{x0, h(i, j), z0, x0 + 1000, h(i + 1, j + 1), z0 + 1000, x0 + 1000, h(i + 1, j), z0});
      }
    meshes.push_back(m);
  }
  {
    // Edges exactly on the cell edges of a span of 12,800 (cells of 100).
    std::vector<Tri> m = {flat_tri(-6400, -6400, 6400, -6400, 0, 6400)};
    for (int k = -60; k < 60; k += 7) m.push_back(flat_tri(100 * k, -3000, 100 * k, 3000, 100 * k + 50, 0));
    for (int k = -60; k < 60; k += 11) m.push_back(flat_tri(-3000, 100 * k, 3000, 100 * k, 0, 100 * k + 100));
    m.push_back(flat_tri(0, 0, 5000, 1, 10000, 2));  // a sliver
    meshes.push_back(m);
  }
  {
    // Coordinates near the 32-bit limits: the span is held at 2^31 - 1.
    meshes.push_back({flat_tri(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MIN, 0, INT32_MAX),
                      flat_tri(-1000000000, 5, 1000000000, 7, 3, 1000000000)});
  }
  {
    // A span under 128: many cells of no width.
    meshes.push_back({flat_tri(-20, -20, 20, -20, 0, 20), flat_tri(-5, 3, 4, 3, 0, -6)});
  }
  // In the last mesh the span is 40 and a cell 0.3125 wide: the edges k = 0 to 3 all round down to
  // 0, and k = 4 is the first at 1.
  return meshes;
}

TEST(GroundMapBuild, FastBuildIsByteIdenticalOnGeneratedMeshes) {
  for (const std::vector<Tri>& mesh : generated_meshes()) {
    const std::string slow = build(mesh, GroundMapMethod::reference);
    const std::string fast = build(mesh, GroundMapMethod::fast);
    // Two failed builds would both be empty strings and pass as identical, so one of them is
    // checked first.
    ASSERT_FALSE(slow.empty());
    EXPECT_EQ(slow.size(), fast.size());
    // Compared as a plain condition so that a mismatch doesn't print two whole binary maps.
    EXPECT_TRUE(slow == fast) << "mesh of " << mesh.size() << " triangles";
  }
}

TEST(GroundMapBuild, TooSmallACapacityGivesNoMap) {
  const std::vector<Tri> model = span_model();
  for (GroundMapMethod m : {GroundMapMethod::reference, GroundMapMethod::fast}) {
    // Header, triangles and grid fit, but only 1,000 bytes are left for lists. The model fills 52
    // rows of 128 columns, 6,656 cells, and a list takes at least 8 bytes. The builder must then
    // return 0 instead of a partial map; build() above depends on that to retry.
    std::vector<uint8_t> file(kGroundHeaderBytes + 2 * sizeof(Tri) + kGroundGridBytes + 1000);
    std::memcpy(file.data() + kGroundHeaderBytes, model.data(), 2 * sizeof(Tri));
    EXPECT_EQ(ground_map_build(file.data(), uint32_t(file.size()), 2, 0, 0, m), 0u);
  }
}

// ---- Preparation and loading --------------------------------------------------

class GroundMapFiles : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    const std::string kit = test_support::kit_folder();
    put("grndmaps/default_.m3d", test_support::read_file(kit + "grndmaps/default_.m3d"));
    put("grndmaps/default_.3ds", test_support::read_file(kit + "grndmaps/default_.3ds"));
    // The element count is global and boundary() raises it, so it is kept here and put back in
    // TearDown.
    saved_last_ = elements.last;
    notices().clear();
    // The lambda captures nothing, so the texts go to a static list. That list outlives a single
    // test, which is why it is cleared just before.
    set_status_notice_hook([](const TextValue& t) { notices().push_back(text_string(t)); });
  }
  void TearDown() override {
    set_status_notice_hook(nullptr);
    dispatcher_state.standalone_player = false;
    elements.last = saved_last_;
    ModelFixture::TearDown();
  }
  static std::vector<std::string>& notices() {
    static std::vector<std::string> n;
    return n;
  }
  // Element i: a BOUNDARY whose aspect is the .m3d below the base folder.
  void boundary(int i, const std::string& m3d, int flip = 0) {
    // Fields that a test doesn't care about stay "0". Only the kind, the file, the flip flag (33)
    // and field 35 are set, then all 40 are joined with bars.
    std::vector<std::string> fields(40, "0");
    fields[0] = "boundary";
    fields[1] = base_ + m3d;
    fields[2] = fields[3] = "";
    fields[33] = std::to_string(flip);
    fields[35] = "12";
    std::string record;
    for (size_t k = 0; k < fields.size(); ++k) record += (k ? "|" : "") + fields[k];
    text_assign(text_values.element_table[i], record);
    // Raised but not lowered, so boundaries may be set in any order.
    elements.last = std::max(elements.last, int32_t(i));
  }
  bool file_present_below(const std::string& relative) { return test_support::file_present(base_ + relative); }
  int32_t saved_last_ = -1;
};

TEST_F(GroundMapFiles, ChecksumOfBytes) {
  EXPECT_EQ(ground_checksum_bytes(nullptr, 0), 0u);
  EXPECT_EQ(ground_checksum_bytes(reinterpret_cast<const uint8_t*>("abc"), 3), 3u);
  const uint8_t bytes[9] = {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 9};  // the ninth byte is ignored
  // The words 1 and 0xFFFFFFFF add up to 0 when a 32-bit sum wraps. Input shorter than one word
  // gives its length instead, as with "abc" above.
  EXPECT_EQ(ground_checksum_bytes(bytes, 9), 0u);
  put("x.bin", std::string(reinterpret_cast<const char*>(bytes), 9));
  EXPECT_EQ(ground_file_checksum(path("x.bin")), 0u);
  // A missing file gives 0 as well, so 0 alone doesn't tell it from a file whose words sum to 0,
  // like x.bin.
  EXPECT_EQ(ground_file_checksum(path("missing.bin")), 0u);
  put("two.bin", "ab");
  EXPECT_EQ(ground_file_checksum(path("two.bin")), 2u);
}

TEST_F(GroundMapFiles, UnchangedModelIsNotRebuiltAndOneChangedByteRebuilds) {
  const std::string model = model_builder::strip(6, 4.0f);
  put("grndmaps/hill.3ds", model);
  boundary(0, "grndmaps/hill.m3d");
  ASSERT_TRUE(ground_map_prepare(0)) << "a missing map is built";
  ASSERT_EQ(notices().size(), 3u);
  EXPECT_EQ(notices()[0], "Initializing boundary element hill|This is a once-and-for-all operation, please wait...");
  EXPECT_EQ(notices()[1], "");
  EXPECT_EQ(notices()[2], "Loading data, please wait...");
  const std::string built = get("grndmaps/hill.m3d");
  EXPECT_EQ(word_at(built, 16), ground_file_checksum(path("grndmaps/hill.3ds")));
  EXPECT_EQ(word_at(built, 8) - word_at(built, 4), 6u * 36);

  notices().clear();
  EXPECT_FALSE(ground_map_prepare(0));
  EXPECT_TRUE(notices().empty());
  EXPECT_EQ(get("grndmaps/hill.m3d"), built);

  // One byte of a vertex changes: the model's checksum no longer matches.
  std::string changed = model;
  // Chunk 0x4110 is stored low byte first. Its 6-byte header and 2-byte count put the first
  // coordinate at +8, so +9 is inside that number and the structure of the file stays intact.
  const size_t vertex_list = changed.find(std::string("\x10\x41", 2));
  ASSERT_NE(vertex_list, std::string::npos);
  changed[vertex_list + 9] ^= 0x01;
  put("grndmaps/hill.3ds", changed);
  EXPECT_TRUE(ground_map_prepare(0));
  EXPECT_EQ(word_at(get("grndmaps/hill.m3d"), 16), ground_file_checksum(path("grndmaps/hill.3ds")));
  // The checksum stored in the header is enough to make the maps differ, even if the changed
  // coordinate rounds to the same thousandth.
  EXPECT_NE(get("grndmaps/hill.m3d"), built);
}

TEST_F(GroundMapFiles, PreparationSkipsWhatItCannotOrMustNotBuild) {
  put("grndmaps/hill.3ds", model_builder::strip(4));
  boundary(0, "grndmaps/nomodel.m3d");     // no .3ds beside it
  boundary(1, "grndmaps/hill.m3d");
  text_assign(text_values.element_table[2], "camera|" + base_ + "grndmaps/hill.m3d|||0|0|0");  // not a boundary
  // Element 2 was written directly, without boundary(), so the last index has to be raised by
  // hand.
  elements.last = 2;
  dispatcher_state.standalone_player = true;
  EXPECT_EQ(ground_maps_prepare(), 0) << "stand-alone runs never build";
  EXPECT_FALSE(file_present_below("grndmaps/hill.m3d"));
  dispatcher_state.standalone_player = false;
  EXPECT_EQ(ground_maps_prepare(), 1);
  EXPECT_FALSE(file_present_below("grndmaps/nomodel.m3d"));
  EXPECT_TRUE(file_present_below("grndmaps/hill.m3d"));
}

TEST_F(GroundMapFiles, FlippedBoundarySwapsVerticesTwoAndThree) {
  put("grndmaps/a.3ds", model_builder::strip(2));
  put("grndmaps/b.3ds", model_builder::strip(2));
  boundary(0, "grndmaps/a.m3d", 0);
  boundary(1, "grndmaps/b.m3d", 1);
  ASSERT_EQ(ground_maps_prepare(), 2);
  const std::string a = get("grndmaps/a.m3d"), b = get("grndmaps/b.m3d");
  Tri ta, tb;
  // The first triangle follows the 64-byte header. Each comparison below spans 12 bytes, the x, y
  // and z of one vertex.
  std::memcpy(&ta, a.data() + 64, sizeof ta);
  std::memcpy(&tb, b.data() + 64, sizeof tb);
  EXPECT_EQ(std::memcmp(&ta.x1, &tb.x1, 12), 0);
  EXPECT_EQ(std::memcmp(&ta.x2, &tb.x3, 12), 0);
  EXPECT_EQ(std::memcmp(&ta.x3, &tb.x2, 12), 0);
  // Scene axes: the strip lies in the file's plane z = 0, so every y is 0
  // and the file's y (0 or 1 unit) is the scene's z.
  EXPECT_EQ(ta.y1, 0);
  EXPECT_TRUE(ta.z2 == 1000 || ta.z3 == 1000 || ta.z1 == 1000);
}

TEST_F(GroundMapFiles, RealTerrainFastBuildMatchesTheStraightforwardOne) {
  REQUIRE_ASSETS();
  put("grndmaps/fels.3ds", test_support::read_file(test_support::assets_folder() + "3ds/fels.3ds"));
  boundary(0, "grndmaps/fels.m3d");
  ASSERT_TRUE(ground_map_prepare(0));
  const std::string built = get("grndmaps/fels.m3d");
  const uint32_t t = word_at(built, 8) - word_at(built, 4);
  ASSERT_EQ(t, 768u * 36);
  std::vector<Tri> tris(768);
  std::memcpy(tris.data(), built.data() + 64, t);
  // Checksum and address are taken from the prepared map, as they are part of the header and would
  // otherwise differ. The triangles come from it too, so the comparison concerns the grid and its
  // lists, not the model reader.
  const std::string slow = build(tris, GroundMapMethod::reference, word_at(built, 16), word_at(built, 4));
  EXPECT_TRUE(slow == built) << "the prepared map is the straightforward build, byte for byte";
  int lists = 0;
  // Guards against two builds that agree only because both grids are nearly empty.
  for (int r = 0; r < 128; ++r)
    for (int c = 0; c < 128; ++c) lists += !listed(built, c, r).empty();
  EXPECT_GT(lists, 1000) << "the terrain covers much of its grid";
}

TEST_F(GroundMapFiles, LoadingGivesTheMapAndItsCells) {
  std::vector<Tri> model = span_model();
  put("grndmaps/span.m3d", build(model, GroundMapMethod::fast, 99));
  load_ground_map(path("grndmaps/span.m3d"), 3);
  const GroundMapEntry& e = reinterpret_cast<const GroundMapEntry&>(resource_entry(3));
  EXPECT_EQ(std::memcmp(e.tag, "d3m.", 4), 0);
  EXPECT_EQ(e.span, 20000);
  EXPECT_EQ(e.checksum, 99u);
  EXPECT_EQ(e.triangle_bytes, 72u);
  EXPECT_EQ(e.grid, e.triangles + 72);
  GroundMapView view;
  ASSERT_TRUE(ground_map_view(resource_entry(3), view));
  const uint8_t* offsets;
  // Point (100, 100) lies in column 64, row 64, which covers 0 to 156 both ways.
  const int32_t n = ground_map_cell(view, 100, 100, &offsets);
  ASSERT_GE(n, 1);
  const GroundTriangle* t = ground_map_triangle(view, offsets, 0);
  ASSERT_NE(t, nullptr);
  // Both triangles start at x = -10,000, so the check holds whichever is listed first.
  EXPECT_EQ(t->x1, -10000);
  EXPECT_EQ(ground_map_cell(view, 10001, 0, &offsets), 0) << "beyond the grid";
  // z = 4,999 is in row 95 (4,843 to 5,000), inside the grid but beyond the model's end at 4,000.
  EXPECT_EQ(ground_map_cell(view, 0, 3999 + 1000, &offsets), 0) << "an empty cell";

  // The same file in a later slot shares the map.
  load_ground_map(path("grndmaps/span.m3d"), 4);
  // The entries hold the block addresses, so equal bytes mean that both slots point at the same
  // data.
  EXPECT_EQ(std::memcmp(&resource_entry(3), &resource_entry(4), 64), 0);
}

TEST_F(GroundMapFiles, MissingOrBrokenMapsGiveTheDefaultMap) {
  const std::string good = build(span_model(), GroundMapMethod::fast);
  std::string bad_t = good;
  const uint32_t odd = word_at(good, 4) + 70;  // T not a multiple of 36
  std::memcpy(bad_t.data() + 8, &odd, 4);
  std::string bad_tag = good;
  bad_tag[0] = 'x';
  put("grndmaps/bad_t.m3d", bad_t);
  put("grndmaps/bad_tag.m3d", bad_tag);
  // The grid alone takes 65,536 bytes, so this cut falls inside it.
  put("grndmaps/short.m3d", good.substr(0, 5000));
  // The kit map's checksum serves as its mark: finding it in a slot shows that the default was
  // loaded there.
  const uint32_t kit_checksum = word_at(get("grndmaps/default_.m3d"), 16);
  int slot = 10;
  for (const char* name : {"grndmaps/missing.m3d", "grndmaps/bad_t.m3d", "grndmaps/bad_tag.m3d", "grndmaps/short.m3d"}) {
    load_ground_map(path(name), slot);
    const GroundMapEntry& e = reinterpret_cast<const GroundMapEntry&>(resource_entry(slot));
    EXPECT_EQ(e.checksum, kit_checksum) << name;
    GroundMapView view;
    EXPECT_TRUE(ground_map_view(resource_entry(slot), view)) << name;
    ++slot;
  }
  // Without the kit's map too: an empty map that every query passes by.
  std::remove((base_ + "grndmaps/default_.m3d").c_str());
  load_ground_map(path("grndmaps/also_missing.m3d"), 20);
  EXPECT_TRUE(resource_has_tag(resource_entry(20), "d3m."));
  GroundMapView view;
  // The tag is present even on the empty map, so it doesn't prove that there are cells to look up;
  // the result of ground_map_view does.
  EXPECT_FALSE(ground_map_view(resource_entry(20), view));
}

TEST_F(GroundMapFiles, KitDefaultMapIsTheBuildOfItsModel) {
  boundary(0, "grndmaps/copy.m3d");
  put("grndmaps/copy.3ds", get("grndmaps/default_.3ds"));
  ASSERT_TRUE(ground_map_prepare(0));
  const std::string engine = get("grndmaps/copy.m3d"), kit = get("grndmaps/default_.m3d");
  ASSERT_EQ(engine.size(), kit.size());
  // Only the addresses at which the blocks stood differ.
  EXPECT_EQ(engine.substr(12), kit.substr(12));
  // The comparison from byte 12 leaves out both address words, so the size of the triangle block
  // they imply is checked separately.
  EXPECT_EQ(word_at(kit, 8) - word_at(kit, 4), word_at(engine, 8) - word_at(engine, 4));
}

}  // namespace
