// The display configuration (run mode 20, for kit config): one option menu
// of the display mode (among the modes this machine offers), window or full
// screen, and the ten fields of the quality word, until it is closed. Then
// dsplmode.dat gets the mode with the mask of the modes offered and
// temp/display.txt the window choice for the front-end; the engine writes
// quality.dat with the word when it ends. Parameter 1 of runmode.ini is the
// current window choice: 1 full screen, else a window.
// Depends on ui (option menu, messages), core (configuration files, files).
#include <string>

#include "core/config_files.h"
#include "core/files.h"
#include "core/user_messages.h"
#include "tools/tools.h"
#include "ui/widgets.h"

namespace {

constexpr int32_t kOfferedCodes[] = {1, 4, 16};

std::string mode_label(int32_t code) {
  int32_t w = 640, h = 480;
  display_mode_size(code, w, h);
  return "DISPLAY MODE: " + std::to_string(w) + " x " + std::to_string(h);
}

bool write_file_safely(const std::string& name, const void* bytes, uint32_t count) {
  TextValue path;
  text_copy(path, file_state.base_folder);
  text_append(path, make_text(name));
  bool ok = open_write_safe(0, path) == 1;
  if (ok) {
    select_output(0);
    write_bytes(bytes, count);
    deselect_output();
    ok = file_close(0) == 1;
  }
  if (!ok)
    user_message("The display settings could not be saved:|" + std::string(text_view(path)) +
                     "|The file on disk was left as it was.",
                 " OK ");
  return ok;
}

}  // namespace

int32_t display_configuration_next_mode(int32_t code, uint32_t mask) {
  // The offered 16-bit codes in turn, from the one after code's own size.
  int32_t at = 0;
  for (int32_t i = 0; i < 3; ++i)
    if (code == kOfferedCodes[i] || code == kOfferedCodes[i] * 2) at = i;
  for (int32_t step = 1; step <= 3; ++step) {
    const int32_t next = kOfferedCodes[(at + step) % 3];
    if (uint32_t(next) & mask) return next;
  }
  return 1;
}

void display_configuration_task() {
  TextValue path;
  text_copy(path, file_state.base_folder);
  text_append(path, make_text("dsplmode.dat"));
  uint32_t wanted = 1;
  if (file_size(path) >= 4) read_block(path, 0, 4, &wanted);
  int32_t code = int32_t(wanted);
  const uint32_t mask = config_state.display_mode_mask | 1u;
  while (code > 0 && !(uint32_t(code) & mask)) code /= 2;
  if (code <= 0) code = 1;
  bool fullscreen = config_state.runmode.parameter[0] == 1;
  for (;;) {
    const std::string menu = mode_label(code) + (fullscreen ? "|SHOWN: FULL SCREEN|" : "|SHOWN: IN A WINDOW|") +
                             quality_menu_text(config_state.quality_word);
    const int32_t choice = option_menu(menu);
    if (choice < 1 || choice > 12) break;
    if (choice == 1) code = display_configuration_next_mode(code, mask);
    else if (choice == 2) fullscreen = !fullscreen;
    else config_state.quality_word = quality_menu_step(config_state.quality_word, choice - 2);
  }
  const uint32_t words[2] = {uint32_t(code), mask};
  write_file_safely("dsplmode.dat", words, 8);
  const std::string shown = fullscreen ? "fullscreen\r\n" : "window\r\n";
  write_file_safely("temp/display.txt", shown.data(), uint32_t(shown.size()));
}
