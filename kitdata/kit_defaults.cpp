// Writes the kit's remaining default files: the template brains, the
// defaults of the folders the front-end remembers (3D shape, background
// colour file, element, project, ground-map picture, the six jeep views),
// the loading, key-press and end pictures, the virtual editor's menu bar
// picture, and the settings the stand-alone builder copies.
// Depends on pictures.h and glyphs.h (FreeType); reads files of the
// writers that run before it (default_models) and after it (panels_picture).
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kitdata/demo_pictures.h"
#include "kitdata/glyphs.h"
#include "kitdata/kitdata.h"
#include "kitdata/pictures.h"

namespace {

using kitdata::Bytes;
using kitdata::GlyphFace;
using kitdata::Image;
using kitdata::Indexed;
using kitdata::Rgb;

constexpr double kPi = 3.14159265358979323846;

// A file another writer of this run has written already.
Bytes kit_file(const char* relative) {
  const std::string path = kitdata::kit_folder() + relative;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    std::fprintf(stderr, "kitdata: %s should have been written before it is copied\n", path.c_str());
    std::exit(1);
  }
  Bytes b;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
  std::fclose(f);
  return b;
}

// ---- Template brains ----------------------------------------------------------

// The brain the editors give an element that has none yet: it does nothing.
constexpr char kNullBrain[] =
    "; An empty brain: the element stays as it was placed.\r\n"
    "; Write the element's behaviour below.\r\n";

// The library's starting point: a described brain with one parameter of
// each common kind, which turns and moves its element.
constexpr char kDefaultBrain[] =
    "; Turns the element about its vertical axis and moves it along\r\n"
    "; its velocity, every tic.\r\n"
    "\r\n"
    "userspi turn = 10\r\n"
    "; how fast the element turns, in revolutions per minute\r\n"
    "uservel push = 0\r\n"
    "; the speed added along the element's heading each tic, in m/s\r\n"
    "var steps = 0\r\n"
    "\r\n"
    "spin_y_set(element, turn)\r\n"
    "spin_update(element)\r\n"
    "thrust(element, push)\r\n"
    "friction(element, 500)\r\n"
    "velocity_update(element)\r\n"
    "steps = steps + 1\r\n";

// ---- Records ---------------------------------------------------------------------

// A record of the default camera, with its paths written the way project
// files keep them.
constexpr char kCameraRecord[] =
    "Camera|./cameras/default_.03d|./sounds/null_.wav|-|0|0|0|0|0|0|0.000|0|0.000|0|0|0|0.000|0.000|0.000|0|0|0|"
    "0.000|0.000|0.000|0|0|0|0|0|1|0|1|0|1/1/2/1020|0|160/120/479/359/0/20&40/7|0/1|4096/2/50/0|14815378";

// An element file: one record, a VISUAL element showing the default visual.
constexpr char kElementRecord[] =
    "Visual|./visuals/default_.v3d|./sounds/null_.wav|-|0|0|5|0|0|0|0.000|0|0.000|0|0|0|0.000|0.000|0.000|0|0|0|"
    "0.000|0.000|0.000|0|0|0|0|0|1|0|1|0|0|11|0/0/0/0/0|0/1|4096/2/50/0|0";

std::string default_project() {
  return std::string(";Default project\r\n1\r\n") + kCameraRecord + "\r\n|1|\r\n@0\r\n";
}

// ---- Picture helpers --------------------------------------------------------

void centred(Image& image, const GlyphFace& face, const std::u32string& text, int cx, int baseline, Rgb colour,
             int shadow = 2) {
  const int x = cx - face.measure(text) / 2;
  if (shadow > 0) face.draw(image, x + shadow, baseline + shadow, text, Rgb{0, 0, 0});
  face.draw(image, x, baseline, text, colour);
}

