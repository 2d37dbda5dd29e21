// The build of the stand-alone folder: every switched-on project of the
// working list compiled, its resources packed under flattened names (models
// with their textures and numbered frames, visuals with their parts,
// animation frames, the 3D background), its level file scrambled and its
// collision file copied; then the engine copy, the data files, multilev.ini
// and the pictures. A file that cannot be written ends the build with a
// message naming it, so a half-written folder is never reported as done.
// Depends on core, ui, scene, brain and project.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "brain/brain.h"
#include "build/build.h"
#include "core/files.h"
#include "core/host_input.h"
#include "project/project.h"
#include "scene/scene.h"
#include "ui/ui.h"

namespace {

constexpr int32_t kMaxNumberedFiles = 999;

// The network bits that do not ask for network play on their own.
constexpr uint32_t kLocalNetworkBits = 0x04 | 0x08 | 0x40 | 0x80;

struct Build {
  std::string base;     // base folder
  std::string folder;   // the stand-alone folder
  bool network = false;
  std::string failed;   // the first file that could not be written
};

TextValue text(const std::string& s) { return make_text(s); }
bool exists(const std::string& p) { return file_exists(text(p)) != 0; }
int64_t size_of(const std::string& p) { return file_size(text(p)); }

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}
bool ends_with(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
std::string folder_of(const std::string& p) { return text_string(path_folder(text(p))); }
std::string name_of(const std::string& p) { return text_string(path_name(text(p))); }
std::string packed_name(const std::string& p) { return text_string(stand_alone_name(text(p))); }
std::string three_digits(int32_t n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%03d", int(n));
  return buf;
}

// A copy that must be complete: the destination holds as many bytes as the
// source. A missing source copies nothing and is no failure.
void check_copy(Build& b, const std::string& source, const std::string& destination) {
  if (!b.failed.empty() || !exists(source)) return;
  if (size_of(destination) != size_of(source)) b.failed = destination;
}
void packed_copy(Build& b, const std::string& source, const std::string& destination) {
  if (!b.failed.empty()) return;
  scrambled_copy(text(source), text(destination));
  check_copy(b, source, destination);
}
void plain_copy(Build& b, const std::string& source, const std::string& destination) {
  if (!b.failed.empty()) return;
  file_copy(text(source), text(destination));
  check_copy(b, source, destination);
}

// Textures of an .x file: every ".bmp" or ".ppm" ends a name that runs back
// to the previous double quote or zero byte.
void copy_x_textures(Build& b, const std::string& model) {
  std::string bytes;
  if (!read_whole_file(text(model), bytes, 1u << 28)) return;
  const std::string folder = folder_of(model);
  for (size_t at = 0; at + 4 <= bytes.size(); ++at) {
    const std::string_view four(bytes.data() + at, 4);
    if (four != ".bmp" && four != ".ppm") continue;
    size_t start = at;
    while (start > 0 && bytes[start - 1] != '"' && bytes[start - 1] != '\0') --start;
    const std::string name = bytes.substr(start, at + 4 - start);
    if (name.empty() || name.find_first_of("/\\") != std::string::npos) continue;
    packed_copy(b, folder + name, b.folder + name);
    const std::string pcx = name.substr(0, name.size() - 3) + "pcx";
    if (exists(folder + pcx)) plain_copy(b, folder + pcx, b.folder + pcx);
  }
}

void copy_x_model(Build& b, const std::string& model) {
  packed_copy(b, model, b.folder + name_of(model));
  copy_x_textures(b, model);
}

// A visual: its parts' texture, source and target files packed under their
// flattened names, and the visual itself written plain up to and including
// its first empty line with those fields naming the packed files.
void copy_visual(Build& b, const std::string& source, const std::string& destination) {
  if (!b.failed.empty()) return;
  TextValue src = text(source);
  if (!open_read(0, src)) return;
  select_input(0);
  std::string out;
  for (int guard = 0; guard < 100000; ++guard) {
    TextValue line;
    text_copy(line, line_input());
    const bool eof = file_state.end_of_file;
    if (line.len > 0) {
      for (const int32_t f : {2, 3, 30}) {
        std::string p(text_view(field_get(line, f, '|')));
        if (p.empty()) continue;
        const std::string name = packed_name(p);
        if (!exists(p) && p.size() >= 3) p = folder_of(p) + "default_." + p.substr(p.size() - 3);
        packed_copy(b, p, b.folder + name);
        TextValue v = text("./" + name);
        text_copy(line, field_set(line, f, v, '|'));
      }
    }
    out += std::string(text_view(line)) + "\r\n";
    if (line.len == 0 || eof) break;
  }
  deselect_input();
  file_close(0);
  TextValue dst = text(destination);
  bool ok = open_write_safe(1, dst) != 0;
  if (ok) {
    select_output(1);
    write_bytes(out.data(), uint32_t(out.size()));
    deselect_output();
    ok = file_close(1) != 0;
  }
  if (!ok && b.failed.empty()) b.failed = destination;
}

// Field f of element k as the stand-alone folder names it.
void pack_field(Build& b, int32_t k, int32_t f) {
  std::string p = lower(std::string(text_view(field_get(text_values.element_table[k], f, '|'))));
  if (p.empty()) return;
  std::string stored;
  if (ends_with(p, ".x")) {
    if (!exists(p)) p = b.base + "xvisuals/default_.x";
    copy_x_model(b, p);
    const std::string stem = p.substr(0, p.size() - 2);
    for (int32_t n = 2; n <= kMaxNumberedFiles; ++n) {
      const std::string frame = stem + "_" + three_digits(n) + ".x";
      if (!exists(frame)) break;
      copy_x_model(b, frame);
    }
    stored = "./" + name_of(p);
  } else {
    const std::string name = packed_name(p);
    if (!exists(p)) {
      if (ends_with(p, "v3d")) p = b.base + "visuals/default_.v3d";
      else if (p.size() >= 3) p = folder_of(p) + "default_." + p.substr(p.size() - 3);
    }
    if (ends_with(p, ".v3d")) {
      copy_visual(b, p, b.folder + name);
    } else {
      packed_copy(b, p, b.folder + name);
      const std::string stem = p.substr(0, p.size() - 3);
      const std::string packed_stem = name.substr(0, name.size() - 3);
      for (int32_t n = 2; n <= kMaxNumberedFiles; ++n) {
        const std::string frame = stem + three_digits(n);
        if (!exists(frame)) break;
        packed_copy(b, frame, b.folder + packed_stem + three_digits(n));
      }
    }
    stored = "./" + name;
  }
  record_field_put(k, f, text(stored));
}

// One switched-on entry: false when its brains did not compile.
bool pack_project(Build& b, int32_t i) {
  screen_clear();
  TextValue project;
  text_copy(project, field_get(text_values.list_array[i], kListProject, '|'));
  project_load(project);
  brain_compile.error_flag = false;
  compile_all_brains(elements.last + 1);
  if (brain_compile.error_flag) {
    brain_compile.error_flag = false;
    return false;
  }
  std::string title = name_of(std::string(text_view(project)));
  const size_t dot = title.rfind('.');
  if (dot != std::string::npos) title.resize(dot);
  message_box("Compilation in progress... " + title, "", "");
  if (scene_settings.network_sync_list.len > 0) b.network = true;

  for (int32_t k = 0; k <= elements.last && k < kElements; ++k) {
    pack_field(b, k, kFieldAspect);
    pack_field(b, k, kFieldSound);
    const uint32_t net = uint32_t(text_to_int(field_get(text_values.element_table[k], kFieldNetworkFlags, '|')));
    if (!b.network && (net & ~kLocalNetworkBits) != 0) b.network = true;
  }

  if (scene_settings.background_image.len > 0) {
    const std::string image(text_view(scene_settings.background_image));
    const std::string name = packed_name(image);
    packed_copy(b, image, b.folder + name);
    text_assign(scene_settings.background_image, "./" + name);
  }

  const std::string level = b.folder + "level" + three_digits(i + 1);
  if (b.failed.empty()) {
    if (!project_save(text(level + ".prj"))) b.failed = level + ".prj";
  }
  if (b.failed.empty()) {
    scrambled_copy(text(level + ".prj"), text(level + ".prj"));
    const std::string col = text_string(collision_file_path(project));
    if (exists(col)) {
      // Exactly one collision table, whatever the file's length.
      std::string table(kCollisionFileSize, '\0');
      read_block(text(col), 0, kCollisionFileSize, table.data());
      TextValue dst = text(level + ".col");
      bool ok = open_write_safe(1, dst) != 0;
      if (ok) {
        select_output(1);
        write_bytes(table.data(), kCollisionFileSize);
        deselect_output();
        ok = file_close(1) != 0;
      }
      if (!ok) b.failed = level + ".col";
    }
  }
  message_box("", "", "");
  return true;
}

void write_text_file(Build& b, const std::string& path, const std::string& bytes) {
  if (!b.failed.empty()) return;
  TextValue p = text(path);
  bool ok = open_write_safe(1, p) != 0;
  if (ok) {
    select_output(1);
    write_bytes(bytes.data(), uint32_t(bytes.size()));
    deselect_output();
    ok = file_close(1) != 0;
  }
  if (!ok) b.failed = path;
}

// The engine program, changed for the stand-alone copy, as "kelpoexe".
void copy_engine(Build& b) {
  if (!b.failed.empty()) return;
  const std::string destination = b.folder + "kelpoexe";
  std::string bytes;
  const std::string program = engine_program_file();
  if (program.empty() || !read_whole_file(text(program), bytes, 1u << 30) ||
      !engine_copy_patch(bytes, text_view(curpaths_line(kCurpathsGameTitle)))) {
    b.failed = destination;
    return;
  }
  write_text_file(b, destination, bytes);
  if (b.failed.empty() && ::chmod(resolve_path(destination).c_str(), 0755) != 0) b.failed = destination;
}

bool switched_on(int32_t i) { return text_view(field_get(text_values.list_array[i], kListSwitch, '|')) == "1"; }

}  // namespace

