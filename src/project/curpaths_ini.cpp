// curpaths.ini: the current resource paths shared with the front-end, 23
// lines in base folder + "data/curpaths.ini". Depends on core files, text
// values and user messages.
#include <string_view>

#include "core/files.h"
#include "core/user_messages.h"
#include "project/settings_files.h"

// Holds the settings state and moves the resource paths between it and disk. Loading fills each
// line from the file or, when the file cannot be opened, from the default table, and then sets the
// track path. Saving writes the same lines back in the same order through a safe write.
SettingsFilesState settings_files{};

namespace {

// Each default is the base folder followed by this text, but line 14 (empty)
// and line 17 (the game title, no folder).
constexpr std::string_view kDefaults[kCurpathsLines] = {
    "3dshapes/default_.a3d",  "bckgrnds/default_.g3d",  "brains/default_.brn",         "sprites/default_.pcx",
    "3dsfiles/default_.3ds",  "elements/myele/default_.ele", "sprites/default_.pcx",   "frames/default_.pcx",
    "images/default_.pcx",    "projects/myprj/default.prj",  "visuals/default_.v3d",   "sounds/default_.wav",
    "sprites/default_.pcx",   "",                       "counters/default_.pcx",       "grndmaps/default_.pcx",
    "Kelpo 3.3",              "images/jeep002_.pcx",    "images/jeep004_.pcx",         "images/jeep005_.pcx",
    "images/jeep006_.pcx",    "images/jeep001_.pcx",    "images/jeep003_.pcx",
};

// The path comes back in the shared text_values.result, which kelpo_ini_path fills too, so callers
// copy it at once.
TextValue& curpaths_path() {
  TextValue* t = text_take();
  text_copy(*t, file_state.base_folder);
  TextValue* name = text_take();
  text_assign(*name, "data/curpaths.ini");
  text_append(*t, *name);
  text_copy(*text_values.result, *t);
  text_release(name);
  text_release(t);
  return *text_values.result;
}

}  // namespace

void curpaths_load() {
  TextValue* path = text_take();
  text_copy(*path, curpaths_path());
  if (open_read(0, *path)) {
    select_input(0);
    for (int n = 1; n <= kCurpathsLines; ++n) {
      TextValue& line = curpaths_line(n);
      text_copy(line, line_input());
      if (n == kCurpathsGameTitle) continue;  // read unchanged
      // The swap is done in place because the length does not change: sprites\a.pcx is kept as
      // sprites/a.pcx.
      for (int32_t i = 0; i < line.len; ++i)
        if (line.bytes[i] == '\\') line.bytes[i] = '/';
    }
    deselect_input();
    file_close(0);
  } else {
    TextValue* tail = text_take();
    for (int n = 1; n <= kCurpathsLines; ++n) {
      TextValue& line = curpaths_line(n);
      text_assign(*tail, kDefaults[n - 1]);
      if (n == kCurpathsExternalEditor || n == kCurpathsGameTitle) {
        text_copy(line, *tail);
      } else {
        text_copy(line, file_state.base_folder);
        text_append(line, *tail);
      }
    }
    text_release(tail);
  }
  TextValue* tail = text_take();
  // The track path is set whether or not the file opened, so every load replaces an earlier value.
  text_assign(*tail, "tracks/default_.i3d");
  text_copy(settings_files.track_path, file_state.base_folder);
  text_append(settings_files.track_path, *tail);
  text_release(tail);
  text_release(path);
}

int curpaths_save() {
  TextValue* path = text_take();
  text_copy(*path, curpaths_path());
  bool ok = open_write_safe(0, *path) == 1;
  if (ok) {
    select_output(0);
    for (int n = 1; n <= kCurpathsLines; ++n) print_line(curpaths_line(n));
    deselect_output();
    // The close decides as well: the save counts as done only when it too returns 1.
    ok = file_close(0) == 1;
  }
  if (!ok) {
    TextValue* t = text_take();
    text_assign(*t, "The resource paths could not be saved:|");
    text_append(*t, *path);
    text_append(*t, make_text("|The file on disk was left as it was."));
    user_message(*t, make_text(" OK "));
    text_release(t);
  }
  text_release(path);
  return ok ? 1 : 0;
}