// A full-screen card: a vertical gradient with a soft light in the middle
// and a thin frame.
Image card(Rgb top, Rgb bottom, Rgb glow, Rgb frame) {
  Image image(640, 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      Rgb c = kitdata::mix(top, bottom, y / 479.0);
      const double dx = (x - 320) / 340.0, dy = (y - 230) / 260.0;
      c = kitdata::mix(c, glow, std::max(0.0, 0.5 - 0.5 * (dx * dx + dy * dy)));
      image.set(x, y, c);
    }
  for (int i = 0; i < 2; ++i) {
    const int m = 14 + 4 * i;
    const double a = i == 0 ? 0.7 : 0.25;
    for (int x = m; x < 640 - m; ++x) {
      image.blend(x, m, frame, a);
      image.blend(x, 479 - m, frame, a);
    }
    for (int y = m; y < 480 - m; ++y) {
      image.blend(m, y, frame, a);
      image.blend(639 - m, y, frame, a);
    }
  }
  return image;
}

// The loading picture: the kit's name and an hourglass.
Indexed wait_picture() {
  Image image = card(Rgb{18, 30, 64}, Rgb{4, 8, 20}, Rgb{40, 70, 140}, Rgb{140, 170, 230});
  GlyphFace big(kitdata::dejavu_path("DejaVuSans-Bold.ttf"), 56);
  GlyphFace small(kitdata::dejavu_path("DejaVuSans.ttf"), 22);
  // The hourglass: two triangles of sand-coloured glass in a frame.
  const int cx = 320, top = 110, mid = 170, bottom = 230;
  for (int y = top; y <= bottom; ++y) {
    const double t = y < mid ? double(mid - y) / (mid - top) : double(y - mid) / (bottom - mid);
    const int half = int(4 + 34 * t);
    for (int x = cx - half; x <= cx + half; ++x) {
      const bool sand = (y > mid && y > bottom - 26) || (y < mid && y > mid - 18 && std::abs(x - cx) < half);
      image.set(x, y, sand ? Rgb{236, 196, 110} : Rgb{120, 150, 200});
    }
    image.set(cx - half - 1, y, Rgb{230, 236, 250});
    image.set(cx + half + 1, y, Rgb{230, 236, 250});
  }
  image.fill_rect(cx - 46, top - 8, cx + 46, top - 3, Rgb{150, 110, 70});
  image.fill_rect(cx - 46, bottom + 3, cx + 46, bottom + 8, Rgb{150, 110, 70});
  centred(image, big, U"Loading", 320, 310, Rgb{236, 242, 255});
  centred(image, small, U"please wait...", 320, 350, Rgb{170, 190, 230});
  return demo::quantise(image, nullptr, true);
}

// The picture shown when loading is complete: press any key.
Indexed anykey_picture() {
  Image image = card(Rgb{16, 48, 36}, Rgb{4, 14, 10}, Rgb{40, 120, 84}, Rgb{150, 230, 190});
  GlyphFace big(kitdata::dejavu_path("DejaVuSans-Bold.ttf"), 48);
  GlyphFace small(kitdata::dejavu_path("DejaVuSans.ttf"), 22);
  // A key cap.
  const int x1 = 250, y1 = 120, x2 = 390, y2 = 220;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) {
      const int inset = std::min({x - x1, x2 - x, y - y1, y2 - y});
      Rgb c = inset < 3 ? Rgb{30, 40, 36} : inset < 12 ? Rgb{150, 170, 160} : Rgb{214, 228, 220};
      if (inset >= 12 && y < y1 + 40) c = kitdata::mix(c, Rgb{255, 255, 255}, 0.3);
      image.set(x, y, c);
    }
  GlyphFace key(kitdata::dejavu_path("DejaVuSans-Bold.ttf"), 40);
  centred(image, key, U"KEY", 320, 186, Rgb{40, 60, 50}, 0);
  centred(image, big, U"Ready!", 320, 310, Rgb{236, 255, 244});
  centred(image, small, U"press any key to start", 320, 350, Rgb{170, 220, 196});
  return demo::quantise(image, nullptr, true);
}

