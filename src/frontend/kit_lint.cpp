// The project linter of kit check: the project file read line by line as
// the engine reads it (lines end at CR LF only), its records checked field
// by field, its resource files opened with the engine's own readers.
// Depends on core text values and work areas, the 2D layer's picture
// reader, the scene's BMP and 3DS readers and the audio layer's WAVE reader.
#include "frontend/kit_lint.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/text_value.h"
#include "core/work_areas.h"
#include "frontend/kit_common.h"
#include "platform/audio/wave_file.h"
#include "scene/scene.h"
#include "ui/ui.h"

namespace kit {

namespace {

// run() cuts a longer line to this length before splitting it, so fields beyond the limit are
// missing from the record it checks, just as they are for the engine.
constexpr size_t kLineLimit = 1020;        // the engine keeps this much of a line
// A record with fewer fields than this still counts as one if it reaches kTypeField; record() only
// warns about the fields it lacks.
constexpr int kRecordFields = 40;          // what the engine writes for an element
constexpr int kTypeField = 36;             // an empty type ends the records
constexpr long kCollisionFileBytes = 65536;
constexpr int kElementLimit = 256;

// One line as the engine reads it, and the line of the file (counting LF,
// as an editor shows it) where it starts.
struct Line {
  // Without its closing CR LF, but a bare LF stays inside, so one Line can span several editor
  // lines.
  std::string text;
  int at;
};

std::vector<Line> engine_lines(const std::string& bytes) {
  std::vector<Line> out;
  int editor_line = 1;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    out.push_back({bytes.substr(start, end - start), editor_line});
    // The last line may have no CR LF, so end + 2 can lie past the buffer; the min keeps the count
    // inside it.
    editor_line += int(std::count(bytes.begin() + long(start), bytes.begin() + long(std::min(end + 2, bytes.size())), '\n'));
    start = end + 2;
  }
  return out;
}

// Returns at least one part, even for an empty string, which lets callers read part 0 without a
// test. Empty parts are kept, so "a||" gives "a", "" and "", and field positions do not shift.
std::vector<std::string> split(const std::string& s, char separator) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t bar = s.find(separator, start);
    out.push_back(s.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) return out;
    start = bar + 1;
  }
}

// A decimal as the engine writes numbers: an optional "-", digits, and
// optionally "." and digits.
bool is_number(const std::string& s) {
  // On an empty string s[0] is the terminating zero, so the scan finds no digit and the result is
  // false.
  size_t i = s[0] == '-' ? 1 : 0;
  const size_t digits_from = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  bool any = i > digits_from;
  if (i < s.size() && s[i] == '.') {
    const size_t after = ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    any = any || i > after;
  }
  // At least one digit must stand before or after the point, and nothing may follow: "5.", ".5"
  // and "-0.5" pass, while "-", ".", "+5" and "1e3" do not.
  return any && i == s.size();
}

// What the engine reads from a field, in thousandths.
long thousandths(const std::string& s) { return long(text_to_thousandths(make_text(s.substr(0, kTextCapacity)))); }

std::string thousandths_text(long v) {
  char buf[32];
  // The sign is printed apart from the whole part, because -500 / 1000 is 0 and would lose it;
  // -500 becomes "-0.500".
  std::snprintf(buf, sizeof buf, "%s%ld.%03ld", v < 0 ? "-" : "", std::labs(v) / 1000, std::labs(v) % 1000);
  return buf;
}

