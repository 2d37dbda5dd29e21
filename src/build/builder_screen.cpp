// The self-executable editor screen: the projects list twenty entries a
// page, its seven command buttons, the pointer hints, and the commands that
// load, save, reset and edit the list, name the game's window and start the
// build. Pictures, lists and projects are chosen in the file browser.
// Depends on core, ui (widgets, drawing, file browser), scene (fonts) and
// project (curpaths.ini).
#include <sys/stat.h>

#include <string>
#include <vector>

#include "build/build.h"
#include "core/automation.h"
#include "core/files.h"
#include "core/host_input.h"
#include "project/project.h"
#include "scene/scene.h"
#include "ui/ui.h"
#if __has_include("ui/file_browser.h")
#include "ui/file_browser.h"
#define GLIMMER_HAVE_FILE_BROWSER 1
#endif

namespace {

constexpr int32_t kRowsPerPage = 20;
constexpr int32_t kLastPageStart = kProjectListEntries - kRowsPerPage;
constexpr int32_t kButtons = 7;
constexpr const char* kButtonCaptions[kButtons] = {
    "Previous Page (PagUp)", "Next Page (PagDn)", "Load List (L)", "Save List (S)", "Create Executable (X)",
    "Reset List", "Executable Name"};
enum Button : int32_t { kPreviousPage, kNextPage, kLoadList, kSaveList, kCreate, kResetList, kExecutableName };

// Scancodes of the keyboard commands.
constexpr int32_t kKeyEscape = 1, kKeyS = 31, kKeyL = 38, kKeyX = 45, kKeyPageUp = 73, kKeyPageDown = 81;

constexpr int32_t kColourCell = 210, kColourSwitchedOn = 218, kColourText = 131, kColourOnText = 1;
constexpr int32_t kColourPage = 131, kColourPageText = 254, kColourHint = 81;

std::string base() { return std::string(text_view(file_state.base_folder)); }
int32_t row_top(int32_t r) { return 28 + 22 * r; }

std::string three_digits(int32_t n) {
  std::string s = std::to_string(n);
  while (s.size() < 3) s.insert(s.begin(), '0');
  return s;
}

// A list field as the table shows it: the file name without its last four
// characters, cut to 8.
TextValue cell_text(const TextValue& entry, int32_t field) {
  std::string name = text_string(path_name(field_get(entry, field, '|')));
  name = name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
  if (name.size() > 8) name.resize(8);
  return make_text(name);
}

void draw_screen(int32_t page_start, int32_t buttons[kButtons]) {
  canvas_clear();
  draw_window(0, 0, 639, 479, 1);
  text_colour_set(1);
  controls_clear();
  for (int32_t b = 0; b < kButtons; ++b) {
    buttons[b] = add_control(420, 29 + 28 * b, 620, 55 + 28 * b, kStyleButton);
    draw_caption(make_text(kButtonCaptions[b]), buttons[b]);
  }
  for (int32_t r = 0; r < kRowsPerPage; ++r) {
    const int32_t y = row_top(r);
    draw_control_frame(16, y, 56, y + 16, kStyleField);
    draw_control_frame(64, y, 156, y + 16, kStyleField);
    draw_control_frame(160, y, 252, y + 16, kStyleField);
    draw_control_frame(256, y, 348, y + 16, kStyleField);
    draw_control_frame(352, y, 396, y + 16, kStyleField);
  }
  fill_rect(420, 304, 620, 336, kColourPage);
  text_colour_set(kColourPageText);
  write_text_centred(make_text("Page " + std::to_string(page_start / kRowsPerPage + 1) + " of 25"), 520, 320);

  for (int32_t r = 0; r < kRowsPerPage; ++r) {
    const int32_t j = page_start + r;
    const int32_t y = row_top(r);
    const TextValue& entry = text_values.list_array[j];
    fill_rect(20, y + 3, 56, y + 16, panel_colour(86, 0));
    fill_rect(68, y + 3, 156, y + 16, kColourCell);
    fill_rect(164, y + 3, 252, y + 16, kColourCell);
    fill_rect(260, y + 3, 348, y + 16, kColourCell);
    fill_rect(356, y + 3, 396, y + 16, kColourCell);
    const bool on = text_view(field_get(entry, kListSwitch, '|')) == "1";
    text_colour_set(on ? kColourOnText : kColourText);
    if (on) fill_rect(356, y + 4, 395, y + 15, kColourSwitchedOn);
    write_text_centred(make_text(three_digits(j + 1)), 40, y + 9);
    write_text_centred(cell_text(entry, kListLoadingPicture), 112, y + 9);
    write_text_centred(cell_text(entry, kListCompletionPicture), 208, y + 9);
    write_text_centred(cell_text(entry, kListProject), 304, y + 9);
  }
}

// The hint for the column under the pointer.
std::string hint_at(int32_t x, int32_t y, int32_t page_start) {
  const bool in_table = y > 28 && y < 464;
  const int32_t entry = in_table ? page_start + (y - 28) / 22 : page_start;
  if (x >= 65 && x <= 159) return "Select image to use as 'loading' message";
  if (x >= 161 && x <= 255) return "Select image to use as 'load complete' message (default_ = skip)";
  if (x >= 257 && x <= 351) {
    if (entry == 0) return "Select the project to compile as entry point";
    return "Select the project to compile as sub-project " + three_digits(entry + 1);
  }
  if (x >= 353 && x <= 399) return "Switch project compilation On/Off";
  return "SELF-EXECUTABLE EDITOR";
}

// Saves the working list, telling the user when it cannot be written.
bool working_list_saved() {
  if (save_list(make_text("")) == 1) return true;
  message_box("The projects list could not be saved:|" + base() + "data/multilev.ini|The file on disk was left as it was.",
              " OK ", " OK ");
  return false;
}

// The list array while a browser fills it: saved to the working list and
// read back, or, when the working list cannot be written, kept in memory
// so that no change to the list is lost.
struct KeptList {
  bool saved = false;
  std::vector<std::string> entries;
};

KeptList keep_list() {
  KeptList k;
  k.saved = working_list_saved();
  if (!k.saved)
    for (int32_t i = 0; i < kProjectListEntries; ++i) k.entries.push_back(text_string(text_values.list_array[i]));
  return k;
}

void restore_list(const KeptList& k) {
  if (k.saved) {
    load_list(make_text(""));
    return;
  }
  for (int32_t i = 0; i < kProjectListEntries; ++i) text_assign(text_values.list_array[i], k.entries[size_t(i)]);
}

// The file browser's choice (empty when cancelled), with the list array
// kept around it, since the browser fills the list array.
std::string browse(const std::string& folder, const std::string& filter, bool picture) {
  const KeptList kept = keep_list();
  std::string chosen;
#ifdef GLIMMER_HAVE_FILE_BROWSER
  if (picture) chosen = text_string(picture_browser(make_text(folder), -1, make_text(filter)));
  else chosen = text_string(list_browser(make_text(folder), make_text(filter)));
#else
  (void)folder;
  (void)filter;
  (void)picture;
  message_box("The file browser is not available in this engine.", " OK ", " OK ");
#endif
  restore_list(kept);
  return chosen;
}

void set_field(int32_t entry, int32_t field, const std::string& value) {
  TextValue v = make_text(value);
  text_copy(text_values.list_array[entry], field_set(text_values.list_array[entry], field, v, '|'));
}

std::string g_list_name;

void load_list_command() {
  canvas_clear();
  screen_clear();
  const std::string chosen = browse(base() + "multilev/", "*.mlv", false);
  if (chosen.empty()) return;
  std::string name = text_string(path_name(make_text(chosen)));
  const size_t dot = name.rfind('.');
  g_list_name = dot == std::string::npos ? name : name.substr(0, dot);
  load_list(make_text(chosen));
}

void save_list_command() {
  canvas_clear();
  screen_clear();
  std::string typed = text_string(input_box(400, g_list_name, "Save the current projects list as.."));
  typed = text_string(path_name(make_text(typed)));
  const size_t dot = typed.find('.');
  if (dot != std::string::npos) typed.resize(dot);
  const std::string name = text_string(name_to_id(make_text(typed)));
  if (name.empty()) return;
  g_list_name = name;
  const std::string folder = base() + "multilev/";
  ::mkdir(resolve_path(folder).c_str(), 0755);
  const TextValue path = make_text(folder + name + ".mlv");
  if (file_exists(path) &&
      message_box("Using the name '" + name + "' you overwrite an existing list, continue?", " YES ", " NO! ") == 2)
    return;
  if (!save_list(path))
    message_box("The list could not be saved:|" + text_string(path) + "|The file on disk was left as it was.", " OK ",
                " OK ");
}

// A press in the table on entry j at x.
void table_command(int32_t j, int32_t x) {
  if (x >= 65 && x <= 255) {
    const int32_t field = x <= 159 ? kListLoadingPicture : kListCompletionPicture;
    std::string current = text_string(field_get(text_values.list_array[j], field, '|'));
    if (current.empty()) current = base() + "images/default_.pcx";
    const std::string chosen = browse(current, "Choose a .pcx cutscene", true);
    if (!chosen.empty()) set_field(j, field, chosen);
  } else if (x >= 257 && x <= 351) {
    const std::string passed = text_string(field_get(text_values.list_array[j], kListPassed, '|'));
    std::string chosen;
    if (builder_project_browser) {
      const KeptList kept = keep_list();
      chosen = text_string(builder_project_browser());
      restore_list(kept);
    } else {
      chosen = browse(base() + "projects/", "*.prj", false);
    }
    if (!chosen.empty()) set_field(j, kListProject, chosen);
    set_field(j, kListPassed, passed);
  } else if (x >= 353 && x <= 399) {
    toggle_entry(j);
  }
}

}  // namespace

