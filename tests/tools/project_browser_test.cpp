// The project browser over resource kits in a fresh base folder: paging and
// kit changes with keys and buttons (wrapping both ways, empty kits
// skipped), choosing and erasing with the mouse, the descriptions it lists,
// and the picture of a page.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "project/project.h"
#include "tools/tool_session.h"
#include "tools/tools.h"

namespace {

using tool_test::click;
using tool_test::last_screen;
using tool_test::ToolSession;

// Parent folders are made first, so a fixture can name a file inside a kit folder that does not
// exist yet.
void write(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  test_support::write_file(path, text);
}

// alpha: three projects and a description; beta: none; gamma: 35 projects
// (two pages) and no description.
void three_kits(const std::string& base) {
  // base must end in a slash, because the paths are built by plain joining.
  const std::string p = base + "projects/";
  write(p + "alpha/descrptn.txt", "Racing games\r\nsecond line\r\n");
  write(p + "alpha/a1.prj", ";Zebra racing\r\n;  on ice \r\n1\r\n");
  write(p + "alpha/a2.prj", ";Apple game\r\n1\r\n");
  // Only a2 gets a .col beside its project, so the erasing test can check that both files go
  // together.
  write(p + "alpha/a2.col", std::string(65536, '\0'));
  // The first line is no ";" line, so this project has an empty description, and its name is
  // longer than the eight characters the entry keeps ("a3longna").
  write(p + "alpha/a3longname.prj", "1\r\n");
  std::filesystem::create_directories(p + "beta");
  // beta is not an empty folder: a kit counts as empty when it has no .prj, whatever else lies in
  // it.
  write(p + "beta/notes.txt", "no projects here");
  for (int i = 1; i <= 35; ++i) {
    // The zero in front keeps the names in number order when they are sorted as texts: g02 before
    // g10.
    const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
    write(p + "gamma/g" + n + ".prj", ";Game number " + n + "\r\n1\r\n");
  }
}

// The y of a click inside list row k, as script text: rows start at 34 and are 14 pixels high, and
// 5 more lands within the row. Row 0 gives 39, row 5 gives 109.
std::string row(int k) { return std::to_string(34 + 14 * k + 5); }

TEST(ProjectBrowser, KeysAndButtonsPageAndChangeKits) {
  struct Case {
    const char* what;
    // Both count from 0 in name order: kit 0 is alpha, 1 beta, 2 gamma, and gamma's second page is
    // 1.
    int kit, page;  // where the browser starts
    std::string script;
    int expected_kit, expected_page;
  } cases[] = {
      {"Down wraps from the last kit to the first", 2, 0, "5 key down\n", 0, 0},
      {"Down skips a kit without projects", 0, 0, "5 key down\n", 2, 0},
      {"Up skips it too, going back", 2, 0, "5 key up\n", 0, 0},
      {"Backspace is Up: from the first kit to the last", 0, 0, "5 key backspace\n", 2, 0},
      {"Left wraps from the first page to the last", 2, 0, "5 key left\n", 2, 1},
      {"Right wraps from the last page to the first", 2, 1, "5 key right\n", 2, 0},
      {"the previous-page button", 2, 0, click(5, 50, 458), 2, 1},
      {"the next-page button", 2, 0, click(5, 200, 458), 2, 1},
      {"the previous-kit button", 0, 0, click(5, 350, 458), 2, 0},
      {"the next-kit button", 2, 0, click(5, 500, 458), 0, 0},
      {"a kit index beyond the kits is wrapped, past the empty kit", 7, 0, "", 2, 0},
  };
  for (const Case& c : cases) {
    // No script in the table presses Escape, so the browser must also end, with an empty result,
    // when its input runs out.
    ToolSession s(c.script);
    three_kits(s.folder);
    // The browser takes its starting place from these two settings and leaves the last place in
    // them, so they are set before the call and read after it. Index 7 over three kits wraps to 1,
    // the empty beta, and moves on to 2.
    settings_files.kelpo_ini.kit_index = c.kit;
    settings_files.kelpo_ini.kit_page = c.page;
    EXPECT_EQ(text_string(project_browser()), "") << c.what;
    EXPECT_EQ(settings_files.kelpo_ini.kit_index, c.expected_kit) << c.what;
    EXPECT_EQ(settings_files.kelpo_ini.kit_page, c.expected_page) << c.what;
  }
}

TEST(ProjectBrowser, ChoosesAndErasesWithTheMouse) {
  // alpha's entries sort as texts: "Apple game |a2.prj|a2", "Zebra racing on ice |a1.prj|a1", then
  // "|a3longname.prj|a3longna" (a "|" sorts after the letters).
  std::string close;
  {
    ToolSession s("5 key esc\n");
    three_kits(s.folder);
    project_browser();
    // The close box's place is read from controls after a browser run has set it, which is why
    // this short session comes before the table that uses the click.
    close = click(5, (controls.close_x1 + controls.close_x2) / 2, (controls.close_y1 + controls.close_y2) / 2);
  }
  struct Case {
    const char* what;
    std::string script;
    std::string result;       // relative to the base folder
    // a2 is the project under test because "Apple game" sorts first and so stands in row 0; the
    // three projects fill rows 0 to 2, leaving row 5 empty.
    bool a2_left;             // a2.prj and a2.col still there
  } cases[] = {
      {"a left click chooses", click(5, 300, std::stoi(row(0))), "projects/alpha/a2.prj", true},
      {"a left click on an empty row does not", click(5, 300, std::stoi(row(5))) + "12 key esc\n", "", true},
      {"a right click and NO! keep the project", "answer 1\n" + click(5, 300, std::stoi(row(0)), 2) + "12 key esc\n", "",
       true},
      {"a right click and YES erase it and its collision file",
       "answer 2\n" + click(5, 300, std::stoi(row(0)), 2) + "12 key esc\n", "", false},
      {"Escape", "5 key esc\n", "", true},
      {"the close box", close, "", true},
  };
  for (const Case& c : cases) {
    // Each case builds its own session and kits, since the erasing case removes files the others
    // need.
    ToolSession s(c.script);
    three_kits(s.folder);
    const std::string got = text_string(project_browser());
    EXPECT_EQ(got, c.result.empty() ? "" : s.folder + c.result) << c.what;
    const std::string kit = s.folder + "projects/alpha/";
    EXPECT_EQ(std::filesystem::exists(kit + "a2.prj"), c.a2_left) << c.what;
    EXPECT_EQ(std::filesystem::exists(kit + "a2.col"), c.a2_left) << c.what;
    // Erasing must take only the clicked project, so its neighbour is checked in every case.
    EXPECT_TRUE(std::filesystem::exists(kit + "a1.prj")) << c.what;
  }
}

// With every kit empty, skipping to the next kit with projects would never find one; the browser
// has to give up and return an empty text.
TEST(ProjectBrowser, EndsWhenNoKitHoldsAProject) {
  ToolSession s("5 key down\n10 key up\n");
  std::filesystem::create_directories(s.folder + "projects/empty1");
  std::filesystem::create_directories(s.folder + "projects/empty2");
  EXPECT_EQ(text_string(project_browser()), "");
  ToolSession none("5 key down\n");
  EXPECT_EQ(text_string(project_browser()), "") << "no projects folder at all";
}

// Leading ";" lines are joined, each without its first ";" and outer blanks and with one space
// after it. The first line that is bare or lacks the ";" ends the description, so ";two" after a
// lone ";" is not read.
TEST(ProjectBrowser, Descriptions) {
  struct Case {
    const char* file;
    const char* expected;
  } cases[] = {
      {";Zebra racing\r\n;  on ice \r\n1\r\n", "Zebra racing on ice "},
      {";one\r\n;\r\n;two\r\n", "one "},
      {"1\r\n;not read\r\n", ""},
      {";a;b\r\n", "a;b "},
      {"", ""},
  };
  ToolSession s;
  for (const Case& c : cases) {
    test_support::write_file(s.folder + "d.prj", c.file);
    EXPECT_EQ(text_string(project_description(make_text(s.folder + "d.prj"))), c.expected) << c.file;
  }
  EXPECT_EQ(text_string(project_description(make_text(s.folder + "none.prj"))), "");
  write(s.folder + "kit/descrptn.txt", "Racing games\r\nsecond line\r\n");
  // Only the first line of descrptn.txt counts, without its line end.
  EXPECT_EQ(text_string(resource_kit_description(make_text(s.folder + "kit/"))), "Racing games");
  EXPECT_EQ(text_string(resource_kit_description(make_text(s.folder))), "Resource description not found!");
}

TEST(ProjectBrowser, Picture) {
  // The pointer is parked at a fixed spot with no button down, so it cannot change the picture
  // from run to run.
  ToolSession s("5 mouse 300 100 0\n");
  three_kits(s.folder);
  settings_files.kelpo_ini.kit_index = 2;
  settings_files.kelpo_ini.kit_page = 1;
  project_browser();
  tool_test::expect_golden(last_screen().data(), "project_browser_gamma_2");
  ToolSession first("5 mouse 300 100 0\n");
  three_kits(first.folder);
  // Kit and page are not set for this run: the picture relies on a new session starting at the
  // first kit's first page.
  project_browser();
  tool_test::expect_golden(last_screen().data(), "project_browser_alpha");
}

}  // namespace