// Takes field numbers from 1, as the messages show them, so entry 0 is a filler. A new name must
// go in at its field's own position or all later names shift.
const char* field_name(int f) {
  static const char* const kNames[] = {
      "",           "name",          "aspect",        "sound",         "brain",         "position X",
      "position Y", "position Z",    "position variation X", "position variation Y", "position variation Z",
      "rotation X", "rotation Y",    "rotation Z",    "rotation variation X", "rotation variation Y",
      "rotation variation Z", "velocity X", "velocity Y", "velocity Z", "velocity variation X",
      "velocity variation Y", "velocity variation Z", "spin X", "spin Y", "spin Z", "spin variation X",
      "spin variation Y", "spin variation Z", "credits", "credits variation", "element ID", "radius", "flags",
      "flip", "brain parameters", "type", "area", "animation", "sound parameters", "brain signature", "",
      "scale X", "scale Y", "scale Z", "last parameter", "last page", "network flags", "machine number",
      "parameter group", "parameter-editor layout"};
  return f >= 0 && f < int(sizeof kNames / sizeof kNames[0]) ? kNames[f] : "";
}

// Fields the engine reads as numbers (the "/"-lists are checked apart).
bool numeric_field(int f) { return (f >= 5 && f <= 34) || f == 36 || f == 40 || (f >= 42 && f <= 48) || f == 50; }

bool sprite_or_counter(long type) { return type == 5 || type == 8; }

const char* type_kind(long type) {
  switch (type) {
    case 0: return "camera";
    case 1: return "3D shape";
    case 2: return "flat shape";
    case 3: return "shadow";
    case 5: return "sprite";
    case 6: return "frame";
    case 7: return "background";
    case 8: return "counter";
    case 9: return "track";
    case 10: return "light";
    case 11: return "visual";
    case 12: return "boundary";
    case 13: return "mesh sequence";
    default: return "element";
  }
}

// The kit file the engine loads in place of an element's missing or refused
// aspect, "" where it has none.
const char* aspect_stand_in(long type) {
  switch (type) {
    case 0: return "cameras/default_.03d";
    case 1: return "3dsfiles/default_.3ds";
    case 2: return "data/error.pcx";
    case 7: return "bckgrnds/default_.pcx";
    case 8: return "counters/default_.pcx";
    case 11: return "visuals/default_.v3d";
    default: return "";
  }
}

// Changes the ASCII letters only, so the result does not depend on the locale.
std::string lower(std::string s) {
  for (char& c : s) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

// Lowers the case of s but not of tail, so the tail must be given in lower case: ".pcx" matches
// "A.PCX", while ".PCX" would match nothing.
bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && lower(s.substr(s.size() - tail.size())) == tail;
}

// A record's path as the engine opens it: "\" is "/", "./" is the kit folder,
// and a relative path is relative to the kit folder, the engine's own.
std::string resolve(const std::string& field, const std::string& kit) {
  std::string p = field;
  // This comes first so that ".\" is also recognised as "./" below. With the kit folder "/k/",
  // ".\sounds\a.wav" becomes "/k/sounds/a.wav". The kit folder must end in "/", since the rest is
  // simply appended.
  std::replace(p.begin(), p.end(), '\\', '/');
  if (p.rfind("./", 0) == 0) return kit + p.substr(2);
  if (!p.empty() && p[0] == '/') return p;
  return kit + p;
}