// The end screen of a stand-alone game.
Indexed end_picture() {
  Image image = card(Rgb{60, 24, 48}, Rgb{12, 4, 10}, Rgb{150, 60, 90}, Rgb{240, 170, 200});
  GlyphFace big(kitdata::dejavu_path("DejaVuSans-Bold.ttf"), 56);
  GlyphFace small(kitdata::dejavu_path("DejaVuSans.ttf"), 22);
  // A ring of stars.
  for (int k = 0; k < 12; ++k) {
    const double a = 2 * kPi * k / 12;
    const int sx = int(320 + 170 * std::cos(a)), sy = int(230 + 120 * std::sin(a));
    for (int y = -9; y <= 9; ++y)
      for (int x = -9; x <= 9; ++x) {
        const double d = std::pow(std::fabs(x) / 9.0, 0.6) + std::pow(std::fabs(y) / 9.0, 0.6);
        if (d <= 1) image.blend(sx + x, sy + y, Rgb{255, 226, 150}, 1.2 - d);
      }
  }
  centred(image, big, U"The End", 320, 240, Rgb{255, 236, 246});
  centred(image, small, U"thank you for playing", 320, 290, Rgb{230, 180, 204});
  return demo::quantise(image, nullptr, true);
}

// ---- The default ground's picture --------------------------------------------

// A top view of the default ground: grass squares, the grid the map's
// triangles follow, in the ground-map folder for the front-end.
Indexed ground_picture() {
  const int n = 128;
  Image image(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const double v = 0.5 + 0.25 * std::sin(x * 0.37 + y * 0.11) * std::cos(y * 0.29 - x * 0.07);
      Rgb c = kitdata::mix(Rgb{70, 120, 50}, Rgb{110, 160, 70}, v);
      if (x % 13 == 0 || y % 13 == 0) c = kitdata::mix(c, Rgb{40, 70, 30}, 0.6);
      if (std::abs(x - y) <= 0 && x % 13 != 0) c = kitdata::mix(c, Rgb{40, 70, 30}, 0.35);
      image.set(x, y, c);
    }
  return kitdata::reduce_colours(image, 64, nullptr);
}

// ---- The six views of the jeep --------------------------------------------------

// Boxes of the jeep in its own metres: x across (right +), y up, z along
// (front +).
struct Part {
  double x1, y1, z1, x2, y2, z2;
  Rgb colour;
};

const Part kJeep[] = {
    {-0.9, 0.45, -1.9, 0.9, 1.05, 1.9, Rgb{96, 120, 60}},    // body
    {-0.85, 1.05, -1.2, 0.85, 1.75, 0.4, Rgb{70, 90, 46}},   // cabin
    {-0.75, 1.1, 0.4, 0.75, 1.6, 0.45, Rgb{150, 200, 230}},  // windscreen
    {-1.0, 0.0, 1.0, -0.6, 0.8, 1.7, Rgb{30, 30, 30}},       // wheels
    {0.6, 0.0, 1.0, 1.0, 0.8, 1.7, Rgb{30, 30, 30}},
    {-1.0, 0.0, -1.7, -0.6, 0.8, -1.0, Rgb{30, 30, 30}},
    {0.6, 0.0, -1.7, 1.0, 0.8, -1.0, Rgb{30, 30, 30}},
    {-0.7, 0.7, 1.9, -0.4, 0.9, 1.95, Rgb{250, 240, 180}},   // head lights
    {0.4, 0.7, 1.9, 0.7, 0.9, 1.95, Rgb{250, 240, 180}},
    {-0.8, 0.6, -1.95, -0.5, 0.8, -1.9, Rgb{220, 40, 30}},   // tail lights
    {0.5, 0.6, -1.95, 0.8, 0.8, -1.9, Rgb{220, 40, 30}},
};

