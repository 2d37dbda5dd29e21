// The project browser: the projects of the resource kits (the sub-folders of
// base folder + "projects/"), thirty to a page with their descriptions, to
// choose, page through or erase; and the new project, which starts a
// resource kit of its own that the browser then lists.
// Depends on ui (canvas, windows, message box), scene (fonts), project
// (kelpo.ini, project files) and core (files, math tables, text values).
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/config_files.h"
#include "core/files.h"
#include "core/host_input.h"
#include "core/math_tables.h"
#include "project/project.h"
#include "scene/scene.h"
#include "tools/tools.h"
#include "tools/tools_local.h"
#include "ui/file_browser.h"
#include "ui/ui.h"
#include "ui/widgets.h"

namespace {

constexpr int32_t kRowsPerPage = 30;
constexpr int32_t kDescriptionShown = 67;
constexpr int32_t kDescriptionLines = 64;  // leading comment lines read at most

enum Scancode : int32_t {
  kEscape = 1,
  kBackspace = 14,
  kUp = 72,
  kLeft = 75,
  kRight = 77,
  kDown = 80,
};

// The base folder must end in a slash, as the name is joined straight on.
std::string projects_folder() { return text_string(file_state.base_folder) + "projects/"; }

// One page of the browser: the kit shown and its sorted entries
// ("description|file name|short name").
struct KitListing {
  std::string kit_name;
  std::string kit_folder;
  std::vector<std::string> entries;
};

// Fills the listing for settings_files.kelpo_ini.kit_index, moving on past
// kits without projects in the direction the user went (step 1 or -1), so
// that going back can pass an empty kit too. When no kit holds a project the
// kit first asked for is shown empty, so the search always ends.
KitListing kit_listing(int32_t step) {
  KitListing out;
  const int32_t kits = resource_kits_list();
  std::vector<std::string> names;
  // Copied out because the list_folder call below fills the same text_values.list_array, whose
  // entries count from 1.
  for (int32_t i = 1; i <= kits; ++i) names.push_back(text_string(text_values.list_array[i]));
  KelpoIni& k = settings_files.kelpo_ini;
  k.kit_index = wrap(k.kit_index, 0, kits - 1);
  if (kits == 0) return out;
  const int32_t first = k.kit_index;
  TextValue* folder = text_take();
  TextValue* line = text_take();
  // One turn more than there are kits: with 3 kits, from index 1 and step 1, it tries 1, 2, 0 and
  // 1 again, and that fourth turn settles for an empty listing.
  for (int32_t tried = 0; tried <= kits; ++tried) {
    out.kit_name = names[size_t(k.kit_index)];
    out.kit_folder = projects_folder() + out.kit_name + "/";
    text_assign(*folder, out.kit_folder);
    const int32_t n = list_folder(*folder, make_text("*.prj"));
    std::vector<std::string> files;
    for (int32_t i = 1; i <= n; ++i) {
      const std::string e = text_string(text_values.list_array[i]);
      if (e.rfind("(dir)", 0) == 0) continue;
      files.push_back(e.substr(0, e.find('|')));
    }
    if (!files.empty() || tried == kits) {
      if (files.empty()) {
        k.kit_index = first;
        out.kit_name = names[size_t(first)];
        out.kit_folder = projects_folder() + out.kit_name + "/";
      }
      // The entries sort as texts, so by description.
      for (size_t i = 0; i < files.size() && i < size_t(kListArraySize - 1); ++i) {
        // The file names are already held in files, so list_array can be overwritten with the
        // entries to sort. Slot 0 stays unused, which limits a kit to kListArraySize - 1 projects.
        text_assign(*line, out.kit_folder + files[i]);
        std::string d = text_string(project_description(*line));
        if (d.size() > size_t(kDescriptionShown)) d.resize(size_t(kDescriptionShown));
        // The four characters of ".prj" go first, then the rest is cut to 8: "mountain2.prj" shows
        // as "mountain".
        std::string short_name = files[i].substr(0, files[i].size() - 4);
        if (short_name.size() > 8) short_name.resize(8);
        text_assign(text_values.list_array[i + 1], d + "|" + files[i] + "|" + short_name);
      }
      const int32_t count = int32_t(std::min(files.size(), size_t(kListArraySize - 1)));
      list_sort(1, count);
      for (int32_t i = 1; i <= count; ++i) out.entries.push_back(text_string(text_values.list_array[i]));
      break;
    }
    k.kit_index = wrap(k.kit_index + step, 0, kits - 1);
  }
  text_release(line);
  text_release(folder);
  return out;
}

// n counts from 1. For "Race|race.prj|race" and n = 2 the text starts at 5 and ends at the "|" at
// 13, giving "race.prj". A field that is not there gives an empty text.
std::string entry_field(const std::string& entry, int n) {
  size_t start = 0;
  for (int i = 1; i < n; ++i) {
    start = entry.find('|', start);
    if (start == std::string::npos) return "";
    ++start;
  }
  const size_t end = entry.find('|', start);
  return entry.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void draw_page(const KitListing& l, int32_t page, int32_t pages) {
  canvas_clear();
  font_select(true);
  draw_window(0, 0, 639, 479, 1);
  std::string upper = l.kit_name;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  text_colour_set(254);
  write_text_centred(make_text("Current resource-kit: " + upper + " (page " + std::to_string(page + 1) + " of " +
                               std::to_string(pages) + ")"),
                     354, 12);
  fill_rect(8, 32, 624, 448, kColourSilver);
  text_colour_set(1);
  for (int32_t k = 0; k < kRowsPerPage; ++k) {
    const int32_t y = 32 + 14 * k;
    draw_control_frame(8, y, 624, y + 10, kStyleField);
    const size_t index = size_t(page * kRowsPerPage + k);
    if (index >= l.entries.size()) continue;
    write_text_at(make_text(entry_field(l.entries[index], 1)), 16, y + 2);
    write_text_at(make_text(entry_field(l.entries[index], 3)), 560, y + 2);
  }
  fill_rect(8, 454, 624, 464, kColourSilver);
  // The left and right edges of the five buttons. project_browser tests clicks against its own
  // copies of these numbers, and the labels are one string spaced to fit, so all three change
  // together.
  const int32_t buttons[5][2] = {{8, 144}, {148, 286}, {290, 428}, {432, 570}, {574, 624}};
  for (const auto& b : buttons) draw_control_frame(b[0], 454, b[1], 464, kStyleButton);
  write_text_at(make_text("   PREVIOUS PAGE       NEXT PAGE     PREVIOUS RES.KIT    NEXT RES.KIT    INFO"), 0, 456);
}

}  // namespace

// Returns the number of kits and leaves their names in text_values.list_array from 1 on. The list
// is packed in place: kits never exceeds i, so a write cannot hit an entry still to be read. An
// entry "(dir) demo|" becomes "demo" in the next free slot.
int32_t resource_kits_list() {
  TextValue* folder = text_take();
  text_assign(*folder, projects_folder());
  const int32_t n = list_folder(*folder, make_text("*.prj"));
  text_release(folder);
  int32_t kits = 0;
  for (int32_t i = 1; i <= n; ++i) {
    const std::string e = text_string(text_values.list_array[i]);
    if (e.rfind("(dir) ", 0) != 0) continue;
    ++kits;
    text_assign(text_values.list_array[kits], e.substr(6, e.find('|') - 6));
  }
  for (int32_t i = kits + 1; i <= n; ++i) text_values.list_array[i].len = 0;
  return kits;
}

// Joins the texts after the first ";" of the leading lines until a line has no ";" or nothing
// after it: "; Fast cars" and "; on ice" give "Fast cars on ice " with a trailing space. A file
// that does not open gives an empty text. The result is the shared text_values.result, so callers
// copy it before the next call that writes there.
TextValue& project_description(const TextValue& path) {
  std::string d;
  if (open_read(0, path)) {
    select_input(0);
    for (int32_t k = 0; k < kDescriptionLines; ++k) {
      const std::string line = text_string(line_input());
      const size_t semicolon = line.find(';');
      if (semicolon == std::string::npos) break;
      const std::string after = text_string(text_trim(make_text(line.substr(semicolon + 1))));
      if (after.empty()) break;
      d += after + " ";
      if (file_state.end_of_file || d.size() >= size_t(kTextCapacity)) break;
    }
    deselect_input();
    file_close(0);
  }
  text_assign(*text_values.result, d);
  return *text_values.result;
}

// The folder must end in a slash. One line of descrptn.txt is read, and path serves a second time
// as the buffer for it; the text moves to the shared result before path is given back.
TextValue& resource_kit_description(const TextValue& folder) {
  TextValue* path = text_take();
  text_copy(*path, folder);
  text_append(*path, make_text("descrptn.txt"));
  if (open_read(0, *path)) {
    select_input(0);
    text_copy(*path, line_input());
    deselect_input();
    file_close(0);
  } else {
    text_assign(*path, "Resource description not found!");
  }
  text_copy(*text_values.result, *path);
  text_release(path);
  return *text_values.result;
}

// Returns the chosen project's path, or an empty text when the user leaves. The kit and page stand
// in kelpo_ini, so the next call opens where this one ended. The paging branches just alter those
// two numbers, and the top of the loop brings the page into range and redraws.
TextValue& project_browser() {
  std::string chosen;
  KelpoIni& k = settings_files.kelpo_ini;
  bool listing = true;
  int32_t step = 1;  // the direction of the last kit change
  KitListing l;
  for (bool done = false; !done;) {
    if (listing) {
      l = kit_listing(step);
      listing = false;
      step = 1;
    }
    const int32_t count = int32_t(l.entries.size());
    // 61 projects give (61 - 1) / 30 = 2 as the last page, counted from 0; an empty kit still has
    // page 0.
    const int32_t last_page = count > 0 ? (count - 1) / kRowsPerPage : 0;
    // Paging past either end comes round here, and a page that an erase has emptied is brought
    // back into range.
    k.kit_page = wrap(k.kit_page, 0, last_page);
    draw_page(l, k.kit_page, last_page + 1);

    int32_t hit = -1;
    uint32_t buttons = 0;
    int32_t key = 0;
    for (;;) {
      hit = control_at_pointer();
      take_key();
      key = input_state.key_scancode;
      buttons = input_state.mouse_buttons;
      if (buttons != 0 || key == kEscape || (key >= kUp && key <= kDown) || key == kBackspace) break;
      canvas_present();
      pump_messages();
      if (!tools_detail::tool_wait()) {
        key = kEscape;  // no more input can come: leave as Escape would
        break;
      }
    }
    const int32_t mx = input_state.mouse_x, my = input_state.mouse_y;
    canvas_clear();
    screen_clear();

    if (key == kEscape || (buttons != 0 && hit == kCloseCode)) break;
    if (buttons != 0 && my > 448) {
      if (mx < 144) {
        --k.kit_page;
      } else if (mx > 148 && mx < 286) {
        ++k.kit_page;
      } else if (mx > 290 && mx < 428) {
        // Moves one kit back; kit_listing then goes on in the same direction while kits are empty.
        k.kit_index = wrap(k.kit_index - 1, 0, std::max(resource_kits_list() - 1, 0));
        listing = true;
        step = -1;
      } else if (mx > 432 && mx < 570) {
        k.kit_index = wrap(k.kit_index + 1, 0, std::max(resource_kits_list() - 1, 0));
        listing = true;
      } else if (mx > 574) {
        font_select(false);
        TextValue* d = text_take();
        text_assign(*d, l.kit_folder);
        text_copy(*d, resource_kit_description(*d));
        message_box(*d, make_text(" OK "), make_text(" OK "));
        text_release(d);
        listing = true;
      }
    } else if (buttons != 0 && my >= 34) {
      // Rows are 14 pixels apart, as drawn: on page 1 a click at y 70 gives 30 + 36 / 14 = 32, the
      // third row. The index test below drops clicks on empty rows.
      const size_t index = size_t(k.kit_page * kRowsPerPage + (my - 34) / 14);
      if (index < l.entries.size()) {
        const std::string file = entry_field(l.entries[index], 2);
        if (buttons & 1) {
          chosen = l.kit_folder + file;
          done = true;
        } else {
          font_select(false);
          // YES is the second button, so erasing takes the answer 2 and any other answer leaves
          // the files alone.
          if (message_box("Do you really want to PERMANENTLY ERASE " + file + "?", " NO! ", " YES ") == 2) {
            TextValue* p = text_take();
            text_assign(*p, l.kit_folder + file);
            erase_file_set(*p);
            text_release(p);
          }
          listing = true;
        }
      }
    } else if (key == kLeft) {
      --k.kit_page;
    } else if (key == kRight) {
      ++k.kit_page;
    } else if (key == kUp || key == kBackspace) {
      k.kit_index = wrap(k.kit_index - 1, 0, std::max(resource_kits_list() - 1, 0));
      listing = true;
      step = -1;
    } else if (key == kDown) {
      k.kit_index = wrap(k.kit_index + 1, 0, std::max(resource_kits_list() - 1, 0));
      listing = true;
    }
    // A button still held would be taken as a fresh click on the next page; after a choice the
    // wait behind the loop does this.
    if (buttons != 0 && !done) wait_mouse_release();
  }
  font_select(false);
  wait_mouse_release();
  flush_input();
  text_assign(*text_values.result, chosen);
  return *text_values.result;
}

// Builds the kit folder, copies the source's resources, points the records in memory at the copies
// and saves the project there. Returns 1 only if the save succeeded; files that could not be
// copied merely bring up a message.
int32_t new_project(const TextValue& name, const TextValue& source) {
  const std::string n = text_string(name);
  // name_to_id must give the name back unchanged, so a name it would have to alter is refused, not
  // silently renamed.
  if (n.empty() || text_string(name_to_id(name)) != n) {
    message_box("A project name is 1 to 8 letters and digits:|'" + n + "' is not one.", " OK ", " OK ");
    return 0;
  }
  const std::string kit = projects_folder() + n + "/";
  const std::string kit_on_disk = resolve_path(kit);
  std::error_code error;
  if (std::filesystem::exists(kit_on_disk, error)) {
    message_box("The resource kit '" + n + "' already exists:|" + kit + "|Nothing was changed.", " OK ", " OK ");
    return 0;
  }
  std::filesystem::create_directories(kit_on_disk, error);
  if (error) {
    message_box("The folder " + kit + " could not be made.", " OK ", " OK ");
    return 0;
  }

  // The source's own files: everything of its folder but projects and
  // collision files (the new kit holds only the new project), sub-folders
  // included.
  std::string from = text_string(path_folder(source));
  if (from.empty() || from[0] != '/') from = text_string(file_state.base_folder) + from;
  // The test below relies on the final slash: two parent_path steps take "/b/projects/demo/" first
  // to "/b/projects/demo", then to "/b/projects".
  const std::filesystem::path from_on_disk = resolve_path(from);
  bool copied = true;
  // Only a resource kit's folder is copied: a project kept elsewhere (the
  // base folder itself, say) would bring the whole kit folder along.
  const bool in_a_kit = from_on_disk.parent_path().parent_path() ==
                        std::filesystem::path(resolve_path(projects_folder())).parent_path();
  if (in_a_kit)
  for (const auto& entry : std::filesystem::directory_iterator(from_on_disk, error)) {
    // In lower case, so that ".PRJ" is left out like ".prj". This test sees only the top level; a
    // sub-folder is copied whole.
    std::string ext = entry.path().extension().string();
    for (char& c : ext)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (ext == ".prj" || ext == ".col") continue;
    std::error_code e;
    std::filesystem::copy(entry.path(), kit_on_disk / entry.path().filename(),
                          std::filesystem::copy_options::recursive, e);
    if (e) copied = false;
  }

  // Records (and the 3D background) that name files of the source's folder
  // name the copies.
  TextValue* texts[3];
  text_take_array(texts, 2);
  text_assign(*texts[0], from);
  text_assign(*texts[1], kit);
  // For a new project "race" a record naming "/b/projects/demo/car.i3d" now names
  // "/b/projects/race/car.i3d". This comes before project_save so that the saved project refers to
  // the copies.
  for (int32_t e = 0; e <= elements.last && e < kMaxElements; ++e)
    text_copy(text_values.element_table[e], text_replace(text_values.element_table[e], *texts[0], *texts[1]));
  text_copy(scene_settings.background_image, text_replace(scene_settings.background_image, *texts[0], *texts[1]));
  text_assign(settings_files.kelpo_ini.description, n);
  text_assign(*texts[2], kit + n + ".prj");
  const int saved = project_save(*texts[2]);
  text_assign(*texts[0], kit + "descrptn.txt");
  // resource_kit_description reads this line back for the browser's information box. The return
  // value does not depend on it.
  if (open_write_safe(0, *texts[0])) {
    select_output(0);
    print_line(make_text("The resources of the project " + n));
    deselect_output();
    file_close(0);
  }
  for (int i = 2; i >= 0; --i) text_release(texts[i]);
  if (!copied)
    message_box("Some files of " + from + "|could not be copied into " + kit + ".", " OK ", " OK ");
  return saved == 1 ? 1 : 0;
}

void new_project_task() {
  if (new_project(config_state.runmode.name, config_state.runmode.project) != 1) return;
  // The browser opens at the new kit.
  const int32_t kits = resource_kits_list();
  // The listing counts from 1 and kit_index from 0. Without a match kit_index keeps its value.
  for (int32_t i = 1; i <= kits; ++i)
    if (text_equal(text_values.list_array[i], text_lower(config_state.runmode.name))) settings_files.kelpo_ini.kit_index = i - 1;
  settings_files.kelpo_ini.kit_page = 0;
  kelpo_ini_save();
}

// Hands the choice on through temp/project.txt under the base folder. With nothing chosen an empty
// line is written, and the kit and page are saved in both cases.
void project_browser_task() {
  TextValue* texts[2];
  text_take_array(texts, 1);
  text_copy(*texts[0], project_browser());
  kelpo_ini_save();
  text_copy(*texts[1], file_state.base_folder);
  // The path grows in two steps because mkdir needs the folder alone. Its result is not used, so a
  // folder that already exists does no harm.
  text_append(*texts[1], make_text("temp"));
  ::mkdir(resolve_path(text_view(*texts[1])).c_str(), 0755);
  text_append(*texts[1], make_text("/project.txt"));
  if (open_write_safe(1, *texts[1])) {
    select_output(1);
    print_line(*texts[0]);
    deselect_output();
    file_close(1);
  }
  text_release(texts[1]);
  text_release(texts[0]);
}
