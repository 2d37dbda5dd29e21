// The first-game tutorial (docs/first-game.md), step by step as a reader
// would follow it: every "sh" block's commands run in a kit folder of the
// test's own, every "text file=PATH" block is saved as PATH (with the LF
// line ends a text editor gives it), and every screenshot the page shows is
// the frame its run captured (refreshed with GLIMMER_UPDATE_GOLDEN=1).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit_run.h"
#include "platform/display/png_io.h"
#include "support/golden.h"

using test_support::read_file;
using test_support::write_file;

namespace {

struct Step {
  enum Kind { commands, file, screenshot } kind;
  std::string target;  // the file to write, or the screenshot: picture and frame
  std::string frame;
  std::string text;
};

// The steps of the page in order.
std::vector<Step> tutorial_steps(const std::string& page) {
  std::vector<Step> steps;
  const std::vector<std::string> lines = kit_test::lines_of(page);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    const std::string shot = "<!-- screenshot: ";
    if (l.rfind(shot, 0) == 0) {
      const size_t from = l.find(" from ");
      const size_t end = l.find(" -->");
      steps.push_back({Step::screenshot, l.substr(shot.size(), from - shot.size()),
                       l.substr(from + 6, end - from - 6), ""});
      continue;
    }
    if (l != "```sh" && l.rfind("```text file=", 0) != 0) continue;
    Step s{l == "```sh" ? Step::commands : Step::file, l == "```sh" ? "" : l.substr(13), "", ""};
    for (++i; i < lines.size() && lines[i] != "```"; ++i) s.text += lines[i] + "\n";
    steps.push_back(s);
  }
  return steps;
}

}  // namespace

TEST(FirstGame, EveryStepOfTheTutorialWorksAndItsScreenshotsAreItsFrames) {
  const std::string page = read_file(std::string(GLIMMER_DOCS_DIR) + "/first-game.md");
  const std::vector<Step> steps = tutorial_steps(page);
  ASSERT_GE(steps.size(), 8u) << "the page's steps were not found";
  const std::string kit = kit_test::kit_copy();
  int screenshots = 0;
  for (const Step& s : steps) {
    if (s.kind == Step::file) {
      write_file(kit + s.target, s.text);
    } else if (s.kind == Step::commands) {
      for (const std::string& command : kit_test::lines_of(s.text)) {
        // The page starts in the kit folder: the test's own kit folder here.
        if (command.rfind("cd build/kit", 0) == 0) continue;
        const std::string line = command.rfind("kit ", 0) == 0 ? "./" + command : command;
        const kit_test::Result r = kit_test::run("cd " + kit + " && " + line, 60);
        EXPECT_EQ(r.status, 0) << command << "\n" << r.output;
      }
    } else {
      ++screenshots;
      RgbImage frame;
      ASSERT_TRUE(png_read(kit + s.frame, frame)) << s.frame;
      const test_support::GoldenResult shown =
          test_support::golden_compare(frame, std::string(GLIMMER_DOCS_DIR) + "/" + s.target);
      EXPECT_TRUE(shown.ok) << s.target << ": " << shown.message;
      std::filesystem::remove(kit + s.frame);  // each screenshot comes from the run just before it
    }
  }
  EXPECT_EQ(screenshots, 3);
  // The game as the page leaves it: the gem was taken and the score counts it.
  EXPECT_EQ(read_file(kit + "temp/wasok.dat"), "wasok\r\n");
}
