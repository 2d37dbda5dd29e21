// curpaths.ini, kelpo.ini and the dispatcher's load and save around a task.
#include <cstdio>
#include <string>

#include "project/project_fixture.h"
#include "support/write_faults.h"
#include "ui/ui.h"

using test_support::file_present;
using test_support::fixtures_folder;
using test_support::read_file;
using test_support::write_file;

namespace {
// Joins lines as the settings files store them, with a carriage return and line feed after each
// one, the last included.
std::string lines(std::initializer_list<std::string> ls) {
  std::string s;
  for (const std::string& l : ls) s += l + "\r\n";
  return s;
}
}  // namespace

using SettingsFiles = ProjectFixture;

// Defaults are full paths under the base folder, except for the empty external editor and the
// title.
TEST_F(SettingsFiles, CurpathsDefaultsWhenTheFileIsMissing) {
  curpaths_load();
  EXPECT_EQ(text_string(curpaths_line(1)), base + "3dshapes/default_.a3d");
  EXPECT_EQ(text_string(curpaths_line(kCurpathsBrain)), base + "brains/default_.brn");
  EXPECT_EQ(text_string(curpaths_line(kCurpathsProjectList)), base + "projects/myprj/default.prj");
  EXPECT_EQ(text_string(curpaths_line(kCurpathsExternalEditor)), "");
  EXPECT_EQ(text_string(curpaths_line(kCurpathsGameTitle)), "Kelpo 3.3");
  EXPECT_EQ(text_string(curpaths_line(kCurpathsMarkerImage)), base + "images/jeep001_.pcx");
  EXPECT_EQ(text_string(curpaths_line(23)), base + "images/jeep003_.pcx");
  // The track path is not among the 23 lines; loading sets it to the default, with or without a
  // file.
  EXPECT_EQ(text_string(settings_files.track_path), base + "tracks/default_.i3d");
}

TEST_F(SettingsFiles, CurpathsTurnsBackslashesButNotInTheTitleAndWritesBack) {
  std::string file;
  for (int n = 1; n <= 23; ++n)
    file += (n == 17 ? std::string("My\\Game") : "C:\\kit\\line" + std::to_string(n) + ".pcx") + "\r\n";
  write_file(base + "data/curpaths.ini", file);
  curpaths_load();
  EXPECT_EQ(text_string(curpaths_line(3)), "C:/kit/line3.pcx");
  EXPECT_EQ(text_string(curpaths_line(17)), "My\\Game");
  EXPECT_EQ(text_string(settings_files.track_path), base + "tracks/default_.i3d");
  text_assign(curpaths_line(kCurpathsBrain), base + "brains/racer.brn");
  ASSERT_EQ(curpaths_save(), 1);
  std::string expected;
  for (int n = 1; n <= 23; ++n)
    expected += (n == 17 ? std::string("My\\Game")
                 : n == 3 ? base + "brains/racer.brn"
                          : "C:/kit/line" + std::to_string(n) + ".pcx") + "\r\n";
  EXPECT_EQ(read_file(base + "data/curpaths.ini"), expected);
}

TEST_F(SettingsFiles, KelpoIniMissingSetsOnlyTheFirstTwoLines) {
  // The values set first differ from the defaults, so a field that loading leaves alone can be
  // told from one it sets: the zoom goes from 3 to 512, while 7 and "kept" stay.
  settings_files.kelpo_ini.zoom_factor = 3;
  settings_files.kelpo_ini.exemode_value = 7;
  text_assign(settings_files.kelpo_ini.description, "kept");
  kelpo_ini_load();
  EXPECT_EQ(text_string(settings_files.kelpo_ini.line1), "0");
  EXPECT_EQ(settings_files.kelpo_ini.zoom_factor, 512);
  EXPECT_EQ(settings_files.kelpo_ini.exemode_value, 7);
  EXPECT_EQ(text_string(settings_files.kelpo_ini.description), "kept");
  EXPECT_EQ(text_string(curpaths_line(kCurpathsGameTitle)), "Kelpo 3.3") << "curpaths.ini is read first";
}