// Why the engine's reader for this kind of file refuses it, "" when it
// takes it. Flat shapes also need power-of-two sides.
std::string refusal(const std::string& path, long type) {
  // The reader is chosen by the file's extension, not by the element type; the type matters only
  // for the flat shape rule. The returned text is the end of a sentence that resource() begins
  // with the element and the file.
  std::string bytes;
  if (!read_file(path, bytes)) return "cannot be read";
  const std::vector<uint8_t> data(bytes.begin(), bytes.end());
  if (ends_with(path, ".pcx")) {
    int32_t w = 0, h = 0;
    // The sizes must be known to be good before the pixel buffer is sized from them.
    if (!pcx_dimensions(make_text(path), w, h)) return "is not a PCX picture";
    if (bytes.size() > kPcxFileLimit) return "is larger than the 1 MiB the picture reader takes";
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) + 768);
    // The decoder has to report exactly one byte per pixel; any other count is taken as a failed
    // decode.
    if (pcx_decode(data.data(), uint32_t(data.size()), pixels.data(), kPcxPalette, uint32_t(pixels.size())) !=
        w * h)
      return "is a PCX picture that cannot be decoded";
    // A power of two has a single bit set, so clearing its lowest bit leaves 0: 64 & 63 is 0, but
    // 96 & 95 is 64, so a side of 96 is refused.
    auto power_of_two = [](int32_t v) { return v > 0 && (v & (v - 1)) == 0; };
    if (type == 2 && (!power_of_two(w) || !power_of_two(h) || w > 4096 || h > 4096))
      return "is " + std::to_string(w) + " x " + std::to_string(h) +
             " pixels: a flat shape's sides must be powers of two up to 4096";
    return "";
  }
  if (ends_with(path, ".bmp")) {
    // The buffer's size is passed to the decoder as its limit, so a picture needing more than 4096
    // x 4096 bytes does not fit here.
    std::vector<uint8_t> pixels(4096u * 4096u);
    int32_t w = 0, h = 0;
    const int32_t n =
        bmp_picture_decode(data.data(), uint32_t(data.size()), pixels.data(), uint32_t(pixels.size()), w, h);
    return n <= 1 ? "is not a BMP picture the engine can read" : "";
  }
  if (ends_with(path, ".3ds") || ends_with(path, ".a3d")) {
    std::vector<IntegerTriangle> triangles(65536);
    // Only the walk's verdict is used; the triangles are thrown away, but the reader needs room to
    // put them.
    const Model3dsWalk walk = model_3ds_walk(data.data(), uint32_t(data.size()), ModelForm::integers,
                                             triangles.data(), uint32_t(triangles.size()));
    return walk.usable ? "" : "is not a 3DS model with triangles the engine can use";
  }
  if (ends_with(path, ".wav")) {
    WaveSound sound;
    return wave_read(data.data(), data.size(), sound) ? "" : "is not a WAVE sound the engine can play";
  }
  if (ends_with(path, ".03d")) return bytes.size() < 176 ? "is shorter than the 176 bytes of a camera file" : "";
  // Files with other extensions, such as the .v3d of a visual, are only required to be readable.
  return "";
}

// Checks one project in a single run() and gathers everything in out_. run() cuts the bytes into
// lines, takes records until one has no type, and passes each to record(), which hands its files
// to resource(). What follows the records is then read as the settings line, and brains and
// collision file come last. Findings pile up in out_ and are never cleared, so a second project
// needs a new Linter.
class Linter {
 public:
  Linter(const std::string& shown, const std::string& kit) : shown_(shown), kit_(kit) {}

  void add(int line, bool error, const std::string& message, const std::string& file = "") {
    out_.findings.push_back({file.empty() ? shown_ : file, line, error, message});
  }

  void resource(int line, const std::string& who, const char* what, const std::string& field, long type,
                const char* stand_in) {
    // An empty field or "-" names no file, so it is neither listed nor reported.
    if (field.empty() || field == "-") return;
    const std::string path = resolve(field, kit_);
    // Listed before the existence test, so ProjectLint::files also holds the files that are
    // missing.
    out_.files.push_back(path);
    struct stat st;
    const std::string instead = *stand_in ? std::string(": the engine uses ") + stand_in + " instead" : "";
    if (::stat(path.c_str(), &st) != 0) {
      // A missing file is only a warning, while a file that exists but is refused is an error.
      add(line, false, who + " " + what + " " + field + " does not exist" + instead);
      return;
    }
    const std::string why = refusal(path, type);
    if (!why.empty()) add(line, true, who + " " + what + " " + field + " " + why + instead);
  }

