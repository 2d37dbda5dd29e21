// Reading the input script of headless runs: one command per line, each
// after the tic it belongs to. Depends on input_script.h and the key names.
#include "platform/host/input_script.h"

#include <algorithm>
#include <charconv>

namespace {

// Turns the script text into lists of actions, answers, pump counts and late tics.
// input_script_parse goes line by line, splits each into words that are views into the text, and
// has the small parsers convert them. A bad line is skipped and the first error kept, so the
// remaining lines are still read, but the result is false. At the end the lists that carry tics
// are sorted, which the headless backend needs to step through them and to search them.
std::vector<std::string_view> split_words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
    words.push_back(line.substr(i, j - i));
    i = j;
  }
  return words;
}

// Reads an optional sign, then decimal or 0x digits, so "-0x10" is -16. Values beyond 32 bits are
// refused, and v is left alone on failure.
bool parse_int(std::string_view w, int64_t& v) {
  bool neg = false;
  if (!w.empty() && (w[0] == '-' || w[0] == '+')) {
    neg = w[0] == '-';
    w.remove_prefix(1);
  }
  int base = 10;
  if (w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) {
    base = 16;
    w.remove_prefix(2);
  }
  if (w.empty()) return false;
  uint64_t u = 0;
  auto r = std::from_chars(w.data(), w.data() + w.size(), u, base);
  // Comparing the end pointer refuses trailing characters, as in "12a".
  if (r.ec != std::errc() || r.ptr != w.data() + w.size() || u > 0xFFFFFFFFull) return false;
  v = neg ? -int64_t(u) : int64_t(u);
  return true;
}

// Accepts the unsigned 32-bit range too, so a bit mask can be written in full: 0xFFFFFFFF is
// stored as -1 and gets its bits back when cast to uint32_t.
bool parse_i32(std::string_view w, int32_t& v) {
  int64_t x;
  if (!parse_int(w, x) || x < INT32_MIN || x > int64_t(UINT32_MAX)) return false;
  v = int32_t(uint32_t(x));
  return true;
}

// A character: a number or one character in quotes ('a').
bool parse_character(std::string_view w, uint8_t& c) {
  // A quoted blank does not arrive here as one word, because split_words cuts at it; a blank has
  // to be given as its number, 32.
  if (w.size() == 3 && w[0] == '\'' && w[2] == '\'') {
    c = uint8_t(w[1]);
    return true;
  }
  int64_t v;
  if (!parse_int(w, v) || v < 0 || v > 255) return false;
  c = uint8_t(v);
  return true;
}

}  // namespace

// Names win over numbers: a digit that is also a key's name means that key, not the scancode. Code
// 0 is refused, which is why the "key" command treats it separately.
bool parse_key_code(std::string_view word, uint16_t& key) {
  if (const KeyName* k = key_by_name(word)) {
    key = k->key;
    return true;
  }
  int64_t v;
  if (!parse_int(word, v) || v <= 0 || v >= kKeyCodes) return false;
  key = uint16_t(v);
  return true;
}

