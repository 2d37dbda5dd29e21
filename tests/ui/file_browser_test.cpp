// The picture browser and the list browser driven by input scripts: pages
// of thumbnails, the remembered page, choosing with a click or Delete, the
// erase question and the erase rule, the list with its parent and drive
// buttons, letter jumps, the scroll bar, and folders that cannot be read.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/user_messages.h"
#include "ui/picture_bytes.h"
#include "ui/widget_session.h"

namespace {

using test_support::file_present;
using test_support::write_file;
using widget_test::expect_golden;
using widget_test::width_of;

// Canvases as they were presented from the given tics on: the first present
// at or after each tic is kept.
struct Snapshots {
  std::vector<int> tics;
  std::map<int, std::vector<uint8_t>> taken;
  // Work done at the first present from a tic on (a folder removed while a
  // browser shows it).
  std::map<int, std::function<void()>> actions;
};
Snapshots* g_snapshots = nullptr;

bool snapshot_lock(SurfaceKind which, Surface& s) {
  if (which == SurfaceKind::front && g_snapshots) {
    for (int t : g_snapshots->tics)
      if (!g_snapshots->taken.count(t) && automation_tic() >= t) {
        const uint8_t* c = canvas_pixels();
        g_snapshots->taken[t].assign(c, c + kCanvasBytes);
      }
    for (auto it = g_snapshots->actions.begin(); it != g_snapshots->actions.end();)
      if (automation_tic() >= it->first) {
        it->second();
        it = g_snapshots->actions.erase(it);
      } else {
        ++it;
      }
  }
  return widget_test::test_lock(which, s);
}

// The questions asked while a browser runs, answered from a list.
struct Questions {
  std::vector<std::string> texts, buttons;
  std::vector<std::vector<uint8_t>> screens;
  std::vector<int> answers;
};
Questions* g_questions = nullptr;

int question_hook(const TextValue& text, const TextValue& buttons) {
  if (!g_questions) return 1;
  g_questions->texts.push_back(text_string(text));
  g_questions->buttons.push_back(text_string(buttons));
  const uint8_t* c = canvas_pixels();
  g_questions->screens.emplace_back(c, c + kCanvasBytes);
  const size_t i = g_questions->texts.size() - 1;
  return i < g_questions->answers.size() ? g_questions->answers[i] : 1;
}

// A headless widget session with the scene's previews, snapshots at tics and
// questions answered by the test.
class BrowserSession : public widget_test::WidgetSession {
 public:
  explicit BrowserSession(const std::string& script, std::vector<int> tics = {}, std::vector<int> answers = {})
      : WidgetSession(script) {
    snapshots.tics = std::move(tics);
    g_snapshots = &snapshots;
    questions.answers = std::move(answers);
    g_questions = &questions;
    UiDisplay d = widget_test::test_display();
    d.lock = snapshot_lock;
    ui_display_set(d);
    widgets_install_hooks();
    set_message_box_hook(question_hook);
    file_browser_previews.camera = camera_preview;
    file_browser_previews.model = model_preview;
    file_browser_previews.bmp = bmp_picture_load;
  }
  ~BrowserSession() {
    g_snapshots = nullptr;
    g_questions = nullptr;
    file_browser_previews = FileBrowserPreviews{};
  }
  const uint8_t* at(int tic) {
    auto it = snapshots.taken.find(tic);
    if (it == snapshots.taken.end()) {
      ADD_FAILURE() << "nothing was shown from tic " << tic;
      static std::vector<uint8_t> blank(kCanvasBytes, 0);
      return blank.data();
    }
    return it->second.data();
  }
  Snapshots snapshots;
  Questions questions;
};

// A small picture of one colour with a stripe, so each thumbnail differs.
std::string picture(int w, int h, uint8_t colour) {
  std::vector<uint8_t> px(size_t(w) * h, colour);
  for (int y = 0; y < h; ++y) px[size_t(y) * w + (y * w) / h] = kColourWhite;
  return picture_bytes::pcx(w, h, px, picture_bytes::ui_palette_copy());
}

// A folder of n pictures pic00.pcx, pic01.pcx, ..., a file of another kind and
// three sub-folders.
std::string picture_folder(const std::string& base, int n) {
  const std::string dir = base + "pictures/";
  const uint8_t colours[] = {kColourBlue, kColourCyan, kColourRed, kColourOrange, kColourSilver, 40, 100, 160, 200, 250};
  for (int i = 0; i < n; ++i) {
    std::string name = std::to_string(i);
    if (name.size() < 2) name = "0" + name;
    write_file(dir + "pic" + name + ".pcx", picture(32 + 8 * i, 24 + 4 * i, colours[i % 10]));
  }
  write_file(dir + "notes.txt", "not a picture");
  write_file(dir + "sub/inner.pcx", picture(8, 8, kColourRed));
  // Folders listed first are never shown, however many there are.
  write_file(dir + "zdir1/x.pcx", picture(8, 8, kColourRed));
  write_file(dir + "zdir2.pcx/x.pcx", picture(8, 8, kColourRed));
  return dir;
}

std::string click(int tic, int x, int y, int buttons = 1) {
  return std::to_string(tic) + " mouse " + std::to_string(x) + " " + std::to_string(y) + " " +
         std::to_string(buttons) + "\n" + std::to_string(tic + 2) + " mouse " + std::to_string(x) + " " +
         std::to_string(y) + " 0\n";
}

std::string browse(const std::string& folder, int32_t kind = -1) {
  return text_string(picture_browser(make_text(folder), kind, make_text("Select a picture")));
}

bool same(const uint8_t* a, const uint8_t* b) { return std::equal(a, a + kCanvasBytes, b); }

// The list browser's geometry in the kit's UI font.
struct ListGeometry {
  int avg, v, width, height, x, y, s, p, q;
  static ListGeometry measured() {
    widget_test::WidgetSession measuring;
    ListGeometry g;
    g.avg = width_of("Mm0wW") / 5;
    g.v = line_height() / 2;
    g.width = 50 * g.avg;
    g.height = g.v * 46;
    g.x = (640 - g.width) / 2;
    g.y = (480 - g.height) / 2;
    g.s = g.x + g.width;
    g.p = g.y + 5 * g.v;
    g.q = g.p + 40 * g.v;
    return g;
  }
  // The centre of button c (0 "..", 1..10 the drives) and of list row r.
  int button_x() const { return x - 15 + avg; }
  int button_y(int c) const { return p + c * (2 * v + 4) + v + 1; }
  int row_x() const { return x + 60; }
  int row_y(int r) const { return p + 2 * v * r + v; }
  // A list screen with the folder line blanked: test folders have random
  // names.
  std::vector<uint8_t> without_folder(const uint8_t* screen) const {
    std::vector<uint8_t> c(screen, screen + kCanvasBytes);
    for (int yy = y + 6; yy <= p - 3; ++yy)
      for (int xx = std::max(x - 18, 0); xx <= std::min(x + width + 16, 639); ++xx) c[size_t(yy) * 640 + xx] = 0;
    return c;
  }
};

std::string list(const std::string& folder, const char* filter = "*.*") {
  return text_string(list_browser(make_text(folder), make_text(filter)));
}

TEST(PictureBrowser, TenPicturesMakeTwoPagesAndPageDownOnTheLastKeepsIt) {
  BrowserSession s("30 key pgdn\n60 key pgdn\n90 key pgup\n120 key esc\n", {25, 55, 85, 115});
  const std::string folder = picture_folder(s.folder, 10);
  write_file(folder + "pic03.002", "frame 2");
  write_file(folder + "pic03.003", "frame 3");
  ui_state.picture_browser_page = 0;
  EXPECT_EQ(browse(folder), "");
  expect_golden(s.at(25), "browser_page_1_of_2");
  expect_golden(s.at(55), "browser_page_2_of_2");
  EXPECT_TRUE(same(s.at(85), s.at(55))) << "PgDn on the last page keeps it";
  EXPECT_TRUE(same(s.at(115), s.at(25))) << "PgUp goes back to page 1";
  EXPECT_EQ(ui_state.picture_browser_page, 0);
  EXPECT_FALSE(file_present(s.folder + "data/crashed.txt")) << "the crash marker goes after each preview";
}

TEST(PictureBrowser, ThePageIsRememberedBetweenCallsAndClampedToTheFolder) {
  const std::string base = test_support::temp_folder();
  const std::string ten = picture_folder(base + "ten/", 10);
  const std::string three = picture_folder(base + "three/", 3);
  {
    BrowserSession first("30 key pgdn\n60 key esc\n");
    ui_state.picture_browser_page = 0;
    EXPECT_EQ(browse(ten), "");
    EXPECT_EQ(ui_state.picture_browser_page, 1);
  }
  {
    // The next call opens on page 2 at once: its first cell is pic09.
    BrowserSession again(click(30, 120, 140));
    EXPECT_EQ(browse(ten), ten + "pic09.pcx");
    EXPECT_EQ(ui_state.picture_browser_page, 1);
  }
  {
    // A folder of three pictures has one page: the page is clamped to it.
    BrowserSession small(click(30, 320, 140));
    EXPECT_EQ(browse(three), three + "pic01.pcx");
    EXPECT_EQ(ui_state.picture_browser_page, 0);
  }
}

TEST(PictureBrowser, ClickOrDeleteOverACellChoosesItAndEmptyPlacesDoNothing) {
  // Eight pictures: cell 8 stays empty.
  struct Case {
    const char* what;
    std::string script;
    const char* chosen;  // "" for a cancel
  } cases[] = {
      {"left click on cell 4", click(30, 320, 270), "pic04.pcx"},
      {"Delete over cell 7", "30 mouse 320 400 0\n31 key delete\n", "pic07.pcx"},
      {"Delete between cells, then Esc", "30 mouse 210 140 0\n31 key delete\n50 key esc\n", ""},
      {"a click on the empty cell, then Delete over cell 0", click(30, 520, 400) + "50 mouse 60 90 0\n51 key delete\n",
       "pic00.pcx"},
      {"the close box", click(30, 620, 12), ""},
      {"the end of the input", "", ""},
  };
  for (const Case& c : cases) {
    BrowserSession s(c.script);
    const std::string folder = picture_folder(s.folder, 8);
    ui_state.picture_browser_page = 0;
    const int pool = text_pool_in_use();
    EXPECT_EQ(browse(folder), *c.chosen ? folder + c.chosen : "") << c.what;
    EXPECT_EQ(text_pool_in_use(), pool) << c.what;
  }
}

TEST(PictureBrowser, RightClickAsksTheEraseQuestionWithNoFirst) {
  struct Case {
    const char* what;
    int answer;
    bool erased;
  } cases[] = {{" NO! keeps the file", 1, false}, {" YES erases it and its frames", 2, true}};
  for (const Case& c : cases) {
    BrowserSession s(click(30, 120, 140, 2) + "80 key esc\n", {}, {c.answer});
    const std::string folder = picture_folder(s.folder, 4);
    write_file(folder + "pic00.002", "frame 2");
    ui_state.picture_browser_page = 0;
    EXPECT_EQ(browse(folder), "") << c.what;
    ASSERT_EQ(s.questions.texts.size(), 1u) << c.what;
    EXPECT_EQ(s.questions.texts[0], "Do you really want to PERMANENTLY ERASE pic00.pcx?");
    EXPECT_EQ(s.questions.buttons[0], " NO! | YES ");
    EXPECT_EQ(file_present(folder + "pic00.pcx"), !c.erased) << c.what;
    EXPECT_EQ(file_present(folder + "pic00.002"), !c.erased) << c.what;
    EXPECT_TRUE(file_present(folder + "pic01.pcx")) << c.what;
    if (c.answer == 1) expect_golden(s.questions.screens[0].data(), "browser_erase_question");
  }
}

TEST(PictureBrowser, ChangeDirectoryListsWithTheListBrowserAndRelists) {
  const ListGeometry g = ListGeometry::measured();
  // Change Directory; in the list, the row of "(dir) sub" and then that of
  // inner.pcx; back in the picture browser, the first cell.
  BrowserSession s(click(30, 516, 52) + click(50, g.row_x(), g.row_y(0)) + click(70, g.row_x(), g.row_y(0)) +
                   click(110, 120, 140));
  const std::string folder = picture_folder(s.folder, 2);
  ui_state.picture_browser_page = 0;
  EXPECT_EQ(browse(folder + "pic01.pcx"), folder + "sub/inner.pcx");
}

TEST(EraseFileSet, DeletesTheFileAndItsNumberedCompanions) {
  struct Case {
    const char* erased;
    std::vector<const char*> gone, kept;
  } cases[] = {
      {"a.pcx", {"a.pcx", "a.002", "a.003", "a.999"}, {"a.col", "b.pcx"}},
      {"a.005", {"a.005", "a.006"}, {"a.pcx", "a.002", "a.004"}},
      {"p.prj", {"p.prj", "p.col"}, {"p.002", "p.pcx"}},
      {"m.3ds", {"m.3ds", "m.002"}, {"m.pcx"}},
      // A camera's "03d" is no frame number: the file itself goes.
      {"cam.03d", {"cam.03d", "cam.002"}, {"cam.pcx"}},
  };
  for (const Case& c : cases) {
    const std::string dir = test_support::temp_folder();
    for (const char* f : c.gone) write_file(dir + f, "x");
    for (const char* f : c.kept) write_file(dir + f, "x");
    erase_file_set(make_text(dir + c.erased));
    for (const char* f : c.gone) EXPECT_FALSE(file_present(dir + f)) << c.erased << ": " << f;
    for (const char* f : c.kept) EXPECT_TRUE(file_present(dir + f)) << c.erased << ": " << f;
  }
}

TEST(ListBrowser, ChoosesFilesEntersFoldersAndNamesEmptyFolders) {
  const ListGeometry g = ListGeometry::measured();
  const std::string dir = test_support::temp_folder() + "tree/";
  write_file(dir + "alpha.txt", "12345");
  write_file(dir + "beta.txt", "");
  write_file(dir + "Inner/deep.txt", "1");
  ::mkdir((dir + "empty").c_str(), 0755);
  struct Case {
    const char* what;
    std::string script;
    std::string chosen;
  } cases[] = {
      // Rows: (dir) empty, (dir) inner, alpha.txt, beta.txt.
      {"a file's row", click(10, g.row_x(), g.row_y(2)), dir + "alpha.txt"},
      {"into a folder, then its file", click(10, g.row_x(), g.row_y(1)) + click(30, g.row_x(), g.row_y(0)),
       dir + "inner/deep.txt"},
      {"an empty folder's placeholder does nothing",
       click(10, g.row_x(), g.row_y(0)) + click(30, g.row_x(), g.row_y(0)) + "50 key esc\n", ""},
      {"below the last row does nothing", click(10, g.row_x(), g.row_y(8)) + "30 key esc\n", ""},
      {"Backspace climbs to the parent", "10 key backspace\n30 key esc\n", ""},
      {"the close box", click(10, g.x + g.width + 6, g.y - 2), ""},
  };
  for (const Case& c : cases) {
    BrowserSession s(c.script, {5, 45});
    EXPECT_EQ(list(dir + "anything.txt"), c.chosen) << c.what;
    if (std::string(c.what).find("placeholder") != std::string::npos) {
      expect_golden(g.without_folder(s.at(5)).data(), "list_first_display");
      expect_golden(g.without_folder(s.at(45)).data(), "list_no_files");
    }
  }
}

TEST(ListBrowser, ParentButtonStopsAtTheRoot) {
  const ListGeometry g = ListGeometry::measured();
  const std::string dir = test_support::temp_folder() + "a/b/";
  write_file(dir + "x.txt", "1");
  // ".." once per level from the folder up to the root and once more; then
  // the C drive, the root again.
  int levels = 0;
  for (char c : dir) levels += c == '/';
  std::string script;
  std::vector<int> tics;
  int tic = 10;
  for (int i = 0; i <= levels; ++i, tic += 20) {
    script += click(tic, g.button_x(), g.button_y(i < levels ? 0 : 3));
    tics.push_back(tic + 15);
  }
  script += std::to_string(tic) + " key esc\n";
  BrowserSession s(script, tics);
  EXPECT_EQ(list(dir), "");
  // levels - 1 climbs reach "/"; the next ".." changes nothing.
  EXPECT_FALSE(same(s.at(tics[levels - 3]), s.at(tics[levels - 2])));
  EXPECT_TRUE(same(s.at(tics[levels - 2]), s.at(tics[levels - 1]))) << "\"..\" at the root does nothing";
  EXPECT_TRUE(same(s.at(tics[levels]), s.at(tics[levels - 1]))) << "C is the root";
}

TEST(ListBrowser, DriveButtonsLeadToTheHomeAndKitFoldersOrAreNotReady) {
  const ListGeometry g = ListGeometry::measured();
  const std::string home = test_support::temp_folder();
  write_file(home + "home.txt", "1");
  const char* saved_home = std::getenv("HOME");
  const std::string kept = saved_home ? saved_home : "";
  ::setenv("HOME", home.c_str(), 1);
  const std::string start = test_support::temp_folder();
  struct Case {
    const char* what;
    int button;
    int row;
    const char* chosen;  // under the drive's folder, "" when nothing can be chosen
  } cases[] = {
      {"D is the home folder", 4, 0, "home.txt"},
      {"E is the kit folder", 5, 1, "kit.txt"},
      {"F is no device", 6, 0, ""},
      {"L is no device", 10, 0, ""},
  };
  for (const Case& c : cases) {
    BrowserSession s(click(10, g.button_x(), g.button_y(c.button)) + click(30, g.row_x(), g.row_y(c.row)) +
                         "50 key esc\n",
                     {25});
    const std::string drive = c.button == 4 ? home : s.folder;
    write_file(s.folder + "kit.txt", "1");  // after the session's input.txt
    EXPECT_EQ(list(start), *c.chosen ? drive + c.chosen : "") << c.what;
    if (c.button == 6) expect_golden(g.without_folder(s.at(25)).data(), "list_device_not_ready");
  }
  if (saved_home) ::setenv("HOME", kept.c_str(), 1);
  else ::unsetenv("HOME");
}

TEST(ListBrowser, LetterJumpsAndTheScrollBar) {
  const ListGeometry g = ListGeometry::measured();
  const std::string dir = test_support::temp_folder() + "long/";
  const char* names[] = {"apple", "avocado", "banana", "berry", "cherry", "date", "elder", "fig", "grape", "guava",
                         "kiwi", "lemon", "lime", "mango", "melon", "nut", "olive", "orange", "peach", "pear",
                         "plum", "quince", "raisin", "tomato", "ugli", "vanilla", "walnut", "yam", "zucchini"};
  for (const char* n : names) write_file(dir + n + ".txt", std::string(std::strlen(n), 'x'));
  for (int i = 1; i <= 20; ++i) write_file(dir + "x" + std::to_string(100 + i) + ".txt", "");
  ::mkdir((dir + "mdir").c_str(), 0755);
  const std::string sx = std::to_string(g.s + 3);
  // 50 entries (the folder first), 20 rows: the last full page starts at
  // entry 31, x103; entry 20 is peach.
  struct Case {
    const char* what;
    std::string script;
    std::string chosen;  // the top row, clicked
  } cases[] = {
      {"m jumps to mango, never to the folder", "10 type m\n" + click(30, g.row_x(), g.row_y(0)), "mango.txt"},
      {"z stops at the last full page", "10 type z\n" + click(30, g.row_x(), g.row_y(0)), "x103.txt"},
      {"j matches nothing and keeps the top", "10 type bj\n" + click(30, g.row_x(), g.row_y(0)), "banana.txt"},
      {"a press below the thumb moves 19 down", click(10, g.s + 3, g.q - 20) + click(30, g.row_x(), g.row_y(0)),
       "peach.txt"},
      {"the thumb dragged to the end",
       "10 mouse " + sx + " " + std::to_string(g.p + 3) + " 1\n15 mouse " + sx + " " + std::to_string(g.q) +
           " 1\n20 mouse " + sx + " " + std::to_string(g.q) + " 0\n" + click(40, g.row_x(), g.row_y(0)),
       "x103.txt"},
  };
  for (const Case& c : cases) {
    BrowserSession s(c.script, {25});
    EXPECT_EQ(list(dir), dir + c.chosen) << c.what;
    if (c.chosen == "mango.txt") expect_golden(g.without_folder(s.at(25)).data(), "list_letter_jump");
  }
}

TEST(ListBrowser, AFolderThatCannotBeReadOrVanishesSaysDeviceNotReady) {
  const ListGeometry g = ListGeometry::measured();
  const std::string dir = test_support::temp_folder() + "gone/";
  write_file(dir + "sub/x.txt", "1");
  {
    BrowserSession s("10 key esc\n", {5});
    EXPECT_EQ(list(dir + "missing/x.txt"), "");
    expect_golden(g.without_folder(s.at(5)).data(), "list_cannot_read");
  }
  {
    // The sub-folder is removed after the listing: entering it says so, and
    // that list holds nothing to choose.
    BrowserSession s(click(20, g.row_x(), g.row_y(0)) + click(40, g.row_x(), g.row_y(0)) + "60 key esc\n", {30});
    s.snapshots.actions[10] = [&] { std::filesystem::remove_all(dir + "sub"); };
    EXPECT_EQ(list(dir), "");
    EXPECT_FALSE(std::filesystem::exists(dir + "sub"));
    expect_golden(g.without_folder(s.at(30)).data(), "list_cannot_read");
  }
}

}  // namespace