  // Expects at least kTypeField fields, which run() ensures before it keeps a record; the fixed
  // indexes below rest on that. Field numbers in messages start at 1, so field n is f[n - 1].
  // index is the record's place in brain_files_.
  void record(const Line& l, const std::vector<std::string>& f, int index) {
    const std::string who = "'" + f[0] + "'";
    // The division drops the fraction, so "5.9" counts as type 5. A type that is not a number is
    // handled as 0, a camera, in the checks below.
    const long type = is_number(f[kTypeField - 1]) ? thousandths(f[kTypeField - 1]) / 1000 : 0;
    if (int(f.size()) < kRecordFields)
      add(l.at, false,
          who + " has " + std::to_string(f.size()) + " fields, not " + std::to_string(kRecordFields) + ": fields " +
              std::to_string(f.size() + 1) + " to " + std::to_string(kRecordFields) + " read as 0");
    for (int n = 1; n <= int(f.size()); ++n) {
      const std::string& v = f[size_t(n) - 1];
      // An empty field passes without a finding.
      if (!numeric_field(n) || v.empty() || is_number(v)) continue;
      add(l.at, false,
          who + " field " + std::to_string(n) + " (" + field_name(n) + ") is \"" + v +
              "\", not a number: the engine reads " + thousandths_text(thousandths(v)));
    }
    // These three fields are "/"-lists, which is_number() would refuse as a whole, so their parts
    // are tested one by one.
    for (int n : {35, 38, 39}) {
      if (int(f.size()) < n) continue;
      const std::vector<std::string> sub = split(f[size_t(n) - 1], '/');
      // In field 35 part 0 is the parameter count and groups of three follow, each opening with
      // its kind. The parts at k = 2, 5, 8 are second in their group and sub[k - 1] is the kind,
      // so in "1/7/NAME/0" the part NAME is skipped.
      for (size_t k = 0; k < sub.size(); ++k) {
        // A parameter of kind 7 holds a brain constant's name.
        if (n == 35 && k >= 2 && (k - 1) % 3 == 1 && thousandths(sub[k - 1]) / 1000 == 7) continue;
        if (!sub[k].empty() && !is_number(sub[k])) {
          add(l.at, false,
              who + " field " + std::to_string(n) + " (" + field_name(n) + ") part " + std::to_string(k + 1) +
                  " is \"" + sub[k] + "\", not a number: the engine reads " + thousandths_text(thousandths(sub[k])));
          // One finding per list is enough; later parts of the same list are not looked at.
          break;
        }
      }
      if (n == 35 && !sub.empty() && is_number(sub[0])) {
        const long count = thousandths(sub[0]) / 1000;
        // Each parameter takes three parts after the count. "2/1/5/0" has 4 parts where 7 are
        // needed, so it is reported as listing 2 parameters but holding 1.
        if (count >= 0 && long(sub.size()) < 1 + 3 * count)
          add(l.at, false,
              who + " field 35 (brain parameters) lists " + std::to_string(count) + " parameters but holds " +
                  std::to_string((sub.size() - 1) / 3) + ": the missing ones read as 0");
      }
    }
    if (type < 0 || type > 13)
      add(l.at, false, who + " type " + f[kTypeField - 1] + " is not an element type (0 to 13): it gets no picture or model");
    else if (type == 4)
      add(l.at, false, who + " type 4 is no element type: it gets no picture or model");
    if (sprite_or_counter(type))
      for (int n = 42; n <= 44 && n <= int(f.size()); ++n) {
        const std::string& v = f[size_t(n) - 1];
        // Only a valid number with a point is reported here, as text that is no number already has
        // its finding from the loop above. "1.5" reads as 1, far from the natural 1000.
        if (v.find('.') == std::string::npos || !is_number(v)) continue;
        add(l.at, false,
            who + " field " + std::to_string(n) + " (" + field_name(n) + ") is \"" + v + "\": a " + type_kind(type) +
                "'s fields are whole numbers, so this reads as " + std::to_string(thousandths(v) / 1000) +
                "; its natural scale is 1000");
      }
    // Type 4 and lights have no aspect file to check, and neither have types out of range.
    if (type >= 0 && type <= 13 && type != 4 && type != 10)
      resource(l.at, who, (std::string(type_kind(type)) + " file").c_str(), f[1], type, aspect_stand_in(type));
    if (f.size() > 2 && !ends_with(f[2], "null_.wav")) resource(l.at, who, "sound", f[2], -1, "");
    // Brain files are only tested for existence, since no reader here understands them. The name
    // is stored even when the file is missing, so brains_place() still points at the element's own
    // file.
    if (f.size() > 3 && f[3] != "-" && !f[3].empty()) {
      const std::string path = resolve(f[3], kit_);
      out_.files.push_back(path);
      if (!is_file(path)) add(l.at, false, who + " brain " + f[3] + " does not exist: the element's brain is empty");
      brain_files_[size_t(index)] = f[3];
    }
  }

