// kit config: the display configuration of the kit folder, or of a
// stand-alone game folder (--folder, or the folder of this program when it
// runs under the name "config.exe" there). It keeps three settings:
//   dsplmode.dat  the display mode code and the mask of the codes offered,
//                 two little-endian 32-bit words;
//   quality.dat   the display quality word, one little-endian 32-bit word;
//   host.ini      the [display] mode line: window or fullscreen.
// In the kit folder dsplmode.dat and quality.dat are also copied into data/,
// where the stand-alone builder takes them from.
// --show prints the settings; options change them without a window.
// Depends on kit_common, the host layer (the display modes offered), core's
// host.ini reader and the quality tool's menu labels.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/config_files.h"
#include "frontend/kit_common.h"
#include "platform/host/host.h"
#include "tools/tools.h"

namespace kit {

namespace {

// Each code is a single bit, so the same number serves as the value stored in dsplmode.dat and as
// the mode's flag in the mask of modes offered.
struct DisplayModeName {
  int32_t code;
  int32_t width, height, depth;
};
// Codes double from row to row, from 1 up to 32. settings_write relies on this: halving a code
// steps to the row above, from 32 (1024 x 768 x 32) to 16 (1024 x 768 x 16) to 8 (800 x 600 x 32).
const DisplayModeName kModes[] = {
    {1, 640, 480, 16}, {2, 640, 480, 32}, {4, 800, 600, 16}, {8, 800, 600, 32}, {16, 1024, 768, 16}, {32, 1024, 768, 32},
};

// An exact match only: a code read from dsplmode.dat that is not in the table, such as 3, gives
// "unknown".
std::string mode_text(int32_t code) {
  for (const DisplayModeName& m : kModes)
    if (m.code == code)
      return std::to_string(m.width) + " x " + std::to_string(m.height) + " x " + std::to_string(m.depth);
  return "unknown";
}

// The single-bit display quality toggles and the two-bit fields by name.
struct QualityField {
  const char* option;
  int shift;
  int bits;
  // A name's index is the number stored in the field; nullptr fills the places without a name and
  // is skipped both when matching and when listing the allowed names.
  const char* values[4];
};
// The fields occupy bits 0 to 12 of the quality word without overlapping. A new one must keep
// that, because setting a field clears its whole bit range first.
const QualityField kFields[] = {
    {"--device", 0, 2, {"rgb", "hardware", "ramp", nullptr}},
    {"--display", 2, 1, {"test", "normal", nullptr, nullptr}},
    {"--filtering", 3, 1, {"no", "yes", nullptr, nullptr}},
    {"--fog", 4, 1, {"no", "yes", nullptr, nullptr}},
    {"--dithering", 5, 1, {"no", "yes", nullptr, nullptr}},
    {"--specularity", 6, 1, {"no", "yes", nullptr, nullptr}},
    {"--textures", 7, 1, {"no", "yes", nullptr, nullptr}},
    {"--background", 8, 1, {"no", "yes", nullptr, nullptr}},
    {"--sound", 9, 2, {"off", "normal", "high", "ultra-high"}},
    {"--mixing", 11, 2, {"low", "normal", "high", "ultra-high"}},
};

// Index counts 32-bit words, not bytes: index 1 needs a file of at least 8 bytes. A missing or
// short file returns false and leaves out alone, so the caller's default stands.
bool read_word(const std::string& path, int index, uint32_t& out) {
  std::string bytes;
  if (!read_file(path, bytes) || bytes.size() < size_t(4 * index + 4)) return false;
  out = 0;
  // Goes from the highest byte down, so the bytes 10 00 00 00 (hex) give 16 whatever the machine's
  // own byte order.
  for (int i = 3; i >= 0; --i) out = (out << 8) | uint8_t(bytes[size_t(4 * index + i)]);
  return true;
}

// The inverse of read_word: each word goes out lowest byte first, so 16 becomes 10 00 00 00 (hex).
std::string words(std::initializer_list<uint32_t> ws) {
  std::string out;
  for (uint32_t w : ws)
    for (int i = 0; i < 4; ++i) out += char((w >> (8 * i)) & 0xFF);
  return out;
}

struct Settings {
  // These defaults stay in force for each setting whose file is missing or too short.
  int32_t mode = 1;
  uint32_t mask = 1;
  uint32_t quality = 0;
  bool fullscreen = false;
};

bool is_dir(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The link target comes back without a terminating zero, so the string is built from the returned
// length. The result keeps its final slash because callers append file names directly.
std::string folder_of_program() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return current_folder();
  std::string p(buf, size_t(n));
  return p.substr(0, p.rfind('/') + 1);
}

Settings settings_read(const std::string& folder) {
  Settings s;
  // Bit 1 is forced on so that the mask is never empty and 640 x 480 x 16 is always there to fall
  // back on. The mask comes from the host; the one stored in dsplmode.dat is not read.
  s.mask = host_display_modes() | 1u;
  uint32_t v = 0;
  if (read_word(folder + "dsplmode.dat", 0, v)) s.mode = int32_t(v);
  if (read_word(folder + "quality.dat", 0, v)) s.quality = v;
  std::string text;
  // A host.ini that starts with kit's mark belongs to a run, not to the user, so its mode is
  // ignored and fullscreen stays false.
  if (read_file(folder + "host.ini", text) && text.rfind(kHostIniMark, 0) != 0) {
    HostIni ini;
    host_ini_parse(text, folder, ini);
    s.fullscreen = ini.host.mode == HostMode::fullscreen;
  }
  return s;
}

// host.ini with its [display] mode line set, everything else kept.
std::string host_ini_with_mode(const std::string& old, bool fullscreen) {
  // The function walks the old text once and places this line at the first of three chances: over
  // an existing mode line, at the end of a [display] section that has none, or in a new section at
  // the end of the text.
  const std::string line = std::string("mode = ") + (fullscreen ? "fullscreen" : "window");
  std::string out;
  bool in_display = false, done = false, seen_display = false;
  for (const std::string& raw : lines_of(old)) {
    std::string l = raw;
    size_t a = l.find_first_not_of(" \t");
    const std::string t = a == std::string::npos ? "" : l.substr(a);
    if (!t.empty() && t[0] == '[') {
      // A new header ends the previous section. If that was [display] and it had no mode line, the
      // line has to go in now, before the header is copied, or it would land in the wrong section.
      if (in_display && !done) out += line + "\r\n", done = true;
      std::string name = t;
      // Only this copy is lowered, so section names match in any case while the user's own
      // spelling is what gets written back.
      for (char& c : name) c = char(std::tolower(uint8_t(c)));
      in_display = name.rfind("[display]", 0) == 0;
      if (in_display) seen_display = true;
    } else if (in_display && !done) {
      // The key is the text before "=", without trailing blanks and in lower case: "Mode = window"
      // gives "mode". A line without "=" is compared whole.
      std::string key = t.substr(0, t.find('='));
      while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
      for (char& c : key) c = char(std::tolower(uint8_t(c)));
      if (key == "mode") {
        out += line + "\r\n";
        done = true;
        // Skips the copy below, so the old mode line is replaced rather than kept beside the new
        // one.
        continue;
      }
    }
    out += l + "\r\n";
  }
  // Here [display] was the last section, so no later header triggered the insertion.
  if (in_display && !done) out += line + "\r\n", done = true;
  if (!seen_display) out += "[display]\r\n" + line + "\r\n";
  return out;
}

// Stores the settings in the order dsplmode.dat, quality.dat, their data/ copies, host.ini; a
// failed write stops the ones after it.
bool settings_write(const std::string& folder, const Settings& s, bool kit_folder) {
  // The code the engine will really use: halved until offered.
  int32_t code = s.mode;
  while (code > 0 && !(uint32_t(code) & s.mask)) code /= 2;
  // With mask 19 (codes 1, 2 and 16), code 32 becomes 16, while code 8 passes 4 and ends at 2.
  // Zero or a negative code skips the loop and becomes 1.
  if (code <= 0) code = 1;
  const std::string mode = words({uint32_t(code), s.mask});
  const std::string quality = words({s.quality});
  bool ok = write_file(folder + "dsplmode.dat", mode) && write_file(folder + "quality.dat", quality);
  if (ok && kit_folder && is_dir(folder + "data"))
    ok = write_file(folder + "data/dsplmode.dat", mode) && write_file(folder + "data/quality.dat", quality);
  std::string old;
  const std::string host_ini = folder + "host.ini";
  // During a run the user's own host.ini is set aside and put back later, so a change made to
  // kit's file now would be lost.
  if (read_file(host_ini, old) && old.rfind(kHostIniMark, 0) == 0) {
    std::fprintf(stderr, "kit: %s is kit's own file of a run still going; the window choice was not saved\n",
                 host_ini.c_str());
    return false;
  }
  if (ok) ok = write_file(host_ini, host_ini_with_mode(old, s.fullscreen));
  if (!ok) std::fprintf(stderr, "kit: the settings could not be written in %s\n", folder.c_str());
  return ok;
}

void settings_show(const Settings& s) {
  std::printf("display mode: %s (code %d)\n", mode_text(s.mode).c_str(), int(s.mode));
  std::printf("display modes offered:");
  for (const DisplayModeName& m : kModes)
    if (uint32_t(m.code) & s.mask) std::printf(" %s (code %d)", mode_text(m.code).c_str(), int(m.code));
  std::printf("\nshown: %s\n", s.fullscreen ? "full screen" : "window");
  std::printf("quality word: %u (0x%04X)\n", unsigned(s.quality), unsigned(s.quality));
  const std::string labels = quality_menu_text(s.quality);
  size_t start = 0;
  // Prints one line per "|"-separated label; the last label has no bar after it and ends the loop.
  while (start <= labels.size()) {
    const size_t bar = labels.find('|', start);
    std::printf("  %s\n", labels.substr(start, bar == std::string::npos ? std::string::npos : bar - start).c_str());
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
}

bool parse_mode(const std::string& v, int32_t& code) {
  long n = 0;
  for (const DisplayModeName& m : kModes) {
    const std::string size = std::to_string(m.width) + "x" + std::to_string(m.height);
    // The depth may be left out and then means 16: "800x600" and "800x600x16" both give code 4,
    // "800x600x32" gives 8.
    if (m.depth == 16 && (v == size || v == size + "x16")) return code = m.code, true;
    if (m.depth == 32 && v == size + "x32") return code = m.code, true;
  }
  // A bare number must have exactly one bit set: 16 & 15 is 0 and passes, 24 & 23 is 16 and is
  // refused.
  if (whole_number(v, 1, 32, n) && (n & (n - 1)) == 0) return code = int32_t(n), true;
  return false;
}

}  // namespace

// Works in two passes: the first sorts the arguments and settles the folder, the second applies
// the options to the settings read from it. This way --folder counts wherever it stands on the
// command line.
int kit_config_in(const Args& args, std::string folder, bool kit_folder_default) {
  bool show = false, changed = false;
  bool kit_folder = kit_folder_default;
  // The options of the configuration, and the rest for the engine's window.
  Args rest, host_args;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool with_value = a == "--mode" || a == "--quality";
    for (const QualityField& f : kFields) with_value = with_value || a == f.option;
    if (a == "--folder") {
      if (i + 1 >= args.size()) return usage_error("option --folder needs a folder");
      folder = absolute(args[++i]);
      if (!folder.empty() && folder.back() != '/') folder += '/';
      // A named folder is treated as stand-alone: no copies into data/ and no engine window.
      kit_folder = false;
    } else if (with_value) {
      rest.push_back(a);
      // The value travels with its option, even if it looks like an option itself, so the second
      // pass pairs them the same way.
      if (i + 1 < args.size()) rest.push_back(args[++i]);
    } else if (a == "--show" || a == "--window" || a == "--fullscreen") {
      rest.push_back(a);
    } else {
      host_args.push_back(a);
    }
  }
  if (!is_dir(folder)) {
    std::fprintf(stderr, "kit: no folder %s\n", folder.c_str());
    return 1;
  }
  Settings s = settings_read(folder);
  for (size_t i = 0; i < rest.size(); ++i) {
    const std::string& a = rest[i];
    // Takes the next argument as the value and moves the outer loop's index past it.
    auto value = [&](std::string& v) {
      if (i + 1 >= rest.size()) return false;
      v = rest[++i];
      return true;
    };
    std::string v;
    if (a == "--show") {
      show = true;
      continue;
    }
    if (a == "--window" || a == "--fullscreen") {
      s.fullscreen = a == "--fullscreen";
      changed = true;
      continue;
    }
    if (a == "--mode") {
      if (!value(v) || !parse_mode(v, s.mode))
        return usage_error("--mode is 640x480, 800x600 or 1024x768 (x16 or x32), or a mode code");
      changed = true;
      continue;
    }
    if (a == "--quality") {
      char* end = nullptr;
      if (!value(v) || v.empty()) return usage_error("--quality needs a number");
      // Base 0 lets the prefix choose the notation: 1536 and 0x600 are the same word.
      const unsigned long w = std::strtoul(v.c_str(), &end, 0);
      if (*end != 0 || w > 0xFFFFFFFFul) return usage_error("--quality needs a number (decimal or 0x...)");
      s.quality = uint32_t(w);
      changed = true;
      continue;
    }
    bool known = false;
    for (const QualityField& f : kFields) {
      if (a != f.option) continue;
      known = true;
      if (!value(v)) return usage_error(std::string("option ") + a + " needs a value");
      int found = -1;
      for (int k = 0; k < 4; ++k)
        if (f.values[k] && v == f.values[k]) found = k;
      long n = 0;
      // A plain number within the field's width is accepted when no name matched, so "--sound 2"
      // equals "--sound high".
      if (found < 0 && whole_number(v, 0, (1 << f.bits) - 1, n)) found = int(n);
      if (found < 0) {
        std::string allowed;
        for (int k = 0; k < 4; ++k)
          if (f.values[k]) allowed += std::string(allowed.empty() ? "" : ", ") + f.values[k];
        return usage_error(std::string("option ") + a + " is one of " + allowed);
      }
      // For --sound high the mask is 3 << 9 = 0x600 and the new bits are 2 << 9 = 0x400; all other
      // bits of the word survive.
      const uint32_t mask = ((1u << f.bits) - 1) << f.shift;
      s.quality = (s.quality & ~mask) | (uint32_t(found) << f.shift);
      changed = true;
    }
    if (!known) return usage_error("unknown option " + a);
  }
  if (!changed && !show && kit_folder) {
    // The engine's own menu (run mode 20) in a window: it writes
    // dsplmode.dat, quality.dat and temp/display.txt in the kit folder.
    Args pos;
    HostOptions host;
    if (const int e = parse_host_options(host_args, pos, host); e >= 0) return e;
    if (!pos.empty()) return usage_error("config takes no PROJECT");
    const std::string shown = folder + "temp/display.txt";
    // Removes the result of an earlier run, so that finding the file afterwards proves this run
    // wrote it.
    std::remove(shown.c_str());
    const int status = engine_task("projects/myprj/default_.prj", 20, s.fullscreen ? 1 : 0, host);
    if (status != 0) return status;
    std::string choice;
    if (!read_file(shown, choice)) {
      std::fprintf(stderr, "kit: the display configuration ended without its choices; nothing was changed\n");
      return 1;
    }
    std::remove(shown.c_str());
    // The engine has rewritten the two .dat files, so the settings read earlier are stale. The
    // window choice comes from display.txt instead, and marking the settings changed sends it on
    // to host.ini.
    s = settings_read(folder);
    s.fullscreen = choice.rfind("fullscreen", 0) == 0;
    changed = show = true;
  } else if (!host_args.empty()) {
    return usage_error("unknown option " + host_args[0]);
  }
  if (!changed && !show) {
    std::fprintf(stderr, "kit: config changes settings with options (see kit help); the settings of %s are:\n",
                 folder.c_str());
    show = true;
  }
  if (changed && !settings_write(folder, s, kit_folder)) return 1;
  // Read again so that what is shown is what was stored, including a mode code that was lowered to
  // one on offer.
  if (changed) s = settings_read(folder);
  if (show) settings_show(s);
  return 0;
}

int kit_config(const Args& args) { return kit_config_in(args, kit_folder(), true); }

// The stand-alone folder's configuration program: the same, on its own folder.
int config_program(const Args& args) { return kit_config_in(args, folder_of_program(), false); }

}  // namespace kit