// One orthographic view: the picture's right and up axes and the axis
// pointing at the viewer, each as (axis 0 x, 1 y, 2 z; sign).
struct View {
  int right, right_sign, up, up_sign, toward, toward_sign;
};

Indexed jeep_view(const View& v) {
  const int n = 128;
  const double scale = n / 4.6;
  Image image(n, n, Rgb{0, 0, 0});
  std::vector<double> depth(size_t(n) * n, -1e9);
  auto coord = [](const Part& p, int axis, bool high) {
    const double lo[3] = {p.x1, p.y1, p.z1}, hi[3] = {p.x2, p.y2, p.z2};
    return high ? hi[axis] : lo[axis];
  };
  const double centre[3] = {0, 0.9, 0};
  for (const Part& p : kJeep) {
    const double r1 = (coord(p, v.right, v.right_sign < 0) - centre[v.right]) * v.right_sign;
    const double r2 = (coord(p, v.right, v.right_sign > 0) - centre[v.right]) * v.right_sign;
    const double u1 = (coord(p, v.up, v.up_sign < 0) - centre[v.up]) * v.up_sign;
    const double u2 = (coord(p, v.up, v.up_sign > 0) - centre[v.up]) * v.up_sign;
    const double near = coord(p, v.toward, v.toward_sign > 0) * v.toward_sign;
    const int x1 = int(std::lround(n / 2 + r1 * scale)), x2 = int(std::lround(n / 2 + r2 * scale));
    const int y1 = int(std::lround(n / 2 - u2 * scale)), y2 = int(std::lround(n / 2 - u1 * scale));
    for (int y = std::max(0, y1); y < std::min(n, y2); ++y)
      for (int x = std::max(0, x1); x < std::min(n, x2); ++x) {
        double& d = depth[size_t(y) * n + x];
        if (near < d) continue;
        d = near;
        const bool edge = x == x1 || y == y1 || x == x2 - 1 || y == y2 - 1;
        image.set(x, y, edge ? kitdata::mix(p.colour, Rgb{0, 0, 0}, 0.45) : p.colour);
      }
  }
  const Rgb transparent{0, 0, 0};
  return kitdata::reduce_colours(image, 64, &transparent);
}

// ---- The virtual editor's menu bar ------------------------------------------

// 400 x 32: a grip of 40 pixels to drag the bar by, then one 20-pixel cell
// per command of the editor's menu, in the menu's order (sprite mode,
// previous and next element, the four views, the six resets, restore
// scaling, undo, move the bar, minimise, exit).
Indexed menu_bar_picture() {
  const int w = 400, h = 32;
  Image image(w, h, Rgb{48, 56, 72});
  GlyphFace face(kitdata::dejavu_path("DejaVuSans-Bold.ttf"), 9);
  // The grip: raised dots.
  for (int y = 6; y < h - 6; y += 4)
    for (int x = 8; x < 34; x += 4) {
      image.set(x, y, Rgb{150, 160, 180});
      image.set(x + 1, y + 1, Rgb{20, 24, 32});
    }
  const char32_t* labels[18] = {U"SPR", U"<", U">",  U"F5", U"F6", U"F7", U"F8", U"X0", U"Y0",
                                U"Z0",  U"RX", U"RY", U"RZ", U"S",  U"U",  U"\u2194", U"_", U"X"};
  for (int k = 0; k < 18; ++k) {
    const int x1 = 40 + 20 * k, x2 = x1 + 19;
    for (int y = 2; y < h - 2; ++y)
      for (int x = x1 + 1; x < x2; ++x) {
        Rgb c = kitdata::mix(Rgb{96, 110, 140}, Rgb{60, 70, 92}, (y - 2) / double(h - 4));
        if (k == 17) c = kitdata::mix(c, Rgb{190, 50, 40}, 0.6);
        image.set(x, y, c);
      }
    for (int y = 2; y < h - 2; ++y) image.set(x1, y, Rgb{140, 150, 176});
    for (int y = 2; y < h - 2; ++y) image.set(x2, y, Rgb{24, 28, 36});
    const std::u32string text = labels[k];
    const int tx = x1 + 10 - face.measure(text) / 2;
    face.draw(image, tx, 20, text, Rgb{240, 244, 255});
  }
  return kitdata::reduce_colours(image, 64, nullptr);
}

