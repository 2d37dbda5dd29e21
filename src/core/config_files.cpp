// runmode.ini, quality.dat, dsplmode.dat and host.ini.
// Depends on files and text values.
#include "core/config_files.h"

#include <charconv>

#include "core/files.h"
#include "core/user_messages.h"

ConfigState config_state{};

namespace {

// Base folder + name, in a scratch text the caller releases.
TextValue* base_path(std::string_view name) {
  TextValue* p = text_take();
  text_copy(*p, file_state.base_folder);
  TextValue n = make_text(name);
  text_append(*p, n);
  return p;
}

// Taking 1 away flips the lowest set bit and the zeros below it, so the AND is 0 only when no
// other bit is set: 4 & 3 is 0, but 6 & 5 is 4. Zero would pass that test too, hence the check
// before it.
bool single_bit(uint32_t v) { return v && !(v & (v - 1)); }

}  // namespace

// Clears the whole record before opening the file, so a failed read leaves no values from an
// earlier one. The dispatcher goes by the mode and not by the result: without the file it sees
// mode 0 and starts the stand-alone player.
bool runmode_read() {
  config_state.runmode.present = false;
  config_state.runmode.project.len = 0;
  config_state.runmode.name.len = 0;
  config_state.runmode.mode = 0;
  for (int32_t& p : config_state.runmode.parameter) p = 0;
  TextValue* path = base_path("runmode.ini");
  const bool open = open_read(0, *path) == 1;
  text_release(path);
  if (!open) return false;
  config_state.runmode.present = true;
  select_input(0);
  text_copy(config_state.runmode.project, line_input());
  config_state.runmode.mode = text_to_int(line_input());
  for (int32_t& p : config_state.runmode.parameter) p = text_to_int(line_input());
  text_copy(config_state.runmode.name, line_input());
  deselect_input();
  file_close(0);
  return true;
}

void quality_read_and_delete() {
  TextValue* path = base_path("quality.dat");
  if (file_exists(*path)) {
    uint32_t word = 0;
    read_block(*path, 0, 4, &word);
    config_state.quality_word = word;
    file_delete(*path);
  }
  text_release(path);
}

void quality_write() {
  TextValue* path = base_path("quality.dat");
  bool ok = open_write_safe(0, *path) == 1;
  if (ok) {
    select_output(0);
    write_bytes(&config_state.quality_word, 4);
    deselect_output();
    // Closing counts as part of the save: a failure here is reported just like a failed open.
    ok = file_close(0) == 1;
  }
  if (!ok)
    user_message("The display and sound settings could not be saved:|" + std::string(text_view(*path)) +
                     "|The file on disk was left as it was.",
                 " OK ");
  text_release(path);
}

void display_mode_size(int32_t code, int32_t& width, int32_t& height) {
  switch (code) {
    case 4:
    case 8:
      width = 800;
      height = 600;
      break;
    case 16:
    case 32:
      width = 1024;
      height = 768;
      break;
    default:
      width = 640;
      height = 480;
      break;
  }
}

int32_t display_mode_choose(uint32_t offered) {
  // Only the 16-bit modes enter the mask.
  const uint32_t mask = 1u | (offered & (1u | 4u | 16u));
  // Stays 1 (640 x 480) when dsplmode.dat is missing or shorter than 4 bytes.
  uint32_t wanted = 1;
  TextValue* dsplmode = base_path("dsplmode.dat");
  if (file_size(*dsplmode) >= 4) read_block(*dsplmode, 0, 4, &wanted);

  // The run mode as its raw bytes: only a line 2 of exactly "0" or "1" keeps
  // the wanted code; the editors always use 640 x 480.
  bool write_back = false;
  TextValue* rm = base_path("runmode.ini");
  const int32_t size = file_size(*rm);
  // Without runmode.ini neither branch below runs: the wanted code is kept, but nothing is written
  // back.
  if (size >= 0) {
    uint8_t head[1024] = {};
    read_block(*rm, 0, sizeof head, head);
    const int32_t n = size < 1024 ? size : 1024;
    int32_t crlf = -1;
    for (int32_t i = 0; i + 1 < n; ++i)
      if (head[i] == '\r' && head[i + 1] == '\n') {
        crlf = i;
        break;
      }
    const int32_t k = crlf + 2;
    if (crlf >= 0 && k + 3 <= n && (head[k] == '0' || head[k] == '1') && head[k + 1] == '\r' && head[k + 2] == '\n')
      write_back = true;
    else
      wanted = 1;
  }
  text_release(rm);

  // Halve until the code is one offered mode; a code of no bits at all
  // (a damaged file) ends at 1.
  while (wanted && !(single_bit(wanted) && (wanted & mask))) wanted >>= 1;
  if (!wanted) wanted = 1;

  if (write_back && open_write_safe(0, *dsplmode)) {
    // The code comes first because the read above takes only the first 4 bytes as the wanted mode.
    const uint32_t words[2] = {wanted, mask};
    select_output(0);
    write_bytes(words, sizeof words);
    deselect_output();
    file_close(0);
  }
  text_release(dsplmode);
  config_state.display_mode_code = int32_t(wanted);
  config_state.display_mode_mask = mask;
  return config_state.display_mode_code;
}