  ProjectLint run(const std::string& path, bool fix) {
    std::string bytes;
    if (!read_file(path, bytes)) {
      add(0, true, "cannot be read");
      return out_;
    }
    // Must come before the split into lines, because with fix it replaces bytes with the corrected
    // text, which all later steps then use.
    lf_check(path, bytes, fix);
    const std::vector<Line> lines = engine_lines(bytes);
    // Covers every line of the file, the brain texts included, not just the records.
    for (const Line& l : lines)
      if (l.text.size() > kLineLimit)
        add(l.at, false,
            "the line is " + std::to_string(l.text.size()) + " bytes long: the engine keeps its first " +
                std::to_string(kLineLimit));
    // Only the comment lines at the very top are skipped; a ";" line among the records would be
    // taken as a record.
    size_t i = 0;
    while (i < lines.size() && !lines[i].text.empty() && lines[i].text[0] == ';') ++i;
    ++i;  // the element count, not read
    std::vector<std::vector<std::string>> records;
    std::vector<size_t> record_lines;
    // lines.size() means that the records ran to the end of the file with nothing after them.
    size_t settings = lines.size();
    for (; i < lines.size(); ++i) {
      std::string t = lines[i].text.substr(0, kLineLimit);
      std::vector<std::string> f = split(t, '|');
      // A short line or an empty type ends the records, and that line becomes the settings line,
      // whatever it holds.
      if (int(f.size()) < kTypeField || f[kTypeField - 1].empty()) {
        settings = i;
        break;
      }
      records.push_back(std::move(f));
      record_lines.push_back(i);
    }
    out_.elements = int(std::min<size_t>(records.size(), kElementLimit));
    // Has to be sized before the loop below, as record() writes into it by index.
    brain_files_.assign(records.size(), "");
    // Records beyond the element limit are checked too, though the engine does not load them.
    for (size_t r = 0; r < records.size(); ++r) record(lines[record_lines[r]], records[r], int(r));
    if (records.size() > size_t(kElementLimit))
      add(lines[record_lines[kElementLimit]].at, false,
          "the project has " + std::to_string(records.size()) + " elements: the engine loads the first 256");
    if (settings < lines.size()) {
      // Records after the line that ended them are never loaded.
      size_t lost = 0;
      // Counts lines that still look like full records, up to the first brain marker. One or more
      // of them means that the records were cut short by a damaged line rather than ended by a
      // settings line.
      for (size_t k = settings + 1; k < lines.size() && (lines[k].text.empty() || lines[k].text[0] != '@'); ++k) {
        const std::vector<std::string> f = split(lines[k].text, '|');
        lost += int(f.size()) >= kTypeField && !f[kTypeField - 1].empty();
      }
      // The line is split uncut here, so the count in the message is that of the line in the file.
      const size_t fields = split(lines[settings].text, '|').size();
      if (lost > 0)
        add(lines[settings].at, true,
            "the line has " + std::to_string(fields) + " fields and no type (field 36): the engine ends the "
            "elements here and takes it as the settings line, so the " + std::to_string(lost) +
            (lost == 1 ? " record after it is" : " records after it are") + " not loaded");
      else
        settings_check(lines, settings);
    }
    if (records.empty()) add(settings < lines.size() ? lines[settings].at : 0, true, "the project loads no element");
    brains_place(bytes, lines, records);
    collision_check(path);
    return out_;
  }