// ---- Settings files --------------------------------------------------------

// Display quality word of a new stand-alone game: NORMAL DISPLAY, texture
// filtering, fog, dithering, 3D background, NORMAL sound and mixing.
constexpr uint32_t kQualityWord = 0x4 | 0x8 | 0x10 | 0x20 | 0x100 | (1u << 9) | (1u << 11);
// Display mode 640 x 480 x 16; the machine offers the three 16-bit modes.
constexpr uint32_t kDisplayMode = 1;
constexpr uint32_t kDisplayModesOffered = 1 | 4 | 16;

}  // namespace

KITDATA_WRITER(kit_defaults) {
  using namespace kitdata;
  write_text("brains/null_.brn", kNullBrain);
  write_text("brains/default_.brn", kDefaultBrain);

  // 3D shapes have no loader of their own; their default is the kit's
  // default model in the 3D Studio form the shape editors start from.
  write_file("3dshapes/default_.a3d", kit_file("3dsfiles/default_.3ds"));

  // The BACKGROUND element's colour file: the entry itself (tag, width,
  // height, colour index), the same night blue as the default picture.
  Bytes g3d;
  for (char c : {'d', '3', 'g', '.'}) put_u8(g3d, uint8_t(c));
  put_u32(g3d, 64);
  put_u32(g3d, 64);
  put_u32(g3d, ui_nearest(Rgb{16, 16, 80}));
  while (g3d.size() < 64) put_u8(g3d, 0);
  write_file("bckgrnds/default_.g3d", g3d);

  write_text("elements/myele/default_.ele", std::string(kElementRecord) + "\r\n");
  write_text("projects/myprj/default_.prj", default_project());
  write_text("projects/myprj/default.prj", default_project());

  write_file("grndmaps/default_.pcx", pcx_file(ground_picture()));

  // The six views of the jeep, in the order of the views of a visual's
  // projected textures: back, right, front, left, top, bottom.
  const View views[6] = {{0, -1, 1, 1, 2, -1}, {2, -1, 1, 1, 0, 1}, {0, 1, 1, 1, 2, 1},
                         {2, 1, 1, 1, 0, -1},  {0, 1, 2, 1, 1, 1},  {0, 1, 2, -1, 1, -1}};
  for (int k = 0; k < 6; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "images/jeep%03d_.pcx", k + 1);
    write_file(name, pcx_file(jeep_view(views[k])));
  }

  const Bytes wait = pcx_file(wait_picture());
  write_file("images/wait_.pcx", wait);
  write_file("data/wait_.pcx", wait);
  write_file("images/anykey_.pcx", pcx_file(anykey_picture()));
  write_file("data/end_.pcx", pcx_file(end_picture()));
  write_file("data/mini02.pcx", pcx_file(menu_bar_picture()));

  Bytes quality;
  put_u32(quality, kQualityWord);
  write_file("data/quality.dat", quality);
  Bytes mode;
  put_u32(mode, kDisplayMode);
  put_u32(mode, kDisplayModesOffered);
  write_file("data/dsplmode.dat", mode);

  // The engine's working folder: completion marker, saved globals.
  make_folder("temp");
}

// Runs after panels_picture (writers run in name order): stand-alone games
// get the kit's own panel picture as their panels.pcx.
KITDATA_WRITER(stand_alone_panels) { kitdata::write_file("data/panels2.pcx", kit_file("data/panels.pcx")); }
