// Shared set-up of the project tests: a fresh base folder with "brains/" and
// "data/", a clean element table and settings, and the user's messages
// recorded instead of shown.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/core.h"
#include "project/project.h"
#include "support/test_support.h"

// Gives each test a clean start and checks its end. SetUp makes a temporary folder, points the
// program's folder settings at it, empties the element table and the settings, and puts hooks in
// place that record messages and notices. The helpers then fill the table and read it back as
// plain strings. TearDown removes the hooks and fails a test that leaves the text pool fuller or
// emptier than it was.
class ProjectFixture : public ::testing::Test {
 protected:
  static std::vector<std::string>& messages() {
    // Static, because the hooks are lambdas without captures and cannot reach a member of the test
    // object. The list outlives a test, so SetUp clears it.
    static std::vector<std::string> v;
    return v;
  }
  static std::vector<std::string>& notices() {
    static std::vector<std::string> v;
    return v;
  }

  void SetUp() override {
    base = test_support::temp_folder();
    // Without this stop an empty base would make "brains" and "data" in the current folder.
    ASSERT_FALSE(base.empty());
    std::filesystem::create_directories(base + "brains");
    std::filesystem::create_directories(base + "data");
    text_assign(file_state.base_folder, base);
    text_assign(file_state.data_folder, base + "data/");
    for (int i = 0; i < kElementTableSize; ++i) text_values.element_table[i].len = 0;
    elements.last = -1;
    elements.current = 0;
    elements.start_of_run_variation = false;
    dispatcher_state.standalone_player = false;
    scene_settings = SceneSettings{};
    settings_files.kelpo_ini = KelpoIni{};
    config_state.quality_word = 0;
    area_clear(Area::collision_table);
    messages().clear();
    notices().clear();
    set_message_box_hook([](const TextValue& text, const TextValue&) {
      messages().push_back(text_string(text));
      return 1;
    });
    set_status_notice_hook([](const TextValue& text) { notices().push_back(text_string(text)); });
    pool_at_start = text_pool_in_use();
  }

  void TearDown() override {
    EXPECT_EQ(text_pool_in_use(), pool_at_start) << "the text pool was not left as found";
    set_message_box_hook(nullptr);
    set_status_notice_hook(nullptr);
    elements.start_of_run_variation = false;
  }

  void set_records(const std::vector<std::string>& records) {
    // Slots beyond the new list keep their old text: after four records, a list of one sets last
    // to 0 and leaves slots 1 to 3 filled.
    for (size_t i = 0; i < records.size(); ++i) text_assign(text_values.element_table[i], records[i]);
    elements.last = int32_t(records.size()) - 1;
  }
  std::string record(int e) const { return text_string(text_values.element_table[e]); }
  std::string field(int e, int f) const { return text_string(field_get(text_values.element_table[e], f, '|')); }

  // The default camera record with some fields replaced.
  static std::string make_record(const std::vector<std::pair<int, std::string>>& fields) {
    TextValue r;
    text_copy(r, default_camera_record());
    // Replacements go in order, so a repeated field takes its last text. A field past 40 pads the
    // record with empty ones.
    for (const auto& [f, text] : fields) text_copy(r, field_set(r, f, make_text(text), '|'));
    return text_string(r);
  }

  static bool said(const std::string& part) {
    for (const std::string& m : messages())
      if (m.find(part) != std::string::npos) return true;
    return false;
  }

  static std::string brain_of(int e) {
    return test_support::read_file(text_string(field_get(text_values.element_table[e], kFieldBrain, '|')));
  }

  std::string base;  // ends in "/"
  int pool_at_start = 0;
};

// A record with its Brain field blanked, for comparing records across a save.
inline std::string without_brain(const std::string& record) {
  // A load gives each brain a new working copy name, so whole records would differ in this field
  // alone.
  TextValue r = make_text(record);
  return text_string(field_set(r, kFieldBrain, make_text(""), '|'));
}
