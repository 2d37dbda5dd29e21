// Shared helpers of the test programs: the work areas are set up by the
// test main; these give folders and fixtures.
#pragma once
#include <string>

#include "core/text_value.h"

namespace test_support {

// A fresh empty folder for one test, removed at exit; ends in "/".
std::string temp_folder();
// The real files written by other programs, or "" when absent.
std::string assets_folder();
// Skips the current test with a clear message when the assets are absent.
#define REQUIRE_ASSETS()                                                                  \
  do {                                                                                    \
    if (::test_support::assets_folder().empty())                                          \
      GTEST_SKIP() << "the shared assets folder is not present beside this checkout";     \
  } while (0)
// The kit folder written by the build ("…/kit/").
std::string kit_folder();
// A fresh folder (ending in "/") that shows the kit's data files through
// links: a test that writes into its data folder (a crash marker, a frame
// list) writes there and not into the kit folder other tests copy. The
// kit's temporary files are not linked, so no write reaches them.
std::string kit_data_view();
std::string fixtures_folder();
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
bool file_present(const std::string& path);

}  // namespace test_support
