// Test helpers for brains.
#include "brain_harness.h"

#include <gtest/gtest.h>

#include <cstring>

#include "brain/brain.h"
#include "core/files.h"
#include "core/math_tables.h"
#include "core/text_value.h"
#include "core/user_messages.h"
#include "project/project.h"
#include "support/test_support.h"

namespace brain_test {
namespace {

// Set only while Project::compile runs and pointing at that project's messages; while it is null,
// record_message drops the text.
std::vector<std::string>* g_messages = nullptr;

int record_message(const TextValue& text, const TextValue&) {
  if (g_messages) g_messages->push_back(text_string(text));
  return 1;
}

// Reduces a source line to the form declarations matches on: "  Var Speed = 5 ; top" becomes "var
// speed = 5". Names therefore come out in lower case, and lookups by name must use lower case too.
std::string lower_trim_cut(std::string s) {
  const size_t semi = s.find(';');
  if (semi != std::string::npos) s.resize(semi);
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
    if (c == '\t') c = ' ';
  }
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

struct Declaration {
  std::string kind;  // "var" or the parameter kind word
  std::string name;
  std::string value;  // text after "=", trimmed; empty without one
};

// The position of an entry in the result is the variable's index k, so a line wrongly skipped or
// added here would shift each later variable to another word.
std::vector<Declaration> declarations(const std::string& path) {
  std::vector<Declaration> out;
  const std::string bytes = test_support::read_file(path);
  size_t start = 0;
  // The bound includes the size itself, so an empty file or one ending in CR LF gets a last pass
  // over an empty line, and the break below ends the loop.
  while (start <= bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    const std::string line = lower_trim_cut(bytes.substr(start, end - start));
    std::string kind;
    size_t key = 0;
    if (line.rfind("var ", 0) == 0) kind = "var", key = 4;
    else if (line.size() >= 8 && line.rfind("user", 0) == 0) {
      // The blank belongs to the match: "userdeg turn = 90" gives kind "deg" and leaves "turn =
      // 90" from column 8.
      const std::string k = line.substr(4, 4);
      if (k == "ele " || k == "int " || k == "met " || k == "deg " || k == "vel " || k == "spi ")
        kind = k.substr(0, 3), key = 8;
    }
    if (!kind.empty()) {
      Declaration d;
      d.kind = kind;
      std::string rest = line.substr(key);
      const size_t eq = rest.find('=');
      std::string name = rest.substr(0, eq);
      const size_t a = name.find_first_not_of(' '), b = name.find_last_not_of(' ');
      d.name = a == std::string::npos ? "" : name.substr(a, b - a + 1);
      if (eq != std::string::npos) {
        std::string v = rest.substr(eq + 1);
        // A second "=" ends the value, so "a = 5 = 7" yields "5".
        v = v.substr(0, v.find('='));
        const size_t va = v.find_first_not_of(' '), vb = v.find_last_not_of(' ');
        d.value = va == std::string::npos ? "" : v.substr(va, vb - va + 1);
      }
      out.push_back(d);
    }
    if (end == bytes.size()) break;
    start = end + 2;
  }
  return out;
}

// A start value as scene initialisation converts it by kind.
int32_t start_value(const Declaration& d) {
  TextValue t = make_text(d.value);
  if (d.kind == "var") return brain_constant_value(t, nullptr);
  if (d.kind == "ele") return int32_t(element_ref(text_to_int(t)));
  if (d.kind == "int") return text_to_thousandths(t) / 1000;
  // Kept in 64 bits because the products outgrow 32 before the division: a vel of 200 is 200000 *
  // 17067 = 3413400000, then 3413400.
  const int64_t th = text_to_thousandths(t);
  if (d.kind == "met") return int32_t(th * 512);
  if (d.kind == "deg") return int32_t(th * 512 / 1000);
  if (d.kind == "vel") return int32_t(th * 17067 / 1000);
  return int32_t(th * 1024 / 10000);  // spi
}

}  // namespace

void prepare_engine() {
  static bool done = false;
  // Later calls leave the folders alone, so a test that wants its own base folder calls this first
  // and sets the folder afterwards; compile's call then keeps it.
  if (done) return;
  done = true;
  text_assign(file_state.data_folder, test_support::kit_folder() + "data/");
  text_assign(file_state.base_folder, test_support::fixtures_folder() + "brain/");
  math_tables_load();
}

// Expects bare "\n" line ends. The conversion matters because declarations splits lines at CR LF
// only.
std::string write_brain(const std::string& text, const std::string& name) {
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += "\r\n";
    else crlf += c;
  }
  const std::string path = test_support::temp_folder() + name;
  test_support::write_file(path, crlf);
  return path;
}

std::vector<std::string> declared_names(const std::string& path) {
  std::vector<std::string> names;
  for (const Declaration& d : declarations(path)) names.push_back(d.name);
  return names;
}

int32_t& variable_word(ElementState& s, int k) {
  // Variables grow downwards from the last word of a 1024-byte span: k = 0 is byte 1020, k = 1 is
  // byte 1016. Nothing checks k here, so callers keep it in range.
  return *reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(&s) + 1020 - 4 * k);
}

void Project::compile(bool editor_mode) {
  prepare_engine();
  // Clears all the records, not just those in use, so nothing from an earlier project carries
  // over.
  std::memset(element_states(), 0, sizeof(ElementState) * kElements);
  elements.last = int32_t(brains.size()) - 1;  // the brain pass runs elements 0 .. elements.last
  for (size_t i = 0; i < brains.size(); ++i) {
    text_assign(text_values.element_table[i], "E" + std::to_string(i) + "|a|s|" + brains[i] + "|0");
    element_state(int(i)).flags = kFlagOn | kFlagVisible | kFlagCollisions;
  }
  messages.clear();
  g_messages = &messages;
  set_message_box_hook(record_message);
  brain_compile.editor_mode_flag = editor_mode;
  compile_all_brains(int32_t(brains.size()));
  brain_compile.editor_mode_flag = false;
  set_message_box_hook(nullptr);
  g_messages = nullptr;
  // Start values go in after the compile, from a second reading of the brain files. The cap of 127
  // makes byte 516 the lowest one written.
  for (size_t i = 0; i < brains.size(); ++i) {
    const std::vector<Declaration> decls = declarations(brains[i]);
    for (size_t k = 0; k < decls.size() && k < 127; ++k)
      variable_word(element_state(int(i)), int(k)) = start_value(decls[k]);
  }
}

int32_t Project::run(int element) {
  ElementState& s = element_state(element);
  return brain_call(&s, s.brain_entry);
}

void Project::pass() {
  for (size_t i = 0; i < brains.size(); ++i) run(int(i));
}

// Parses the brain file again on each call, so the file must still be there unchanged. The first
// declaration of a name wins; an unknown name fails the test and gives 0.
int32_t Project::variable(int element, const std::string& name) const {
  const std::vector<std::string> names = declared_names(brains[size_t(element)]);
  for (size_t k = 0; k < names.size(); ++k)
    if (names[k] == name) return variable_word(element_state(element), int(k));
  ADD_FAILURE() << "no variable " << name;
  return 0;
}

void Project::set_variable(int element, const std::string& name, int32_t v) {
  const std::vector<std::string> names = declared_names(brains[size_t(element)]);
  for (size_t k = 0; k < names.size(); ++k)
    if (names[k] == name) variable_word(element_state(element), int(k)) = v;
}

}  // namespace brain_test
