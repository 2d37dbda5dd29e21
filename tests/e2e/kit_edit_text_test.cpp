// kit edit-text: the engine's text editor on a file from the command line,
// headless from an input script: the file written back with CR LF, the
// position kept in kelpo.ini, view mode writing nothing, and the refusals.
#include <gtest/gtest.h>

#include <string>

#include "support/run_command.h"
#include "support/test_support.h"

using test_support::kit_copy;
using test_support::read_file;
using test_support::write_file;

namespace {

using Result = test_support::CommandResult;
Result run(const std::string& command, int seconds) { return test_support::run_command(command, seconds); }

// The lines 4 to 7 of kelpo.ini: the editor position.
std::string position_lines(const std::string& kit) {
  const std::string k = read_file(kit + "data/kelpo.ini");
  size_t at = 0;
  for (int line = 1; line < 4 && at != std::string::npos; ++line) at = k.find("\r\n", at) + 2;
  size_t end = at;
  for (int line = 4; line <= 7 && end != std::string::npos; ++line) end = k.find("\r\n", end) + 2;
  return k.substr(at, end - at);
}

TEST(KitEditText, EditsAFileAndKeepsThePosition) {
  const std::string kit = kit_copy();
  const std::string file = kit + "work/brain.txt";
  write_file(file, "if a\nb\n");
  // The editor opens where kelpo.ini says: row 1.
  std::string kelpo = "0\r\n512\r\n0\r\n0\r\n0\r\n1\r\n7\r\n";
  for (int line = 8; line <= 20; ++line) kelpo += line == 18 || line == 19 ? "\r\n" : "0\r\n";
  write_file(kit + "data/kelpo.ini", kelpo);
  write_file(kit + "keys.txt", "3 key end\n5 type !\n8 key f2\n");
  const Result r = run(kit + "kit edit-text " + file + " --headless --input " + kit + "keys.txt", 60);
  EXPECT_EQ(r.status, 0) << r.output;
  std::string expected = "if a\r\nb!\r\n";
  for (int i = 2; i < 40; ++i) expected += "\r\n";
  EXPECT_EQ(read_file(file), expected);
  EXPECT_EQ(position_lines(kit), "0\r\n2\r\n1\r\n7\r\n") << "top, column, row and the kept value";

  // View only: the file stays as it is, whatever is typed.
  write_file(kit + "keys.txt", "3 type xyz\n8 key esc\n");
  const Result view = run(kit + "kit edit-text " + file + " --view --headless --input " + kit + "keys.txt", 60);
  EXPECT_EQ(view.status, 0) << view.output;
  EXPECT_EQ(read_file(file), expected);
}

TEST(KitEditText, RefusalsAndUsageErrors) {
  const std::string kit = kit_copy();
  std::string long_text;
  for (int i = 0; i < 1000; ++i) long_text += std::string(70, 'a') + "\r\n";
  write_file(kit + "long.txt", long_text);
  const struct {
    std::string args;
    int status;
    std::string says;
  } cases[] = {
      {"edit-text " + kit + "long.txt --headless", 1, "kit: the text editor did not open"},
      {"edit-text " + kit + "missing.txt --view --headless", 1, "does not exist"},
      {"edit-text " + kit + "data --headless", 1, "is not a file"},
      {"edit-text", 2, "edit-text takes one FILE"},
  };
  for (const auto& c : cases) {
    const Result r = run(kit + "kit " + c.args, 60);
    SCOPED_TRACE(c.args);
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
  }
  EXPECT_EQ(read_file(kit + "long.txt"), long_text) << "the refused file is left as it was";
}

}  // namespace
