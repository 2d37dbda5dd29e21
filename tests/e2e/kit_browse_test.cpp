// kit browse: the engine's file choosers from the front-end, headless, with
// the chosen path printed, an empty line for a cancel, and usage errors.
#include <gtest/gtest.h>

#include <string>

#include "support/run_command.h"
#include "support/test_support.h"

using test_support::kit_copy;
using test_support::temp_folder;
using test_support::write_file;

namespace {

TEST(KitBrowse, PrintsTheChosenPathOrAnEmptyLine) {
  const std::string kit = kit_copy() + "kit";
  const std::string folder = temp_folder();
  write_file(folder + "Alpha.pcx", "not really a picture");
  write_file(folder + "beta.pcx", "nor this");
  write_file(folder + "notes.txt", "text");
  write_file(folder + "cell.txt", "30 mouse 120 140 1\n32 mouse 120 140 0\n");
  struct Case {
    const char* what;
    std::string args;
    int status;
    std::string output;
  } cases[] = {
      // The first cell of the picture browser, printed as the folder spells it.
      {"a picture chosen", folder + " --kind -1 --headless --input " + folder + "cell.txt", 0, folder + "Alpha.pcx\n"},
      {"cancelled by the end of the input", folder + " --headless", 0, "\n"},
      {"a kind out of range", folder + " --kind 13", 2, "--kind needs a number from -7 to 12"},
      {"two folders", folder + " " + folder, 2, "browse takes at most one FOLDER"},
      {"a missing folder", folder + "none", 1, "the folder " + folder + "none does not exist"},
  };
  for (const Case& c : cases) {
    const test_support::CommandResult r = test_support::run_command(kit + " browse " + c.args, 60);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.output;
    if (c.status == 0) EXPECT_EQ(r.output, c.output) << c.what;
    else EXPECT_NE(r.output.find(c.output), std::string::npos) << c.what << "\n" << r.output;
  }
}

}  // namespace
