// The animation renamer (run mode 9): renames a picture animation (name.pcx,
// name.002, name.003, ...) or turns a numbered picture list (name001.pcx,
// name002.pcx, ...) into an animation. Every file is copied and checked
// before its source is removed; the first file that cannot be moved stops
// the work with a message, so no file is ever lost and the files not yet
// reached stay as they were.
// Depends on ui (file browser, option menu, input and message boxes),
// project (curpaths.ini, the element table) and core (files, dispatcher).
#include <string>

#include "core/dispatcher.h"
#include "core/files.h"
#include "project/project.h"
#include "tools/tools.h"
#include "tools/tools_local.h"
#include "ui/file_browser.h"
#include "ui/widgets.h"

namespace {

using tools_detail::move_file;
using tools_detail::three_digits;

constexpr int32_t kLastFrame = 999;

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

bool exists(const std::string& path) { return file_exists(make_text(path)) != 0; }

std::string file_name_of(const std::string& path) {
  const size_t slash = path.find_last_of("\\/:");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The picture chosen in the list browser, opened at the animation path
// (curpaths.ini line 4), which then remembers it. Empty when the user
// cancelled or chose something that is not a .pcx picture.
std::string choose_picture() {
  TextValue* chosen = text_take();
  text_copy(*chosen, list_browser(curpaths_line(kCurpathsAnimation), make_text("*.pcx")));
  std::string path = text_string(*chosen);
  if (!path.empty()) text_copy(curpaths_line(kCurpathsAnimation), *chosen);
  text_release(chosen);
  if (path.size() < 5 || lower(path.substr(path.size() - 4)) != ".pcx") return "";
  return path;
}

bool overwrite_agreed(const std::string& file) {
  return message_box("WARNING! An animation named '" + file + "' already exists!|Do you want to overwrite it?", " NO ",
                     " YES ") == 2;
}

void renamed_message(int32_t count) {
  message_box(std::to_string(count) + " files renamed.", " OK ", " OK ");
}

// The first move that failed: what was done and what was left.
void move_failed(const std::string& from, const std::string& to, int32_t count) {
  message_box("The file " + from + "|could not be renamed to " + to + ".|" + std::to_string(count) +
                  " files were renamed; the others are left as they were.",
              " OK ", " OK ");
}

// A target frame that exists although the target animation does not: a
// file of another series that a move would overwrite without asking.
void clash_refused(const std::string& target) {
  message_box("The file " + file_name_of(target) + " already exists|and is not part of an animation to overwrite.|"
              "Nothing was renamed.",
              " OK ", " OK ");
}

}  // namespace

void animation_renamer() {
  // Started on a flat shape or sprite, the list opens at its picture.
  const int32_t e = dispatcher_state.current_element;
  if (e >= 0 && e <= elements.last && e < kMaxElements) {
    const int32_t type = text_to_int(field_get(text_values.element_table[e], kFieldType, '|'));
    TextValue* aspect = text_take();
    text_copy(*aspect, field_get(text_values.element_table[e], kFieldAspect, '|'));
    if ((type == kTypeFlatShape || type == kTypeSprite) && file_exists(*aspect))
      text_copy(curpaths_line(kCurpathsAnimation), *aspect);
    text_release(aspect);
  }
  for (;;) {
    const int32_t choice = option_menu("Rename Animation|Rename .PCX List To Animation");
    if (choice == 1) {
      rename_animation();
    } else if (choice == 2) {
      list_to_animation();
    } else {
      break;
    }
  }
}

void rename_animation() {
  const std::string path = choose_picture();
  if (path.empty()) return;
  const std::string folder = text_string(path_folder(make_text(path)));
  const std::string name = file_name_of(path);
  const std::string old_name = name.substr(0, name.size() - 4);

  TextValue* answer = text_take();
  text_copy(*answer, input_box(400, make_text(old_name), make_text("Please, type the new name")));
  text_copy(*answer, text_trim(*answer));
  const std::string new_name = text_string(*answer);
  text_release(answer);
  // Renaming to the same name would copy each file onto itself.
  if (new_name.empty() || new_name == old_name) return;
  if (new_name.find_first_of("\\/:") != std::string::npos) {
    message_box("A name cannot hold \\, / or :.|Nothing was renamed.", " OK ", " OK ");
    return;
  }

  auto source = [&](int32_t k) {
    return folder + old_name + (k == 1 ? std::string(".pcx") : "." + text_string(three_digits(k)));
  };
  auto target = [&](int32_t k) {
    return folder + new_name + (k == 1 ? std::string(".pcx") : "." + text_string(three_digits(k)));
  };
  // A name that differs only in case names the same files: they are renamed
  // in place and nothing is overwritten.
  const bool same_files = lower(new_name) == lower(old_name);
  if (!same_files) {
    if (exists(target(1))) {
      if (!overwrite_agreed(new_name + ".pcx")) return;
    } else {
      for (int32_t k = 2; k <= kLastFrame && exists(source(k)); ++k)
        if (exists(target(k))) {
          clash_refused(target(k));
          return;
        }
    }
  }

  int32_t count = 0;
  for (int32_t k = 1; k <= kLastFrame; ++k) {
    if (k > 1 && !exists(source(k))) break;
    if (!move_file(make_text(source(k)), make_text(target(k)))) {
      move_failed(source(k), target(k), count);
      return;
    }
    ++count;
  }
  renamed_message(count);
}

void list_to_animation() {
  const std::string path = choose_picture();
  if (path.empty()) return;
  const std::string folder = text_string(path_folder(make_text(path)));
  const std::string name = file_name_of(path);
  const std::string stem = name.substr(0, name.size() - 4);

  size_t digits = 0;
  while (digits < 3 && digits < stem.size() && stem[stem.size() - 1 - digits] >= '0' &&
         stem[stem.size() - 1 - digits] <= '9')
    ++digits;
  if (digits == 0) {
    message_box("The .pcx list must be in the form|nameXXX.pcx (or nameXX.pcx or nameX.pcx)|where 'name' is any "
                "custom name and 'XXX' is the frame number.|Also, the list must start with '001' and not '000'",
                " OK ", " OK ");
    return;
  }
  if (exists(folder + stem + ".002")) {
    message_box("Error, '" + stem + ".pcx' is the first frame of an animation, |not an image of a list!", " OK ",
                " OK ");
    return;
  }

  const std::string prefix = folder + stem.substr(0, stem.size() - digits);
  // Frame k of the list: its number written with the list's digits. A
  // number too long for them is not part of the list (walk0.pcx is not
  // frame 10 of walk1.pcx ... walk9.pcx).
  int32_t limit = 1;
  for (size_t i = 0; i < digits; ++i) limit *= 10;
  auto source = [&](int32_t k) {
    const std::string number = text_string(three_digits(k));
    return prefix + number.substr(number.size() - digits) + ".pcx";
  };
  auto target = [&](int32_t k) {
    return prefix + (k == 1 ? std::string(".pcx") : "." + text_string(three_digits(k)));
  };
  if (exists(target(1))) {
    if (!overwrite_agreed(file_name_of(target(1)))) return;
  } else {
    for (int32_t k = 2; k < limit && k <= kLastFrame && exists(source(k)); ++k)
      if (exists(target(k))) {
        clash_refused(target(k));
        return;
      }
  }

  int32_t count = 0;
  for (int32_t k = 1; k < limit && k <= kLastFrame; ++k) {
    if (k > 1 && !exists(source(k))) break;
    if (!move_file(make_text(source(k)), make_text(target(k)))) {
      move_failed(source(k), target(k), count);
      return;
    }
    ++count;
  }
  renamed_message(count);
}
