// Test helper of the tool tests: the widget tests' headless session (input
// script, kit data folder, the last screen shown) with the element table and
// the collision table emptied, and records built from the default camera.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/arena.h"
#include "project/project.h"
#include "ui/widget_session.h"

namespace tool_test {

using widget_test::last_screen;

class ToolSession : public widget_test::WidgetSession {
 public:
  // messages: a message log the boxes are written to ("" for none).
  explicit ToolSession(const std::string& script = "", const std::string& messages = "")
      : WidgetSession(script, with_log(messages)) {
    for (int i = 0; i < kElementTableSize; ++i) text_values.element_table[i].len = 0;
    elements.last = -1;
    area_clear(Area::collision_table);
    settings_files.kelpo_ini = KelpoIni{};
    // As in the engine: the boxes answer through the script's answers.
    widgets_install_hooks();
  }

 private:
  static HostIni with_log(const std::string& messages) {
    HostIni ini;
    ini.messages = messages;
    return ini;
  }
};

// The canvas compared with the golden PNG beside these tests (exactly: the
// canvas holds palette indices).
inline void expect_golden(const uint8_t* canvas, const std::string& name) {
  const std::string path =
      (std::filesystem::path(__FILE__).parent_path() / "golden" / (name + ".png")).string();
  const test_support::GoldenResult r = test_support::golden_compare(widget_test::canvas_image(canvas), path, 0, 0);
  EXPECT_TRUE(r.ok) << name << ": " << r.message;
}

inline std::string kit() { return test_support::kit_folder(); }

// The default camera record with some fields replaced.
inline std::string make_record(const std::vector<std::pair<int, std::string>>& fields) {
  TextValue r;
  text_copy(r, default_camera_record());
  for (const auto& [f, text] : fields) text_copy(r, field_set(r, f, make_text(text), '|'));
  return text_string(r);
}

inline void set_records(const std::vector<std::string>& records) {
  for (size_t i = 0; i < records.size(); ++i) text_assign(text_values.element_table[i], records[i]);
  elements.last = int32_t(records.size()) - 1;
}

inline uint8_t& channel(int i, int j) { return area_base(Area::collision_table)[256 * i + j]; }

// A click of the given buttons at (x, y) at tic t, released two tics later.
inline std::string click(int t, int x, int y, int buttons = 1) {
  const std::string at = std::to_string(x) + " " + std::to_string(y);
  return std::to_string(t) + " mouse " + at + " " + std::to_string(buttons) + "\n" + std::to_string(t + 2) +
         " mouse " + at + " 0\n";
}

}  // namespace tool_test