namespace {

// Every preview of a cell, on the kit's own files: cameras, visuals and 3DS
// models drawn small, brains and projects as their first lines, BMP
// pictures scaled, and a kind without a preview.
TEST(PictureBrowser, EachKindListsItsFilesWithItsPreview) {
  const std::string kit = test_support::kit_folder();
  struct Case {
    int32_t kind;
    const char* golden;
    std::vector<std::string> files;  // under the kit folder, copied into one folder
  } cases[] = {
      {0, "browser_cameras", {"cameras/default_.03d"}},
      {11, "browser_visuals", {"visuals/default_.v3d", "visuals/default_.3ds"}},
      {12, "browser_models", {"visuals/default_.3ds", "grndmaps/default_.3ds"}},
      {-5, "browser_brains", {"brains/default_.brn", "brains/null_.brn"}},
      {-7, "browser_bmp", {"bckgrnds/bkgr000_.bmp", "bckgrnds/bkgr001_.bmp", "data/error.bmp"}},
      {1, "browser_no_preview", {"3dshapes/default_.a3d"}},
  };
  for (const Case& c : cases) {
    BrowserSession s("60 key esc\n", {40});
    // Visuals name their parts under the kit folder.
    text_assign(file_state.base_folder, kit);
    const std::string folder = s.folder + "kind/";
    int n = 0;
    for (const std::string& f : c.files) {
      // Files of the same name from two folders are told apart.
      const std::string name = std::to_string(n++) + f.substr(f.rfind('/') + 1);
      std::filesystem::create_directories(folder);
      std::filesystem::copy_file(kit + f, folder + name);
    }
    write_file(folder + "other.txt", "listed by no kind here");
    ui_state.picture_browser_page = 0;
    EXPECT_EQ(text_string(picture_browser(make_text(folder), c.kind, make_text(c.golden))), "") << c.golden;
    expect_golden(s.at(40), c.golden);
  }
}

}  // namespace