// Texts such as "007", " x3", "00" and "-0" would change if they were read as numbers and printed
// again. An identical file after the save shows that such lines are kept as text.
TEST_F(SettingsFiles, KelpoIniKeepsItsKeptLinesByteForByte) {
  const std::string file = lines({"007", "640", " x3", "1", "2", "3", "4", "5", "6", "7", "8", "00", "-0", "9", "1",
                                  "2", "-3", "C:\\any text", "My racing game", "twenty"});
  write_file(base + "data/kelpo.ini", file);
  kelpo_ini_load();
  EXPECT_EQ(settings_files.kelpo_ini.zoom_factor, 640);
  EXPECT_EQ(text_editor_state.position.top, 1);
  EXPECT_EQ(text_editor_state.position.kept, 4);
  EXPECT_EQ(settings_files.kelpo_ini.brain_editor[0], 5);
  EXPECT_EQ(settings_files.kelpo_ini.brain_editor[3], 8);
  EXPECT_EQ(settings_files.kelpo_ini.exemode_value, 9);
  EXPECT_EQ(settings_files.kelpo_ini.overlay_flag, 1);
  EXPECT_EQ(settings_files.kelpo_ini.kit_index, 2);
  EXPECT_EQ(settings_files.kelpo_ini.kit_page, -3);
  EXPECT_EQ(text_string(settings_files.kelpo_ini.description), "My racing game");
  ASSERT_EQ(kelpo_ini_save(), 1);
  EXPECT_EQ(read_file(base + "data/kelpo.ini"), file);
  EXPECT_TRUE(file_present(base + "data/curpaths.ini")) << "saving kelpo.ini saves curpaths.ini too";

  // Of the twenty lines only 15 and 19, the overlay flag and the description, may differ after
  // this second save.
  settings_files.kelpo_ini.overlay_flag = 0;
  text_assign(settings_files.kelpo_ini.description, "Renamed");
  ASSERT_EQ(kelpo_ini_save(), 1);
  EXPECT_EQ(read_file(base + "data/kelpo.ini"),
            lines({"007", "640", " x3", "1", "2", "3", "4", "5", "6", "7", "8", "00", "-0", "9", "0", "2", "-3",
                   "C:\\any text", "Renamed", "twenty"}));
}

// The two files are saved independently: a failure on kelpo.ini returns 0 and is reported, yet
// curpaths.ini still gets its new content.
TEST_F(SettingsFiles, AConfigurationFileThatCannotBeWrittenIsReported) {
  write_file(base + "data/curpaths.ini", "old\r\n");
  std::filesystem::create_directories(base + "data/kelpo.ini");  // a folder in the way
  EXPECT_EQ(kelpo_ini_save(), 0);
  EXPECT_TRUE(said("The editor settings could not be saved"));
  EXPECT_TRUE(std::filesystem::is_directory(base + "data/kelpo.ini"));
  EXPECT_NE(read_file(base + "data/curpaths.ini"), "old\r\n") << "curpaths.ini was still written";
}

// Goes through the function slots the dispatcher calls, in its order: configuration, then project,
// on the way in and again on the way out.
TEST_F(SettingsFiles, TheDispatchersSlotsLoadAndSaveAroundATask) {
  DispatcherTasks tasks{};
  project_tasks_fill(tasks);
  const std::string path = base + "task.prj";
  write_file(path, read_file(fixtures_folder() + "projects/basic.prj"));
  // The file stops after the zoom line, so the description checked below cannot have come from it.
  write_file(base + "data/kelpo.ini", lines({"0", "256"}));

  tasks.configuration_load();
  tasks.project_load(make_text(path));
  EXPECT_EQ(settings_files.kelpo_ini.zoom_factor, 256);
  EXPECT_EQ(text_string(settings_files.kelpo_ini.description), "Two cars and a light");
  EXPECT_EQ(tasks.last_element_index(), 3);
  // The index is held within 0 to 255, not within the project's own elements: 900 becomes 255
  // although the last element is 3.
  for (auto [given, kept] : {std::pair{2, 2}, {900, 255}, {-4, 0}}) {
    tasks.current_element_set(given);
    EXPECT_EQ(elements.current, kept) << given;
  }
  tasks.start_of_run_variation(true);
  EXPECT_TRUE(elements.start_of_run_variation);
  tasks.start_of_run_variation(false);

  // 1024000 is 2000 mm at 512 units each, which the saved project shows as "2.000".
  ASSERT_EQ(record_field_store(2, kFieldPositionX, 1024000), 1);
  tasks.configuration_save();
  tasks.project_save(make_text(path));
  EXPECT_NE(read_file(path).find("\r\nBall|./visuals/ball.v3d|./sounds/null_.wav|-|2.000|"), std::string::npos);
  // The first eight bytes are exactly the two lines given at the start, line ends included.
  EXPECT_EQ(read_file(base + "data/kelpo.ini").substr(0, 8), "0\r\n256\r\n");
  EXPECT_TRUE(file_present(base + "data/curpaths.ini"));
  EXPECT_TRUE(file_present(base + "task.col"));
}

