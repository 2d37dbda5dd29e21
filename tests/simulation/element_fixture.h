// Test helpers of the element-state, input, animation, appearance and picking
// routines: clean records and resources with the kit as the base folder, and
// small brains compiled with the engine's compiler for element 0.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "brain/brain.h"
#include "core/element_record.h"
#include "core/element_state.h"
#include "core/files.h"
#include "core/math_tables.h"
#include "core/resource_table.h"
#include "core/text_value.h"
#include "core/user_messages.h"
#include "scene/scene.h"
#include "simulation/simulation.h"
#include "support/test_support.h"

namespace element_test {

inline int32_t ref(int i) { return int32_t(element_ref(i)); }

// Records and the resource table cleared, elements 0 .. last in the project,
// the kit's data folder and math tables, no scene.
inline void clean_world(int32_t last) {
  static bool tables = false;
  text_assign(file_state.base_folder, test_support::kit_folder());
  text_assign(file_state.data_folder, test_support::kit_folder() + "data/");
  if (!tables) math_tables_load();
  tables = true;
  std::memset(element_states(), 0, sizeof(ElementState) * kElements);
  std::memset(resource_entries(), 0, sizeof(ResourceEntry) * kResourceEntries);
  resource_slots_reset();
  resource_table.count = 0;
  elements.last = last;
  element_scene_set(nullptr);
}

// Gives element i the resource of slot s (as frame 1 of `frames`), on and shown.
inline ElementState& element_showing(int i, int slot, int frames = 1) {
  ElementState& e = element_state(i);
  e.first_picture = e.current_picture = resource_addr(slot);
  e.last_frame = frames;
  e.flags |= kFlagOn | kFlagVisible;
  e.scale_x = e.scale_y = e.scale_z = 1000;
  return e;
}

inline void tag_slot(int slot, const char* tag) { std::memcpy(resource_entry(slot).tag, tag, 4); }

// A brain for element 0, compiled as a project of one element whose brain it
// is. Variables are read by their declaration order.
class Brain {
 public:
  explicit Brain(const std::string& source) {
    std::string crlf;
    for (char c : source) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    path_ = test_support::temp_folder() + "b.brn";
    test_support::write_file(path_, crlf);
    text_assign(text_values.element_table[0], "E0|a|s|" + path_ + "|0");
    g_messages().clear();
    set_message_box_hook(record_message);
    const uint32_t flags = element_state(0).flags;
    compile_all_brains(1);
    set_message_box_hook(nullptr);
    element_state(0).flags = flags | kFlagOn;
    EXPECT_TRUE(g_messages().empty()) << "the brain does not compile: " << g_messages().front();
  }
  int32_t run() {
    ElementState& s = element_state(0);
    return brain_call(&s, s.brain_entry);
  }
  // Variable k (0 = first declared).
  static int32_t variable(int k) {
    return *reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(&element_state(0)) + 1020 - 4 * k);
  }

 private:
  static std::vector<std::string>& g_messages() {
    static std::vector<std::string> m;
    return m;
  }
  static int record_message(const TextValue& text, const TextValue&) {
    g_messages().push_back(text_string(text));
    return 1;
  }
  std::string path_;
};

}  // namespace element_test