TextValue& (*builder_project_browser)() = nullptr;

void self_executable_editor() {
  load_list(make_text(""));
  flush_input();
  int32_t page_start = 0;
  int32_t buttons[kButtons];
  for (;;) {
    draw_screen(page_start, buttons);
    canvas_present();

    // Wait for a key or a mouse press.
    int32_t scancode = 0, hit = -1;
    bool pressed = false, gave_up = false;
    for (;;) {
      take_key();
      scancode = input_state.key_scancode;
      hit = control_at_pointer();
      fill_rect(110, 4, 594, 20, kColourHint);
      text_colour_set(panel_colour(86, 0));
      write_text_centred(make_text(hint_at(input_state.mouse_x, input_state.mouse_y, page_start)), 354, 12);
      canvas_present();
      // Any key ends the wait: the page keys type no character.
      if (scancode != 0) break;
      if (input_state.mouse_buttons != 0) {
        pressed = true;
        break;
      }
      pump_messages();
      // No more input can come (a headless script has ended): leave.
      if (!input_wait() && key_ring_empty()) {
        gave_up = true;
        break;
      }
    }
    const int32_t px = input_state.mouse_x, py = input_state.mouse_y;
    wait_mouse_release();
    if (gave_up) break;

    int32_t command = -1;
    if (pressed) {
      if (hit == kCloseCode) break;
      for (int32_t b = 0; b < kButtons; ++b)
        if (hit >= 0 && hit == buttons[b]) command = b;
      if (command < 0 && py > 28 && py < 464) {
        const int32_t j = page_start + (py - 28) / 22;
        if (j < kProjectListEntries) table_command(j, px);
        continue;
      }
    } else {
      if (scancode == kKeyEscape) {
        canvas_clear();
        screen_clear();
        wait_mouse_release();
        flush_input();
        break;
      }
      if (scancode == kKeyX) command = kCreate;
      else if (scancode == kKeyS) command = kSaveList;
      else if (scancode == kKeyL) command = kLoadList;
      else if (scancode == kKeyPageDown) command = kNextPage;
      else if (scancode == kKeyPageUp) command = kPreviousPage;
    }

    if (command == kPreviousPage || command == kNextPage) {
      page_start += command == kNextPage ? kRowsPerPage : -kRowsPerPage;
      if (page_start < 0) page_start = 0;
      if (page_start > kLastPageStart) page_start = kLastPageStart;
    } else if (command == kLoadList) {
      load_list_command();
    } else if (command == kSaveList) {
      save_list_command();
    } else if (command == kCreate) {
      canvas_clear();
      screen_clear();
      // The build reads the working list: without it, it would build an
      // older list than the one shown.
      if (!working_list_saved()) continue;
      build_stand_alone();
      break;
    } else if (command == kResetList) {
      canvas_clear();
      screen_clear();
      if (message_box("Are you sure you want to reset the current list?", " NO ", " YES ") == 2) project_list_reset();
    } else if (command == kExecutableName) {
      canvas_clear();
      screen_clear();
      TextValue& title = curpaths_line(kCurpathsGameTitle);
      TextValue before;
      text_copy(before, title);
      text_copy(title, input_box(500, title, make_text("Self-executable minimized window name (32 chrs max.)")));
      // The name is kept in curpaths.ini, so the next build uses it too.
      if (!text_equal(before, title)) curpaths_save();
    }
  }
  working_list_saved();
}
