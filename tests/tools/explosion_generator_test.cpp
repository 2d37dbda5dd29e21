// The explosion generator: the script's ranges as read, ranges it cannot use
// named by line, and a whole run on the kit's default visual whose frame
// files are read back here with a reader of this test's own and loaded
// again as a visual.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/math_tables.h"
#include "project/settings_files.h"
#include "scene/scene.h"
#include "scene/visual.h"
#include "tools/tool_session.h"
#include "tools/tools.h"
#include "ui/fonts.h"

namespace {

using test_support::read_file;
using test_support::write_file;
using tool_test::ToolSession;

// A session whose data folder is its own (the script file goes there); the
// fonts and math tables are read from the kit first.
struct ExplodeSession : ToolSession {
  explicit ExplodeSession(const std::string& script) : ToolSession(script) {
    font_select(true);
    font_select(false);
    math_tables_load();
    std::filesystem::create_directories(folder + "data");
    std::filesystem::create_directories(folder + "brains");
    text_assign(file_state.data_folder, folder + "data/");
  }
  ~ExplodeSession() { text_assign(file_state.data_folder, tool_test::kit() + "data/"); }
};

using Vec = std::array<double, 3>;
using Triangle = std::array<Vec, 3>;

// An independent reader of the frame files: the vertex list and the face
// list of every mesh, whatever chunks surround them.
struct Model {
  std::vector<Vec> vertices;
  std::vector<std::array<int, 3>> faces;
  bool ok = false;
};

uint32_t u16(const std::string& b, size_t p) { return uint8_t(b[p]) | uint32_t(uint8_t(b[p + 1])) << 8; }
uint32_t u32(const std::string& b, size_t p) { return u16(b, p) | u16(b, p + 2) << 16; }
float f32(const std::string& b, size_t p) {
  const uint32_t v = u32(b, p);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

void walk(const std::string& b, size_t from, size_t to, Model& m) {
  for (size_t p = from; p + 6 <= to;) {
    const uint32_t id = u16(b, p), length = u32(b, p + 2);
    if (length < 6 || p + length > to) return;
    if (id == 0x3D3D || id == 0x4100) walk(b, p + 6, p + length, m);
    if (id == 0x4000) {
      size_t q = p + 6;
      while (q < p + length && b[q] != 0) ++q;
      walk(b, q + 1, p + length, m);
    }
    if (id == 0x4110)
      for (uint32_t i = 0; i < u16(b, p + 6); ++i)
        m.vertices.push_back({f32(b, p + 8 + 12 * i), f32(b, p + 12 + 12 * i), f32(b, p + 16 + 12 * i)});
    if (id == 0x4120)
      for (uint32_t i = 0; i < u16(b, p + 6); ++i)
        m.faces.push_back({int(u16(b, p + 8 + 8 * i)), int(u16(b, p + 10 + 8 * i)), int(u16(b, p + 12 + 8 * i))});
    p += length;
  }
}

Model read_model(const std::string& path) {
  Model m;
  const std::string b = read_file(path);
  if (b.size() < 6 || u16(b, 0) != 0x4D4D || u32(b, 2) != b.size()) return m;
  walk(b, 6, b.size(), m);
  m.ok = true;
  return m;
}

std::vector<Triangle> triangles(const Model& m) {
  std::vector<Triangle> t;
  for (const auto& f : m.faces) t.push_back({m.vertices[f[0]], m.vertices[f[1]], m.vertices[f[2]]});
  return t;
}

Vec centre(const Triangle& t) {
  Vec c{};
  for (const Vec& v : t)
    for (int i = 0; i < 3; ++i) c[i] += v[i] / 3;
  return c;
}

double distance(const Vec& a, const Vec& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

TEST(ExplosionScript, RangesAsRead) {
  ExplodeSession s("");
  struct Case {
    const char* what;
    std::string script;
    int parameter;
    int32_t min, max;
  } cases[] = {
      {"the name in any case", "Velocity=200/400\r\n", kExplodeVelocity, 200, 400},
      {"a leading blank names nothing", " velocity=200/400\r\n", kExplodeVelocity, 0, 0},
      {"no max reads as 0", "velocity=500\r\n", kExplodeVelocity, 500, 0},
      {"the last line wins", "spin=1/2\r\nspin=3/4\r\n", kExplodeSpin, 3, 4},
      {"air density is stored as the divisor", "air density=100/300\r\n", kExplodeAirDensity, 49900, 49700},
      {"a name with a blank", "x angle=-30/30\r\nz angle=5/6", kExplodeXAngle, -30, 30},
      {"the last line without CR LF", "x angle=-30/30\r\nz angle=5/6", kExplodeZAngle, 5, 6},
  };
  for (const Case& c : cases) {
    write_file(s.folder + "data/current.exp", c.script);
    const ExplosionScript r = read_explosion_script(make_text(s.folder + "data/current.exp"));
    EXPECT_EQ(r.min[c.parameter], c.min) << c.what;
    EXPECT_EQ(r.max[c.parameter], c.max) << c.what;
  }
}

TEST(ExplosionScript, AnUnusableRangeIsNamedByItsLine) {
  ExplodeSession s("");
  struct Case {
    std::string script;
    const char* message;  // "" when the script is usable
  } cases[] = {
      {"velocity=200/400\r\nframes=1/10\r\n", ""},
      {"velocity=200/400\r\nspin=0/0\r\nair density=50000/0\r\nframes=1/3\r\n", "Line 3 of the explosion script (air density)"},
      {"frames=1/1000\r\n", "Line 1 of the explosion script (frames)"},
      {"velocity=1/2\r\nframes=5/2\r\n", "Line 2 of the explosion script (frames)"},
      {"velocity=0/50000\r\nframes=1/2\r\n", "Line 1 of the explosion script (velocity)"},
  };
  for (const Case& c : cases) {
    write_file(s.folder + "data/current.exp", c.script);
    const std::string error = explosion_script_error(read_explosion_script(make_text(s.folder + "data/current.exp")));
    if (*c.message == 0)
      EXPECT_EQ(error, "") << c.script;
    else
      EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
  }
}

// The chooser's first cell is the visual; the script is left with Escape;
// the warning is answered CONTINUE and the last message OK.
const std::string kRun = tool_test::click(5, 120, 140) + "20 key esc\nanswer 2\nanswer 1\n";

// A base folder holding the kit's default visual as "my car.v3d" over the
// model visuals/car.3ds.
std::string default_visual(const ToolSession& s, const std::string& morph = "0") {
  std::filesystem::create_directories(s.folder + "visuals");
  std::filesystem::copy_file(tool_test::kit() + "visuals/default_.3ds", s.folder + "visuals/car.3ds");
  std::string line = read_file(tool_test::kit() + "visuals/default_.v3d");
  line = line.substr(0, line.find("\r\n"));
  line.replace(line.find("default_.3ds"), 12, "car.3ds");
  line = line.substr(0, line.rfind('|') + 1) + morph;
  write_file(s.folder + "visuals/my car.v3d", line + "\r\n");
  text_assign(curpaths_line(kCurpathsVisual), s.folder + "visuals/");
  return line;
}

TEST(ExplosionGenerator, ExplodesTheDefaultVisualWithinTheScriptsRanges) {
  ExplodeSession s(kRun);
  const std::string first = default_visual(s);
  write_file(s.folder + "data/current.exp",
             "velocity=200/400\r\nair density=0/0\r\nspin=2000/9000\r\ngravity=-20/-20\r\n"
             "x angle=-20/20\r\nz angle=-20/20\r\nframes=1/4\r\n");
  explosion_generator();

  // The chosen file stays; the plain-named visual lists the frames.
  EXPECT_EQ(read_file(s.folder + "visuals/my car.v3d"), first + "\r\n");
  const std::string lines = read_file(s.folder + "visuals/mycar.v3d");
  std::string expected = first + "\r\n";
  for (int j = 2; j <= 4; ++j) {
    std::string l = first;
    l.replace(l.find("car.3ds"), 7, "car00" + std::to_string(j) + ".3ds");
    expected += std::to_string(j) + l.substr(1) + "\r\n";
  }
  EXPECT_EQ(lines, expected);

  const Model model = read_model(s.folder + "visuals/car.3ds");
  ASSERT_TRUE(model.ok);
  const std::vector<Triangle> source = triangles(model);
  std::vector<std::vector<Triangle>> frames;
  for (int f = 1; f <= 4; ++f) {
    const Model m = read_model(s.folder + "visuals/car00" + std::to_string(f) + ".3ds");
    ASSERT_TRUE(m.ok) << f;
    ASSERT_EQ(m.faces.size(), 2 * source.size()) << f;
    ASSERT_EQ(m.vertices.size(), 3 * source.size()) << f;
    const std::vector<Triangle> t = triangles(m);
    // Every triangle twice, the second with the opposite winding.
    for (size_t k = 0; k < source.size(); ++k) {
      EXPECT_EQ(t[2 * k][0], t[2 * k + 1][0]);
      EXPECT_EQ(t[2 * k][1], t[2 * k + 1][2]);
      EXPECT_EQ(t[2 * k][2], t[2 * k + 1][1]);
    }
    std::vector<Triangle> once;
    for (size_t k = 0; k < t.size(); k += 2) once.push_back(t[k]);
    frames.push_back(once);
  }
  EXPECT_EQ(std::filesystem::exists(s.folder + "visuals/car005.3ds"), false);
  // Frame 1 is the model unmoved.
  for (size_t k = 0; k < source.size(); ++k)
    for (int v = 0; v < 3; ++v) EXPECT_EQ(distance(frames[0][k][v], source[k][v]), 0.0);
  for (size_t k = 0; k < source.size(); ++k) {
    // The first move: a speed of 0.2 to 0.4 units, at most about 28 degrees
    // off upright (file z is up), and the triangle keeps its shape while it
    // spins.
    const Vec a = centre(frames[0][k]), b = centre(frames[1][k]);
    const Vec d{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double speed = distance(a, b);
    EXPECT_GE(speed, 0.2 - 0.005) << k;
    EXPECT_LE(speed, 0.4 + 0.005) << k;
    EXPECT_GE(d[2], speed * std::cos(29.0 * M_PI / 180.0)) << k;
    for (int v = 0; v < 3; ++v)
      EXPECT_NEAR(distance(frames[1][k][v], frames[1][k][(v + 1) % 3]),
                  distance(source[k][v], source[k][(v + 1) % 3]), 0.01);
    EXPECT_GT(distance(frames[1][k][0], b), 0.0);
    // Gravity: each frame's upward move is 0.02 less than the last (the
    // air's loss is below 0.4^2 / 50000 units).
    const double up1 = centre(frames[2][k])[2] - b[2];
    const double up2 = centre(frames[3][k])[2] - centre(frames[2][k])[2];
    EXPECT_NEAR(d[2] - up1, 0.02, 0.006) << k;
    EXPECT_NEAR(up1 - up2, 0.02, 0.006) << k;
  }

  // The rewritten visual loads as four frames: the model itself, then the
  // frame files of 2n triangles.
  EXPECT_EQ(visual_frame_count(make_text(s.folder + "visuals/mycar.v3d")), 4);
  resource_slots_reset();
  for (int f = 1; f <= 4; ++f) {
    load_visual_frame(make_text(s.folder + "visuals/mycar.v3d"), f - 1, 0, f, 0);
    const VisualFrameEntry* e = visual_frame_entry(f - 1);
    ASSERT_NE(e, nullptr) << f;
    EXPECT_EQ(e->polygon_count, int32_t((f == 1 ? 1 : 2) * source.size())) << f;
  }
  resource_slots_reset();
}

TEST(ExplosionGenerator, MorphingFramesSourceTheFirstFileAndTargetTheirOwn) {
  ExplodeSession s(kRun);
  const std::string first = default_visual(s, "50");
  write_file(s.folder + "data/current.exp", "velocity=500\r\nframes=1/3\r\n");
  explosion_generator();
  const std::string lines = read_file(s.folder + "visuals/mycar.v3d");
  std::string expected = first + "\r\n";
  for (int j = 2; j <= 3; ++j) {
    TextValue l = make_text(first);
    field_put(l, 1, make_text(std::to_string(j)), '|');
    field_put(l, 3, make_text("./visuals/car001.3ds"), '|');
    field_put(l, 30, make_text("./visuals/car00" + std::to_string(j) + ".3ds"), '|');
    expected += text_string(l) + "\r\n";
  }
  EXPECT_EQ(lines, expected);
  // "velocity=500" alone: every piece rises 0.5 in the first move.
  const std::vector<Triangle> one = triangles(read_model(s.folder + "visuals/car001.3ds"));
  const std::vector<Triangle> two = triangles(read_model(s.folder + "visuals/car002.3ds"));
  ASSERT_EQ(one.size(), two.size());
  ASSERT_EQ(one.size(), 2 * triangles(read_model(s.folder + "visuals/car.3ds")).size());
  for (size_t k = 0; k < one.size(); ++k) EXPECT_NEAR(centre(two[k])[2] - centre(one[k])[2], 0.5, 0.002) << k;
}

TEST(ExplosionGenerator, NothingIsWrittenWithoutContinueOrWithAnUnusableScript) {
  struct Case {
    const char* what;
    std::string script;
    std::string exp;
  } cases[] = {
      {"ABORT to the warning", tool_test::click(5, 120, 140) + "20 key esc\nanswer 1\n", "frames=1/3\r\n"},
      {"a range out of bounds", kRun, "frames=0/3\r\n"},
      {"no visual chosen", "5 key esc\n", "frames=1/3\r\n"},
  };
  for (const Case& c : cases) {
    ExplodeSession s(c.script);
    const std::string first = default_visual(s);
    write_file(s.folder + "data/current.exp", c.exp);
    explosion_generator();
    EXPECT_FALSE(std::filesystem::exists(s.folder + "visuals/mycar.v3d")) << c.what;
    EXPECT_FALSE(std::filesystem::exists(s.folder + "visuals/car001.3ds")) << c.what;
    EXPECT_EQ(read_file(s.folder + "visuals/my car.v3d"), first + "\r\n") << c.what;
  }
}

TEST(ExplosionGenerator, AFileThatIsNotAModelWritesNoFrame) {
  ExplodeSession s("");
  write_file(s.folder + "bad.3ds", "MM not a model");
  ExplosionScript script;
  script.min[kExplodeFrames] = 1;
  script.max[kExplodeFrames] = 2;
  EXPECT_EQ(explode_model(make_text(s.folder + "bad.3ds"), script), -1);
  EXPECT_FALSE(std::filesystem::exists(s.folder + "bad001.3ds"));
}

}  // namespace
