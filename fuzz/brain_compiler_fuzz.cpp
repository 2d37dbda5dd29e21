// Fuzzes the brain compiler on arbitrary brain text: every brain either
// compiles or fails with one of the compiler's messages, the code that was
// compiled runs on the records without faulting, and nothing outside the
// code area, the string pool, the temporaries, the symbol table and the
// records is written. The first byte selects editor mode.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "brain/brain.h"
#include "core/arena.h"
#include "core/element_state.h"
#include "core/files.h"
#include "core/text_value.h"
#include "core/user_messages.h"
#include "fuzz_support.h"

namespace {

constexpr const char* kMessages[] = {
    "Brain not found (", "Too many variables defined!", "Unknown instruction!", "File not found!",
    "Labels can't be longer than 16 characters", "Label already defined", "Brackets nesting error!",
    "If...endif nesting error!", "Unknown symbol '", "Unknown parameter '", "Unknown function/instruction '",
    "Square brackets '[' exected but round brackets '(' found instead!", "' requires ",
    "Variable 'element' must be left operand", "Variable (or value, or function) expected: ",
    "is not defined in this brain!", "is not a variable and cannot be assigned!", "lies outside the 256 elements!",
    "Too many labels", "Too many nested if blocks!", "Too many goto statements", "The code area is full",
    "The string pool is full!", "Expression too long"};

int g_boxes = 0;
bool g_bad_box = false;

int check_box(const TextValue& text, const TextValue& buttons) {
  ++g_boxes;
  const std::string_view t = text_view(text);
  bool known = t.rfind("'E0' brain ERROR!|", 0) == 0;
  bool message = false;
  for (const char* m : kMessages) message = message || t.find(m) != std::string_view::npos;
  if (!known || !message || text_view(buttons) != " OK ") {
    std::fprintf(stderr, "unexpected message box: %.*s\n", int(t.size()), t.data());
    g_bad_box = true;
  }
  return 1;
}

// Copies of the areas that neither the compiler nor brain code may write.
constexpr Area kGuarded[] = {Area::resource_table, Area::brain_globals, Area::collision_table, Area::sinusbig,
                             Area::atan};

void snapshot(std::string& s) {
  s.clear();
  for (Area a : kGuarded) s.append(reinterpret_cast<const char*>(area_base(a)), area_size(a));
  for (int i = 0; i < kElementTableSize; ++i) s.append(text_view(text_values.element_table[i]));
}

// Compares the areas with a snapshot in place, without copying them again.
bool unchanged(const std::string& s) {
  size_t at = 0;
  for (Area a : kGuarded) {
    if (s.compare(at, area_size(a), reinterpret_cast<const char*>(area_base(a)), area_size(a)) != 0) return false;
    at += area_size(a);
  }
  for (int i = 0; i < kElementTableSize; ++i) {
    const std::string_view t = text_view(text_values.element_table[i]);
    if (s.compare(at, t.size(), t.data(), t.size()) != 0) return false;
    at += t.size();
  }
  return at == s.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_init_once();
  static const std::string folder = fuzz_scratch_folder();
  static bool once = [] {
    text_assign(file_state.base_folder, folder);
    set_message_box_hook(check_box);
    return true;
  }();
  (void)once;
  if (size == 0) return 0;
  const bool editor = data[0] & 1;
  const std::string path = folder + "fuzz.brn";
  if (!fuzz_write_file(path, data + 1, size - 1)) return 0;

  const int pool = text_pool_in_use();
  std::memset(element_states(), 0, sizeof(ElementState) * kElements);
  for (int i = 0; i < 2; ++i) {
    text_assign(text_values.element_table[i], "E0|a|s|" + path + "|0");
    element_state(i).flags = kFlagOn;
  }
  // Every run starts from the same areas and records (a run that changed
  // them has already stopped the fuzzer), so one snapshot serves them all.
  static std::string before;
  if (before.empty()) snapshot(before);
  g_boxes = 0;
  g_bad_box = false;
  brain_compile.editor_mode_flag = editor;
  compile_all_brains(2);
  brain_compile.editor_mode_flag = false;
  if (g_bad_box || g_boxes > 1) std::abort();
  if (brain_entry_of(0) != brain_entry_of(1) || !brain_entry_valid(brain_entry_of(0))) std::abort();
  if (brain_code_used() > kCodeAreaLimit) std::abort();
  if (text_pool_in_use() != pool) std::abort();
  if (g_boxes == 1 && brain_compile.error_text.len == 0) std::abort();

  // A goto may loop for ever, and run, run_task, play, play_task and the
  // globals files start programs or read and write files wherever the
  // fuzzed text points: brains with one are compiled but not run.
  std::string lower(reinterpret_cast<const char*>(data + 1), size - 1);
  for (char& c : lower) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
  bool runnable = true;
  for (const char* word : {"goto", "run", "play", "globals"}) runnable = runnable && lower.find(word) == std::string::npos;
  if (runnable) {
    for (int pass = 0; pass < 2; ++pass)
      for (int i = 0; i < 2; ++i) brain_call(&element_state(i), element_state(i).brain_entry);
  }
  if (!unchanged(before)) std::abort();
  brain_compile.error_flag = false;
  return 0;
}