bool input_script_parse(std::string_view text, InputScript& script) {
  script = InputScript{};
  int line_number = 0;
  size_t pos = 0;
  auto fail = [&](const char* why) {
    // Keeps the first error; later ones would overwrite the line to look at first. Blank and
    // comment lines count in the number.
    if (script.error.empty()) script.error = "line " + std::to_string(line_number) + ": " + why;
  };
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++line_number;
    // Drops the carriage return of files with Windows line ends; it would otherwise stick to the
    // last word or be typed.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Comments are whole lines starting with "#", so a typed text may hold any character.
    std::vector<std::string_view> w = split_words(line);
    if (w.empty() || w[0][0] == '#') continue;
    // Handled before the tic is read, as answers belong to no tic.
    if (w[0] == "answer") {
      int64_t a;
      if (w.size() != 2 || !parse_int(w[1], a) || a < 1 || a > 99) {
        fail("answer needs a button number from 1");
        continue;
      }
      script.answers.push_back(int(a));
      continue;
    }
    int32_t tic;
    // Numbers above INT32_MAX come out of parse_i32 negative, so this test refuses them as well.
    if (!parse_i32(w[0], tic) || tic < 0) {
      fail("a line starts with a tic number, \"answer\" or \"#\"");
      continue;
    }
    if (w.size() < 2) {
      fail("a command is missing after the tic");
      continue;
    }
    const std::string_view cmd = w[1];
    if (cmd == "pumps") {
      int64_t n;
      if (w.size() != 3 || !parse_int(w[2], n) || n < 0) fail("pumps needs a count");
      else script.pumps.push_back({tic, uint32_t(n)});
      continue;
    }
    if (cmd == "late") {
      if (w.size() != 2) fail("late takes nothing after it");
      else script.late.push_back(tic);
      continue;
    }
    ScriptAction a;
    a.tic = tic;
    // Converts the words from first on into out. max_count keeps the writes inside the array.
    // Callers pass 2 for first, and at least two words exist by now, so the subtraction cannot
    // wrap.
    auto numbers = [&](size_t first, size_t min_count, size_t max_count, int32_t* out) {
      const size_t n = w.size() - first;
      if (n < min_count || n > max_count) return false;
      for (size_t i = 0; i < n; ++i)
        if (!parse_i32(w[first + i], out[i])) return false;
      return true;
    };
    if (cmd == "type") {
      // The text is the rest of the line after "type ", blanks included.
      const size_t at = size_t(w[1].data() - line.data()) + 4;
      std::string_view t = at < line.size() ? line.substr(at + 1) : std::string_view();
      if (t.empty()) {
        fail("type needs a text");
        continue;
      }
      // Each character becomes an action of its own with the same tic; the stable sort below keeps
      // them in order. One without a key on the US layout gets key 0.
      for (unsigned char c : t) {
        ScriptAction k;
        k.tic = tic;
        k.kind = ScriptKind::typed;
        k.key = key_for_character(c);
        k.character = c;
        script.actions.push_back(k);
      }
      continue;
    }
    bool ok = true;
    if (cmd == "key") {
      a.kind = ScriptKind::typed;
      // Scancode 0x00 with a character: a character the system gave
      // without a key ("0" alone names the zero key).
      int64_t code = -1;
      // "5 key 0x00 233" types character 233 with key 0. The plain word "0" is excluded so that it
      // reaches the name lookup.
      if (w.size() == 4 && w[2] != "0" && parse_int(w[2], code) && code == 0) {
        a.key = 0;
        ok = parse_character(w[3], a.character);
      } else if (w.size() < 3 || w.size() > 4 || !parse_key_code(w[2], a.key)) {
        ok = false;
      } else if (w.size() == 4) {
        ok = parse_character(w[3], a.character);
      } else if (const KeyName* k = key_by_name(w[2])) {
        a.character = k->character;  // a named key types what it types unshifted
      }
    } else if (cmd == "hold") {
      a.kind = ScriptKind::hold;
      // No keys at all is valid and leaves the list empty, which releases everything.
      for (size_t i = 2; i < w.size() && ok; ++i) {
        uint16_t k = 0;
        ok = parse_key_code(w[i], k);
        if (ok) a.keys.push_back(k);
      }
    } else if (cmd == "mouse") {
      a.kind = ScriptKind::mouse;
      ok = numbers(2, 2, 3, a.values);
    } else if (cmd == "joy") {
      a.kind = ScriptKind::joy;
      // The joystick's number and three to six values. The check on the number is what lets the
      // backend use it as an array index.
      ok = numbers(2, 4, 7, a.values) && (a.values[0] == 1 || a.values[0] == 2);
    } else if (cmd == "hat") {
      a.kind = ScriptKind::hat;
      // Preset to centred, since a hat line may give fewer than four directions.
      for (int i = 1; i < 5; ++i) a.values[i] = -1;
      ok = numbers(2, 2, 5, a.values) && (a.values[0] == 1 || a.values[0] == 2);
    } else if (cmd == "buttons") {
      a.kind = ScriptKind::buttons;
      ok = numbers(2, 2, 2, a.values) && (a.values[0] == 1 || a.values[0] == 2);
    } else if (cmd == "minimise" || cmd == "minimize") {
      a.kind = ScriptKind::minimise;
      ok = w.size() == 2;
    } else if (cmd == "restore") {
      a.kind = ScriptKind::restore;
      ok = w.size() == 2;
    } else {
      fail("unknown command");
      continue;
    }
    if (!ok) {
      fail("bad arguments");
      continue;
    }
    script.actions.push_back(a);
  }
  // Lines may stand in any tic order. The sort must be stable: for two hold lines of one tic, the
  // later one in the file has to win.
  std::stable_sort(script.actions.begin(), script.actions.end(),
                   [](const ScriptAction& x, const ScriptAction& y) { return x.tic < y.tic; });
  std::stable_sort(script.pumps.begin(), script.pumps.end(),
                   [](const ScriptPumps& x, const ScriptPumps& y) { return x.tic < y.tic; });
  std::sort(script.late.begin(), script.late.end());
  return script.error.empty();
}