 private:
  // Finds LFs without a CR before them. Without fix they give one error at the first such line;
  // with fix the file is rewritten and bytes, shared with run(), is updated. For "a\nb\r\nc\n" the
  // count is 2 and the first line is 1.
  void lf_check(const std::string& path, std::string& bytes, bool fix) {
    size_t bare = 0, first_bare_line = 0;
    int line = 1;
    for (size_t k = 0; k < bytes.size(); ++k) {
      if (bytes[k] != '\n') continue;
      if (k == 0 || bytes[k - 1] != '\r') {
        if (!bare) first_bare_line = size_t(line);
        ++bare;
      }
      ++line;
    }
    if (!bare) return;
    if (fix) {
      std::string fixed;
      for (size_t k = 0; k < bytes.size(); ++k) {
        // Only bare LFs get a CR, so existing CR LF pairs stay as they are and a second run finds
        // nothing to change.
        if (bytes[k] == '\n' && (k == 0 || bytes[k - 1] != '\r')) fixed += '\r';
        fixed += bytes[k];
      }
      if (!write_file(path, fixed)) {
        add(0, true, "cannot be rewritten with CR LF line ends");
        return;
      }
      // Updated only after the write succeeded; when it fails, the checks go on with the text that
      // is still on disk.
      bytes = fixed;
      std::printf("kit: %s rewritten with CR LF line ends (%zu lines)\n", shown_.c_str(), bare);
      return;
    }
    // With no CR LF at all the engine sees the file as a single line, which deserves a message of
    // its own.
    const bool all = bytes.find("\r\n") == std::string::npos;
    add(int(first_bare_line), true,
        all ? "the lines end in LF only: the engine reads the whole file as one comment line and loads no element "
              "(kit check --fix rewrites it with CR LF)"
            : std::to_string(bare) +
                  " lines end in LF only: the engine joins each with the next one (kit check --fix rewrites them "
                  "with CR LF)");
  }

  void settings_check(const std::vector<Line>& lines, size_t at) {
    const Line& l = lines[at];
    // A leading "@" is a brain marker, so the settings line was left out and the engine takes the
    // marker in its place.
    if (!l.text.empty() && l.text[0] == '@') {
      add(l.at, false,
          "no settings line after the records: the engine reads \"" + l.text +
              "\" as the 3D background picture (the settings line is \"picture|repetitions|\", e.g. \"||\")");
      return;
    }
    const std::vector<std::string> f = split(l.text, '|');
    if (f.size() > 1 && !f[1].empty() && !is_number(f[1]))
      add(l.at, false, "the background repetition count \"" + f[1] + "\" is not a number: the engine reads 1");
    if (!f[0].empty()) resource(l.at, "the 3D background", "picture", f[0], -1, "");
  }

  // Each brain runs from the line after its "@k" marker to the next "@".
  void brains_place(const std::string& bytes, const std::vector<Line>& lines,
                    const std::vector<std::vector<std::string>>& records) {
    // Searched in the raw bytes, since line numbers are counted from byte positions. The CR LF in
    // the pattern means that a marker ended by a bare LF is not found.
    const size_t start = bytes.find("@0\r\n");
    size_t at = start;
    for (size_t r = 0; r < records.size() && r < size_t(kElementLimit); ++r) {
      // A first_line of 0 says that the place is not known; it stays so when no marker is left for
      // the element.
      BrainPlace b{records[r][0], shown_, 0};
      if (!brain_files_[r].empty()) {
        b.file = brain_files_[r];
        b.first_line = 1;
      } else if (at != std::string::npos && at < bytes.size()) {
        // The marker's line in the file, counting LF as an editor does.
        b.first_line = int(std::count(bytes.begin(), bytes.begin() + long(at), '\n')) + 2;
        at = bytes.find('@', at + 1);
      }
      out_.brains.push_back(b);
    }
    if (start == std::string::npos && !records.empty())
      add(lines.back().at, false, "the file has no brain marker \"@0\": every element's brain is empty");
  }