namespace {

TEST(PictureBrowser, AFolderThatCannotBeReadShowsAnEmptyGrid) {
  BrowserSession s("30 mouse 120 140 1\n32 mouse 120 140 0\n50 key esc\n", {25});
  ui_state.picture_browser_page = 3;
  EXPECT_EQ(browse(s.folder + "missing/"), "") << "an empty cell cannot be chosen";
  EXPECT_EQ(ui_state.picture_browser_page, 0);
  expect_golden(s.at(25), "browser_cannot_read");
}

}  // namespace

namespace {

TEST(PictureBrowser, AFileThatVanishesAfterTheListingIsDrawnAsAMissingPicture) {
  // pic04 goes as soon as the listing is shown, before its cell is drawn;
  // its cell shows the 1 x 1 picture of a missing file and can still be
  // chosen (the caller finds the file missing, as after any choice).
  BrowserSession s(click(30, 320, 270), {25});
  const std::string folder = picture_folder(s.folder, 6);
  s.snapshots.actions[0] = [&] { std::filesystem::remove(folder + "pic04.pcx"); };
  ui_state.picture_browser_page = 0;
  EXPECT_EQ(browse(folder), folder + "pic04.pcx");
  EXPECT_FALSE(file_present(folder + "pic04.pcx"));
  expect_golden(s.at(25), "browser_file_vanished");
}

}  // namespace
