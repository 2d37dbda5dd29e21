// The "Save Recorded Track As" tool: the recording copied under the typed
// name beside the track path, an existing name only overwritten after
// CONTINUE, names cleaned to letters and digits, and no recording told.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "project/project.h"
#include "tools/tool_session.h"
#include "tools/tools.h"

namespace {

using tool_test::last_screen;
using tool_test::ToolSession;

const std::string kRecording(720 * 3, '\x5A');

// A base folder with a recording and the track path at tracks/default_.i3d.
void recorded(const ToolSession& s) {
  std::filesystem::create_directories(s.folder + "data");
  std::filesystem::create_directories(s.folder + "tracks");
  test_support::write_file(s.folder + "data/currtrck.i3d", kRecording);
  test_support::write_file(s.folder + "tracks/lap1.i3d", "old track");
  text_assign(settings_files.track_path, s.folder + "tracks/default_.i3d");
}

TEST(SaveRecordedTrack, SavesUnderTheTypedName) {
  // The input box starts with "default_": eight Backspaces clear it.
  const std::string clear = "5 key backspace\n6 key backspace\n7 key backspace\n8 key backspace\n"
                            "9 key backspace\n10 key backspace\n11 key backspace\n12 key backspace\n";
  struct Case {
    const char* what;
    std::string typed;
    const char* answer;  // to the overwrite question, "" when none is asked
    const char* file;
    std::string expected;
  } cases[] = {
      {"a new name", "14 type fast lap!\n16 key enter\n", "", "fastlap.i3d", kRecording},
      {"an existing name, CONTINUE", "14 type lap1\n16 key enter\n", "answer 1\n", "lap1.i3d", kRecording},
      {"an existing name, ABORT", "14 type lap1\n16 key enter\n", "answer 2\n", "lap1.i3d", "old track"},
  };
  for (const Case& c : cases) {
    ToolSession s(clear + c.typed + c.answer);
    recorded(s);
    save_recorded_track();
    EXPECT_EQ(test_support::read_file(s.folder + "tracks/" + c.file), c.expected) << c.what;
    EXPECT_EQ(test_support::read_file(s.folder + "data/currtrck.i3d"), kRecording) << c.what;
  }
}

TEST(SaveRecordedTrack, TheNameBoxStartsWithTheTrackPathsName) {
  ToolSession s("5 key enter\n");
  recorded(s);
  save_recorded_track();
  EXPECT_EQ(test_support::read_file(s.folder + "tracks/default_.i3d"), "") << "the '_' is not part of a name";
  EXPECT_EQ(test_support::read_file(s.folder + "tracks/default.i3d"), kRecording);
  EXPECT_EQ(text_string(settings_files.track_path), s.folder + "tracks/default.i3d");
}

TEST(SaveRecordedTrack, Picture) {
  ToolSession s("5 type 2\n");
  recorded(s);
  save_recorded_track();
  tool_test::expect_golden(last_screen().data(), "save_recorded_track");
}

TEST(SaveRecordedTrack, WithoutARecordingNothingIsAsked) {
  ToolSession s("5 key enter\n");
  text_assign(settings_files.track_path, s.folder + "tracks/default_.i3d");
  save_recorded_track();
  EXPECT_FALSE(std::filesystem::exists(s.folder + "tracks"));
}

}  // namespace