  void collision_check(const std::string& path) {
    if (path.size() < 3) return;
    // Swaps the last three characters, whatever they are: "a.prj" gives "a.col". The name shown to
    // the user is made the same way from shown_.
    const std::string col = path.substr(0, path.size() - 3) + "col";
    const std::string shown_col = shown_.size() >= 3 ? shown_.substr(0, shown_.size() - 3) + "col" : col;
    struct stat st;
    if (::stat(col.c_str(), &st) != 0) {
      add(0, false, "there is no collision file: every element pair has collision channel 0 and the scene "
                    "settings are the engine's defaults", shown_col);
      return;
    }
    if (long(st.st_size) != kCollisionFileBytes)
      add(0, true,
          "the collision file is " + std::to_string(long(st.st_size)) + " bytes, not 65,536: the engine cannot "
          "read its collision channels and scene settings", shown_col);
  }

  // shown_ appears in findings, and kit_ is the folder that relative record paths start from.
  std::string shown_, kit_;
  ProjectLint out_;
  // Field 4 of each record, or "" when its brain is in the project file.
  std::vector<std::string> brain_files_;
};

}  // namespace

ProjectLint lint_project(const std::string& shown, const std::string& path, const std::string& kit, bool fix) {
  // Set up once, at the first call, and the result is kept for all later calls.
  static const bool ready = work_areas_init();  // the readers work in the engine's areas
  Linter linter(shown, kit);
  if (!ready) {
    linter.add(0, true, "the engine's work areas cannot be set up to check the files");
    // Passing false for fix leaves the project file unchanged in this case.
    return linter.run(path, false);
  }
  return linter.run(path, fix);
}

Finding brain_error_finding(const ProjectLint& lint, const std::string& shown, const std::string& box) {
  // The box must open with a quote and contain this mark, which is 15 characters long. In "'cat'
  // brain ERROR!|..." the mark is at 4, so the name is the 3 characters from 1 and the rest starts
  // at 19.
  const size_t mark = box.find("' brain ERROR!|", 1);
  const std::string name = box.substr(1, mark - 1);
  std::string rest = box.substr(mark + 15);
  Finding f{shown, 0, true, ""};
  const BrainPlace* place = nullptr;
  for (const BrainPlace& b : lint.brains)
    if (b.name == name) {
      place = &b;
      break;
    }
  // The compiler puts "TEXT (N)|" in front of the message for a line it
  // could not read; the line's own text may hold "|".
  std::string line_number, line_text;
  for (size_t open = rest.find(" ("); open != std::string::npos; open = rest.find(" (", open + 1)) {
    const size_t close = rest.find_first_not_of("0123456789", open + 2);
    if (close == open + 2 || close == std::string::npos || rest.compare(close, 2, ")|") != 0) continue;
    line_number = rest.substr(open + 2, close - open - 2);
    line_text = rest.substr(0, open);
    rest.erase(0, close + 2);
    break;
  }
  // Only now, because the search above needs the bars as separators.
  std::replace(rest.begin(), rest.end(), '|', ' ');
  if (place) {
    f.file = place->file;
    f.line = place->first_line > 0 ? place->first_line - 1 + (line_number.empty() ? 0 : std::atoi(line_number.c_str()))
                                   : 0;
    // Without a line number the finding goes to the marker line above the brain; for a brain file
    // of its own this gives 0, the whole file.
    if (line_number.empty() && place->first_line > 0) f.line = place->first_line - 1;
  }
  f.message = "'" + name + "' brain" + (line_number.empty() ? "" : " line " + line_number) + ": " + rest +
              (line_text.empty() ? "" : " (" + line_text + ")");
  return f;
}

std::string finding_text(const Finding& f) {
  std::string out = f.file + ":";
  if (f.line > 0) out += std::to_string(f.line) + ":";
  out += " ";
  if (!f.error) out += "warning: ";
  return out + f.message;
}

}  // namespace kit
