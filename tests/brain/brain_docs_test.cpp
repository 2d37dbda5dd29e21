// docs/brain-instructions.md is generated from the instruction table: this
// test fails when the committed page differs, and GLIMMER_UPDATE_GOLDEN=1
// rewrites it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "brain/brain.h"
#include "support/test_support.h"

namespace {

// Turns the instruction table into one Markdown page, with a fixed introduction followed by a
// heading and a table for each run of rows of the same family, and compares it with the committed
// file. The page depends only on the table and the literal text here, so a change to either needs
// the file regenerated.
std::string instruction_page() {
  std::ostringstream out;
  // The 348 is literal text and does not follow kInstructionCount, so it has to be edited when the
  // number of rows changes.
  out << "# Brain instructions\n\n"
         "The 348 instructions a brain can call, family by family, as the engine's instruction table "
         "lists them. This page is generated from that table.\n\n"
         "Any instruction may stand alone as a statement (its value is dropped) or inside an expression. "
         "A call passes exactly the number of arguments shown. Element arguments (e, e1, e2, p, t) are "
         "element references such as `element` or `element#1`; a value that is not a reference makes "
         "the instruction return 0 and change nothing. Yes/no answers are -1 for yes and 0 for no. "
         "Positions are in 1/512,000 metre, angles in 1/512 degree, velocities and spins per tic "
         "(1/30 second).\n";
  // No family has the number -1, so the first row opens a heading too. Rows of one family must be
  // adjacent in the table, or its heading appears again.
  int family = -1;
  for (int i = 0; i < kInstructionCount; ++i) {
    const InstructionRow& r = instruction_row(i);
    if (int(r.family) != family) {
      family = int(r.family);
      out << "\n## " << instruction_family_title(r.family) << "\n\n"
          << "| Instruction | Arguments | Meaning |\n|---|---|---|\n";
    }
    out << "| `" << r.name << "` | " << int(r.args) << " | " << r.meaning << " |\n";
  }
  return out.str();
}

TEST(BrainDocs, TheInstructionPageMatchesTheTable) {
  const std::string path = std::string(GLIMMER_DOCS_DIR) + "/brain-instructions.md";
  const std::string page = instruction_page();
  const char* update = std::getenv("GLIMMER_UPDATE_GOLDEN");
  // The file is rewritten before it is read back below, so an update run compares the new page.
  // Any value other than "1" leaves the file alone.
  if (update && std::string(update) == "1") test_support::write_file(path, page);
  EXPECT_EQ(test_support::read_file(path), page)
      << "docs/brain-instructions.md differs from the instruction table; run test_brain with "
         "GLIMMER_UPDATE_GOLDEN=1 to regenerate it";
}

}  // namespace
