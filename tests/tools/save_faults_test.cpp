// The kit's editors and the builder saving on a full disk and with a rename
// that fails (in a child process): the text editor leaving its file, the
// explosion generator writing its frames, the visual editor making its edit
// copy, and the stand-alone build. The
// old files stay whole, no temporary file is left, and the user is told.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "build/build.h"
#include "core/files.h"
#include "core/math_tables.h"
#include "project/settings_files.h"
#include "support/write_faults.h"
#include "tools/tool_session.h"
#include "tools/tools.h"
#include "ui/fonts.h"
#include "ui/text_editor.h"
#include "ui/ui.h"

namespace {

using test_support::file_present;
using test_support::read_file;
using test_support::write_file;

// No file whose name ends in ".saving" below folder.
bool no_temporary_below(const std::string& folder) {
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder, ec))
    if (e.path().string().ends_with(".saving")) return false;
  return true;
}

struct Case {
  const char* name;
  std::string script;                              // the input of the run
  std::vector<std::string> kept;                   // files on disk before, relative to the session folder
  std::function<void(const std::string&)> prepare;  // the rest of the set-up, in the session folder
  std::function<bool(const std::string&)> save;     // true when the save reported a failure
  const char* message;                             // what the user is told
};

// The kit's default visual as "my car.v3d" over visuals/car.3ds, as the
// explosion generator's own tests have it.
void default_visual(const std::string& folder) {
  std::filesystem::create_directories(folder + "visuals");
  std::filesystem::copy_file(tool_test::kit() + "visuals/default_.3ds", folder + "visuals/car.3ds");
  std::string line = read_file(tool_test::kit() + "visuals/default_.v3d");
  line = line.substr(0, line.find("\r\n"));
  line.replace(line.find("default_.3ds"), 12, "car.3ds");
  write_file(folder + "visuals/my car.v3d", line.substr(0, line.rfind('|') + 1) + "0\r\n");
  text_assign(curpaths_line(kCurpathsVisual), folder + "visuals/");
}

}  // namespace

TEST(SaveFaults, AFailedSaveKeepsTheOldFilesAndTellsTheUser) {
  const Case cases[] = {
      {.name = "the text editor",
       .script = "3 type new text\n30 key esc\n",
       .kept = {"notes.txt"},
       .prepare = [](const std::string&) {},
       .save = [](const std::string& folder) {
         text_editor(make_text(folder + "notes.txt"), kTextEditorEdit);
         return true;
       },
       .message = "The text could not be saved:|"},
      // The chooser's first cell is the visual; the script is left with
      // Escape (its save fails and is told), the warning answered CONTINUE.
      {.name = "the explosion generator",
       .script = tool_test::click(5, 120, 140) + "20 key esc\nanswer 1\nanswer 2\nanswer 1\n",
       .kept = {"visuals/mycar.v3d", "visuals/car001.3ds", "data/current.exp"},
       .prepare =
           [](const std::string& folder) {
             default_visual(folder);
             write_file(folder + "data/current.exp", "velocity=200/400\r\nframes=1/3\r\n");
           },
       .save = [](const std::string&) {
         explosion_generator();
         return true;
       },
       .message = "could not be saved. The visual was left as it was."},
      // The visual editor cannot make its edit copy, so it tells the user
      // and leaves before anything could be saved over the chosen visual.
      {.name = "the visual editor",
       .script = tool_test::click(5, 120, 140) + tool_test::click(20, 150, 292 + 11 * 13 + 5) +
                 "40 key esc\n50 key enter\n",
       .kept = {"visuals/default_.v3d"},
       .prepare =
           [](const std::string& folder) {
             pixel_format_set(11, 5, 0);
             ui_state.picture_browser_page = 0;
             for (const char* f : {"visuals/default_.v3d", "visuals/default_.3ds", "images/default_.bmp",
                                   "data/error.bmp"}) {
               std::filesystem::create_directories(std::filesystem::path(folder + f).parent_path());
               std::filesystem::copy_file(tool_test::kit() + f, folder + f);
             }
             text_assign(curpaths_line(kCurpathsVisual), folder + "visuals/default_.v3d");
           },
       .save = [](const std::string&) {
         visual_editor();
         return true;
       },
       .message = "The working copy could not be saved:|"},
      {.name = "the stand-alone build",
       .script = "",
       .kept = {},
       .prepare =
           [](const std::string& folder) {
             text_assign(text_values.element_table[0], tool_test::make_record({}));
             elements.last = 0;
             ASSERT_EQ(project_save(make_text(folder + "game.prj")), 1);
             project_list_reset();
             text_assign(text_values.list_array[0], folder + "images/wait_.pcx|" + folder + "images/anykey_.pcx|" + folder +
                                            "game.prj|1|");
             ASSERT_EQ(save_list(make_text("")), 1);
           },
       .save = [](const std::string&) { return build_stand_alone() == 0; },
       .message = "The stand-alone version could not be completed:|"},
  };
  for (const test_support::WriteFault fault : test_support::kWriteFaults) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " on " + test_support::write_fault_name(fault));
      tool_test::ToolSession s(c.script);
      font_select(true);
      font_select(false);
      math_tables_load();
      std::filesystem::create_directories(s.folder + "data");
      std::filesystem::create_directories(s.folder + "brains");
      const TextValue kit_data = file_state.data_folder;
      text_assign(file_state.data_folder, s.folder + "data/");
      c.prepare(s.folder);
      std::vector<std::string> old;
      for (const std::string& k : c.kept) {
        if (file_present(s.folder + k)) {
          old.push_back(read_file(s.folder + k));
          continue;
        }
        old.push_back("old " + k + " that is longer than the disk takes\r\n");
        std::filesystem::create_directories(std::filesystem::path(s.folder + k).parent_path());
        write_file(s.folder + k, old.back());
      }
      const test_support::FaultRun run = test_support::run_with_write_fault(fault, [&] { return c.save(s.folder); });
      file_state.data_folder = kit_data;
      ASSERT_TRUE(run.exited) << run.output;
      EXPECT_EQ(run.code, 0) << "the save reported success";
      EXPECT_NE(run.output.find(c.message), std::string::npos) << "the user was not told:\n" << run.output;
      for (size_t i = 0; i < c.kept.size(); ++i) EXPECT_EQ(read_file(s.folder + c.kept[i]), old[i]) << c.kept[i];
      EXPECT_TRUE(no_temporary_below(s.folder));
    }
  }
}
