// kit edit in a window under Xvfb: an element dragged with the mouse in the
// top view and the editor left with Esc changes the project file in that
// element's position fields and nowhere else.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/run_command.h"
#include "support/test_support.h"

namespace {

using test_support::read_file;
using test_support::write_file;
using Result = test_support::CommandResult;

// Cuts the text at each separator and keeps empty parts, so an index is a fixed position: "a||b"
// gives "a", "", "b". Text that ends in the separator yields a last empty part, and empty text
// yields one empty part. Splitting at '\n' leaves the '\r' on each line.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t at = 0;
  for (;;) {
    const size_t end = text.find(separator, at);
    parts.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) return parts;
    at = end + 1;
  }
}

const char kProject[] =
    ";Placing test\r\n2\r\n"
    "Camera|./cameras/default_.03d|./sounds/null_.wav|-|0.000|0.000|-4.000|0|0|0|0.000|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|"
    "0|0|0|1|0|1|0|0|0|0/0/639/479/0/20&40/7|0/1|4096/2/50/0|0\r\n"
    "Box|./visuals/default_.v3d|./sounds/null_.wav|-|0.000|0.000|0.000|0|0|0|0.000|0.000|0.000|0|0|0|0.000|0.000|0.000|"
    "0|0|0|0.000|0.000|0.000|0|0|0|0|0|7|0.500|1|0|0|11|0|0/1|4096/2/50/0|0||1.000|1.000|1.000\r\n"
    "||\r\n";

TEST(VirtualEditorWindow, ADragInTheTopViewChangesOnlyThatElementsPosition) {
  if (!test_support::window_tools_available())
    GTEST_SKIP() << "Xvfb and xdotool are needed for the window tests (scripts/install-deps.sh)";
  const std::string kit = test_support::kit_copy();
  const std::string project = kit + "projects/place/place.prj";
  write_file(project, kProject);
  // The result is ignored because the file may not exist.
  std::remove((kit + "data/kelpo.ini").c_str());  // the default zoom
  // The file as the editor saves it when nothing is changed is the reference.
  write_file(kit + "none.txt", "2 key escape\n");
  // This run rewrites the project in the editor's own number format. Compared with kProject
  // itself, mere formatting differences could pass for changes made by the drag.
  const Result first = test_support::run_command(
      kit + "kit edit projects/place/place.prj 1 --headless --input " + kit + "none.txt", 60);
  ASSERT_EQ(first.status, 0) << first.output;
  // Must be read before the second run, which saves to the same path.
  const std::string before = read_file(project);

  // The pointer is placed at 500 before the button goes down, then moves in steps of 10 to 550,
  // with pauses so that the editor can take in each step. Exit codes 3 and 4 tell a failed start
  // from a missing window.
  write_file(kit + "drive.sh",
             "set -u\nexport SDL_VIDEODRIVER=x11\ncd " + kit +
                 "\n"
                 "wait_for() { for i in $(seq 400); do grep -q \"$2\" \"$1\" 2>/dev/null && return 0; sleep 0.05; "
                 "done; echo \"timed out waiting for $2 in $1\"; return 1; }\n"
                 "./kit edit projects/place/place.prj 1 --window --messages " + kit +
                 "log.txt & pid=$!\n"
                 "wait_for log.txt 'Compiling brains' || { kill $pid; exit 3; }\n"
                 "sleep 1\n"
                 "win=$(xdotool search --name '^Glimmer' 2>/dev/null | head -1)\n"
                 "[ -n \"$win\" ] || { echo no window; kill $pid; exit 4; }\n"
                 "xdotool key --window $win F6; sleep 0.5\n"
                 "xdotool mousemove --window $win 500 300; sleep 0.3\n"
                 "xdotool mousedown 1; sleep 0.3\n"
                 "for x in 510 520 530 540 550; do xdotool mousemove --window $win $x 300; sleep 0.1; done\n"
                 "sleep 0.3; xdotool mouseup 1; sleep 0.5\n"
                 "xdotool key --window $win Escape\n"
                 "wait $pid; echo kit-exit=$?\n");
  const Result r = test_support::run_in_virtual_display(kit + "drive.sh", "1024x768x24", 120);
  ASSERT_EQ(r.status, 0) << r.output;
  // The script's last command is echo, so its status is 0 even when kit fails; kit's own status
  // has to be read from the output.
  EXPECT_NE(r.output.find("kit-exit=0"), std::string::npos) << r.output;

  const std::string after = read_file(project);
  const std::vector<std::string> a = split(before, '\n'), b = split(after, '\n');
  // Equal counts keep b[line] in range in the loop below.
  ASSERT_EQ(a.size(), b.size()) << after;
  for (size_t line = 0; line < a.size(); ++line) {
    if (line == 3) continue;  // the box
    EXPECT_EQ(a[line], b[line]) << "line " << line;
  }
  const std::vector<std::string> fa = split(a[3], '|'), fb = split(b[3], '|');
  ASSERT_EQ(fa.size(), fb.size()) << b[3];
  for (size_t f = 0; f < fa.size(); ++f) {
    // Here f counts from 0; x and the height are checked after the loop.
    if (f >= 4 && f <= 6) continue;  // fields 5 to 7: the position
    EXPECT_EQ(fa[f], fb[f]) << "field " << f + 1;
  }
  // 50 pixels at the top view's default zoom (16 m away) are 2 m.
  EXPECT_EQ(fb[4], "2.000") << "the drag across the top view moves the box along x: " << b[3];
  EXPECT_EQ(fa[5], fb[5]) << "a top-view drag leaves the height";
}

}  // namespace