// ---------------------------------------------------------------------------
// host.ini

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return r;
}

// The whole text must be a number that fits: "12x", "+5" and an overflowing value all fail. "12x"
// still stores 12 in v, so callers use v only after true.
bool to_int(std::string_view s, int32_t& v) {
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Nothing is put between folder and value, so folder must end with a slash. An empty value stays
// empty, which keeps the setting off instead of naming the folder itself.
std::string resolve(std::string_view value, const std::string& folder) {
  if (value.empty() || value.front() == '/') return std::string(value);
  return folder + std::string(value);
}

}  // namespace

void host_ini_parse(std::string_view text, const std::string& folder, HostIni& ini) {
  std::string section;
  int line_number = 0;
  size_t pos = 0;
  auto bad = [&](std::string_view why) {
    // Only the first error is kept; parsing goes on, so later good lines still take effect.
    if (ini.error.empty()) ini.error = "host.ini line " + std::to_string(line_number) + ": " + std::string(why);
  };
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++line_number;
    // The cut applies anywhere in the line, so a value, paths included, cannot contain ";" or "#".
    const size_t comment = line.find_first_of(";#");
    if (comment != std::string_view::npos) line = line.substr(0, comment);
    line = trim(line);
    if (line.empty()) continue;
    if (line.front() == '[') {
      // This also catches a lone "[", so the size() - 2 below cannot wrap around.
      if (line.back() != ']') {
        bad("a section name ends with \"]\"");
        continue;
      }
      section = lower(trim(line.substr(1, line.size() - 2)));
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      bad("expected key = value");
      continue;
    }
    const std::string key = lower(trim(line.substr(0, eq)));
    const std::string_view value = trim(line.substr(eq + 1));
    // Keywords and numbers are compared in lower case; paths use value, which keeps its case.
    const std::string v = lower(value);
    int32_t n = 0;
    if (section == "display") {
      if (key == "mode") {
        if (v == "window") ini.host.mode = HostMode::window;
        else if (v == "fullscreen") ini.host.mode = HostMode::fullscreen;
        else if (v == "headless") ini.host.mode = HostMode::headless;
        else bad("mode is window, fullscreen or headless");
      } else if (key == "scale") {
        if (v == "fit") ini.host.scale = 0;
        else if (to_int(v, n) && n >= 1 && n <= 16) ini.host.scale = n;
        else bad("scale is fit or a whole number from 1 to 16");
      } else if (key == "integer_scaling") {
        if (v == "0" || v == "1") ini.host.integer_scaling = v == "1";
        else bad("integer_scaling is 0 or 1");
      } else if (key == "place") {
        ini.host.place_file = resolve(value, folder);
      } else if (key == "draw_threads") {
        if (v == "auto") ini.draw_threads = 0;
        else if (to_int(v, n) && n >= 1 && n <= 64) ini.draw_threads = n;
        else bad("draw_threads is auto or a whole number from 1 to 64");
      }
    } else if (section == "automation") {
      if (key == "input") {
        ini.host.input_script = resolve(value, folder);
      } else if (key == "capture") {
        ini.capture = resolve(value, folder);
        if (!ini.capture.empty() && ini.capture.back() != '/') ini.capture += '/';
      } else if (key == "capture_tics") {
        // A repeated capture_tics line replaces the earlier list instead of adding to it.
        ini.capture_tics.clear();
        size_t i = 0;
        while (i < v.size()) {
          while (i < v.size() && (v[i] == ',' || v[i] == ' ' || v[i] == '\t')) ++i;
          size_t j = i;
          while (j < v.size() && v[j] != ',' && v[j] != ' ' && v[j] != '\t') ++j;
          // Each round skips separators to i and ends the entry at j: "5, 12" gives 0 to 1, then 3
          // to 5. After a trailing comma i equals j and nothing is added.
          if (j > i) {
            if (to_int(std::string_view(v).substr(i, j - i), n) && n >= 0) ini.capture_tics.push_back(n);
            else bad("capture_tics is a list of tic numbers");
          }
          i = j;
        }
      } else if (key == "max_tics") {
        if (to_int(v, n) && n >= 0) ini.max_tics = n;
        else bad("max_tics is a whole number");
      } else if (key == "messages") {
        ini.messages = resolve(value, folder);
      } else if (key == "answer") {
        if (v == "first") ini.answer = 1;
        else if (v == "second") ini.answer = 2;
        else if (v == "key") ini.answer = 0;
        else bad("answer is first, second or key");
      } else if (key == "keys") {
        ini.keys = resolve(value, folder);
      } else if (key == "record") {
        ini.record = resolve(value, folder);
      } else if (key == "clock") {
        if (v == "real" || v == "virtual") ini.virtual_clock = v == "virtual";
        else bad("clock is real or virtual");
      }
    }
  }
}

HostIni host_ini_read() {
  HostIni ini;
  TextValue* path = base_path("host.ini");
  std::string text;
  if (read_whole_file(*path, text, 1u << 20)) {
    ini.present = true;
    host_ini_parse(text, std::string(text_view(file_state.base_folder)), ini);
  }
  text_release(path);
  return ini;
}