// Every settings file the engine writes, and the project and its collision
// file, saved on a full disk (writes in a child process may not grow a file
// past a few bytes) and with a rename that fails: the old file stays whole,
// no temporary file is left, and the user is told.
TEST_F(SettingsFiles, AFailedSaveKeepsEveryOldFileAndTellsTheUser) {
  // Each row names a file, a change that makes its content too long or different, the save to try
  // and the message expected. The functions are plain pointers and cannot capture, so the base
  // folder is passed as an argument.
  const struct {
    const char* name;
    std::string file;       // the file on disk before the save
    void (*prepare)();      // makes the save write more than the disk takes
    bool (*save)(const std::string& base);
    const char* message;
  } cases[] = {
      {.name = "kelpo.ini",
       .file = "data/kelpo.ini",
       .prepare = [] { text_assign(settings_files.kelpo_ini.description, std::string(900, 'd')); },
       .save = [](const std::string&) { return kelpo_ini_save() == 1; },
       .message = "The editor settings could not be saved"},
      {.name = "curpaths.ini",
       .file = "data/curpaths.ini",
       .prepare = [] { text_assign(curpaths_line(kCurpathsBrain), std::string(900, 'b')); },
       .save = [](const std::string&) { return curpaths_save() == 1; },
       .message = "could not be saved"},
      {.name = "quality.dat",
       .file = "quality.dat",
       .prepare = [] { config_state.quality_word = 0x12345678; },
       .save = [](const std::string&) {
         // No result is read from this save, so false stands in for a failure and the message and
         // the untouched file decide the case.
         quality_write();
         return false;
       },
       .message = "The display and sound settings could not be saved"},
      {.name = "the project",
       .file = "saved.prj",
       .prepare = [] {
         // One record with a name of 600 characters is enough to take the project past the size
         // limit.
         text_assign(text_values.element_table[0], make_record({{kFieldName, std::string(600, 'n')}}));
         elements.last = 0;
       },
       .save = [](const std::string& base) { return project_save(make_text(base + "saved.prj")) == 1; },
       .message = "The project could not be saved"},
      {.name = "the collision file",
       .file = "saved.col",
       .prepare = [] { elements.last = -1; },
       .save = [](const std::string& base) { return project_save(make_text(base + "saved.prj")) == 1; },
       .message = "The collision file could not be saved"},
  };
  // Every file is tried with every kind of fault, each time from a freshly written old file.
  for (const test_support::WriteFault fault : test_support::kWriteFaults) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " on " + test_support::write_fault_name(fault));
      const std::string path = base + c.file;
      const std::string old = std::string("old ") + c.name + " content that is longer than the limit\r\n";
      write_file(path, old);
      // Emptied so that the message found afterwards belongs to this case and not to an earlier
      // one with the same wording.
      messages().clear();
      // The change and the save both happen in the child process, so the altered settings do not
      // reach the next case. Its exit code carries the lambda's answer: 0 when the save failed and
      // the user was told.
      const test_support::FaultRun run = test_support::run_with_write_fault(fault, [&] {
        c.prepare();
        // The save must come first, since it is what produces the message that said looks for.
        return !c.save(base) && said(c.message);
      });
      // A child that did not exit normally gives no usable code, so its output is shown and the
      // test stops.
      ASSERT_TRUE(run.exited) << run.output;
      EXPECT_EQ(run.code, 0) << "the save reported success or said nothing";
      // Read back in the parent, where no fault applies. The old text must be there in full,
      // neither cut short nor mixed with new content.
      EXPECT_EQ(read_file(path), old);
      // The new content is written beside the target under this name, and a failed save must
      // remove it again.
      EXPECT_FALSE(file_present(path + ".saving"));
    }
  }
}