int build_stand_alone() {
  flush_input();
  wait_mouse_release();
  if (message_box("Executable compilation. Please confirm:", " CONTINUE ", " ABORT ") == 2) return 0;

  Build b;
  b.base = std::string(text_view(file_state.base_folder));
  b.folder = b.base + "kelpoexe/";
  // A kit folder without the stand-alone folder gets one, so a build never
  // scatters its files for want of it.
  ::mkdir(resolve_path(b.folder).c_str(), 0755);
  delete_matching_files(text(b.folder), make_text("*.*"));

  load_list(make_text(""));
  int32_t last = -1;
  for (int32_t i = 0; i < kProjectListEntries; ++i)
    if (switched_on(i)) last = i;
  if (last < 0) return 0;
  canvas_clear();
  canvas_present_plain();

  for (int32_t i = 0; i <= last && b.failed.empty(); ++i) {
    // Loading a project fills the list array: the list is read again for
    // every entry.
    load_list(make_text(""));
    if (!switched_on(i)) continue;
    pack_project(b, i);
    message_box("Looking for next project to compile, please wait...", "", "");
  }
  message_box("", "", "");
  if (b.network) write_text_file(b, b.folder + "netmode.ini", "\r\n");

  copy_engine(b);

  const std::string data(text_view(file_state.data_folder));
  for (const char* name : {"wait_.pcx", "atan.bin", "font.fnt", "random.bin", "sinus.bin", "sinusbig.bin",
                           "end_.pcx", "hood0a.x", "hood1a.x", "hood2a.x", "hood3a.x", "hood4a.x", "hood0b.x",
                           "hood1b.x", "hood2b.x", "hood3b.x", "hood4b.x"})
    plain_copy(b, data + name, b.folder + name);
  plain_copy(b, data + "panels2.pcx", b.folder + "panels.pcx");
  plain_copy(b, b.base + "data/quality.dat", b.folder + "quality.dat");
  plain_copy(b, b.base + "config.exe", b.folder + "config.exe");
  // The display configuration program is run by the player of the game.
  if (b.failed.empty() && exists(b.folder + "config.exe") &&
      ::chmod(resolve_path(b.folder + "config.exe").c_str(), 0755) != 0)
    b.failed = b.folder + "config.exe";
  plain_copy(b, b.base + "data/dsplmode.dat", b.folder + "dsplmode.dat");

  load_list(make_text(""));
  std::string lines;
  for (int32_t i = 0; i < kProjectListEntries; ++i) {
    const TextValue& e = text_values.list_array[i];
    if (switched_on(i))
      lines += name_of(std::string(text_view(field_get(e, kListLoadingPicture, '|')))) + "|" +
               name_of(std::string(text_view(field_get(e, kListCompletionPicture, '|')))) + "|" +
               std::string(text_view(field_get(e, kListPassed, '|')));
    else
      lines += "||";
    lines += "\r\n";
  }
  write_text_file(b, b.folder + "multilev.ini", lines);
  for (int32_t i = 0; i < kProjectListEntries; ++i) {
    if (!switched_on(i)) continue;
    for (const int32_t f : {kListLoadingPicture, kListCompletionPicture}) {
      const std::string picture(text_view(field_get(text_values.list_array[i], f, '|')));
      if (!picture.empty()) packed_copy(b, picture, b.folder + name_of(picture));
    }
  }

  if (!b.failed.empty()) {
    message_box("The stand-alone version could not be completed:|" + b.failed + " could not be written", " OK ",
                " OK ");
    return 0;
  }
  message_box(
      "The stand-alone version of the multi-project is in 'kelpo/kelpoexe/' folder now|You can port it to other PCs "
      "by porting the 'kelpoexe' folder and its content|You can run the project by executing the kelpoexe.exe "
      "file|You can freely rename the ported 'kelpoexe' folder and the 'kelpoexe.exe' file",
      " OK ", " OK ");
  return 1;
}
