// The compiler around the language: the instruction table and its entry
// form, the symbol table rows, brain sharing by content checksum, failing
// brains, the checked entry, the register and stack conventions seen from a
// routine, string statements, editor mode, the limits of the work areas, the
// code area's protection and the debug listing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <set>

#include "brain/brain.h"
#include "brain_harness.h"
#include "core/arena.h"
#include "core/files.h"
#include "core/text_value.h"
#include "core/user_messages.h"
#include "support/test_support.h"

// A routine that returns rsp modulo 16 as it finds it on entry: 8 when its
// caller made the call with rsp 16-byte aligned.
asm(R"(
    .text
    .globl brain_test_stack_probe
    .type brain_test_stack_probe, @function
brain_test_stack_probe:
    mov %rsp, %rax
    and $15, %eax
    ret
    .size brain_test_stack_probe, .-brain_test_stack_probe
)");
// C linkage keeps the name unmangled so that it matches the assembly label, and the five int32_t
// parameters give it the shape of a Routine, so install() can put it in a slot. The probe ignores
// its arguments and returns its result in eax.
extern "C" int32_t brain_test_stack_probe(int32_t, int32_t, int32_t, int32_t, int32_t);

namespace {

using brain_test::Project;
using brain_test::write_brain;

// Puts a test routine into the routine-table slot of a row until the next
// compile fills the table again.
void install(const char* row, Routine r) { *arena_ptr<Routine>(routine_slot_addr(instruction_find(row))) = r; }

// The protection of the mapping that holds the code area, from /proc.
std::string code_area_protection() {
  // The code area is found by its address: one line of the maps file describes one mapping, and
  // the line whose range holds this address gives the protection.
  const uintptr_t code = reinterpret_cast<uintptr_t>(area_base(Area::code_area));
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    uintptr_t lo = 0, hi = 0;
    char perms[8] = {};
    // The width 7 leaves room for the terminating zero in perms. The upper bound is exclusive, as
    // in the maps file. The returned text has a fourth character for private or shared, so callers
    // compare just the first three.
    if (std::sscanf(line.c_str(), "%lx-%lx %7s", &lo, &hi, perms) == 3 && lo <= code && code < hi) return perms;
  }
  return "";
}

TEST(InstructionTable, RowsEntriesAndLookup) {
  instruction_table_init();
  std::set<std::string> names;
  for (int i = 0; i < kInstructionCount; ++i) {
    const InstructionRow& r = instruction_row(i);
    // insert() reports false in second when the name is already in the set, so a duplicate row
    // name fails here.
    EXPECT_TRUE(names.insert(r.name).second) << r.name;
    EXPECT_LE(r.args, 5);
    const InstructionEntry& e = instruction_entries()[i];
    // The entry form is kind, name, argument count and flag, each closed by a bar. Row 0 gives
    // "1|abs|1|0|".
    const std::string want = std::to_string(r.kind) + "|" + r.name + "|" + std::to_string(r.args) + "|" +
                             std::to_string(r.flag) + "|";
    // strnlen stops after 32 characters, so a text that fills its field without a terminating zero
    // is not read past that length.
    EXPECT_EQ(std::string(e.text, strnlen(e.text, 32)), want);
    EXPECT_EQ(e.routine, routine_slot_addr(i));
    // The entry holds the arena address of a slot, not the routine itself; right after the table
    // is set up, the slot must hold the routine named by the row.
    EXPECT_EQ(routine_in_slot(e.routine), r.routine) << r.name;
    EXPECT_TRUE(area_contains(Area::routine_table, e.routine, 8));
  }
  // One entry follows the last instruction as an end mark, so index kInstructionCount is valid in
  // the entries though it is no instruction.
  EXPECT_EQ(std::string(instruction_entries()[kInstructionCount].text), "END");
  // Lookup wants the whole name in its exact case: "abs" is row 0, while "ABS" and the prefix "ab"
  // give -1.
  EXPECT_EQ(instruction_find("abs"), 0);
  EXPECT_EQ(instruction_find("ABS"), -1);
  EXPECT_EQ(instruction_find("ab"), -1);
  EXPECT_EQ(std::string(instruction_row(instruction_find("3dbg_color_set")).name), "3dbg_color_set");
  const struct {
    const char* synonym;
    const char* of;
  } synonyms[] = {{"absolute_value", "abs"}, {"rebound_x", "boing_x"}, {"velocity_set", "speed_set"},
                  {"agl", "above_ground_level"}, {"score_add", "credits_add"}, {"hearer", "listener"}};
  // A synonym is a row of its own with its own name; what the two rows share is the routine
  // pointer.
  for (const auto& s : synonyms)
    EXPECT_EQ(instruction_row(instruction_find(s.synonym)).routine, instruction_row(instruction_find(s.of)).routine)
        << s.synonym;
  EXPECT_EQ(instruction_row(instruction_find("velocity_x")).args, 1);
  EXPECT_EQ(instruction_row(instruction_find("interpolate")).args, 5);
}

TEST(BrainCompiler, SymbolTableRowsInTheListArray) {
  Project p;
  p.brains = {write_brain("var speed\nUserInt count = 5 ; a parameter\nuserele target\nusermet m\nuserdeg d\n"
                          "uservel v\nuserspi s\nvar  spaced name  = 1\nvar\ttabbed\n")};
  p.compile();
  ASSERT_TRUE(p.messages.empty());
  EXPECT_EQ(text_string(text_values.list_array[0]), "1|abs|1|0|" + std::to_string(routine_slot_addr(0)));
  EXPECT_EQ(text_string(text_values.list_array[347]),
            std::string(instruction_entries()[347].text) + std::to_string(routine_slot_addr(347)));
  const char* rows[] = {"*end*", "0|element|0", "0|speed|1020", "2|count|1016", "1|target|1012", "3|m|1008",
                        "4|d|1004", "5|v|1000",  "6|s|996",      "0|spaced name|992", "0|tabbed|988", "*end*"};
  for (int k = 0; k < 12; ++k) EXPECT_EQ(text_string(text_values.list_array[348 + k]), rows[k]) << 348 + k;
}

TEST(BrainCompiler, BrainsWithTheSameChecksumShareOneCopyWithTheirOwnVariables) {
  const std::string same = write_brain(";abc;def\nvar x\nx = x + 1\n", "a.brn");
  const std::string copy = write_brain(";abc;def\nvar x\nx = x + 1\n", "copy.brn");
  // Two aligned words exchanged: other bytes, the same checksum.
  const std::string swapped = write_brain(";def;abc\nvar x\nx = x + 1\n", "swapped.brn");
  const std::string other = write_brain("var x\nx = x + 10\n", "other.brn");
  EXPECT_EQ(brain_file_checksum(make_text(same)), brain_file_checksum(make_text(swapped)));
  Project p;
  p.brains = {same, copy, swapped, other};
  p.compile();
  ASSERT_TRUE(p.messages.empty());
  // The second file has another path but the same bytes, so sharing goes by content. The third has
  // other bytes and is still shared, because the checksum alone decides.
  EXPECT_EQ(brain_entry_of(1), brain_entry_of(0));
  EXPECT_EQ(brain_entry_of(2), brain_entry_of(0));
  EXPECT_NE(brain_entry_of(3), brain_entry_of(0));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(element_state(i).brain_entry, brain_entry_of(i));
  p.pass();
  // The pass ran each element once; this extra run takes element 1 from 1 to 2. Elements 0 and 2
  // use the same code and must stay at 1, because the variables live in the element record.
  p.run(1);
  EXPECT_EQ(p.variable(0, "x"), 1);
  EXPECT_EQ(p.variable(1, "x"), 2);
  EXPECT_EQ(p.variable(2, "x"), 1);
  EXPECT_EQ(p.variable(3, "x"), 10);
}

TEST(BrainCompiler, ContentChecksum) {
  const std::string dir = test_support::temp_folder();
  // The sum adds the file's 4-byte words, read little-endian, modulo 2^32. "abcd" is 61 62 63 64,
  // so 0x64636261, and the same word twice gives 0xC8C6C4C2. In the last case 0xFFFFFFFF + 1 wraps
  // to 0; its length is given explicitly because the bytes contain zeros.
  const struct {
    std::string bytes;
    uint32_t sum;
  } cases[] = {{"abcd", 0x64636261u},
               {"abcdabcd", 0xC8C6C4C2u},
               {"abcdE", 0x64636261u},  // a tail of 1 to 3 bytes is ignored
               {"abc", 0},
               {"", 0},
               {std::string("\xff\xff\xff\xff\x01\x00\x00\x00", 8), 0}};  // the sum wraps
  for (const auto& c : cases) {
    test_support::write_file(dir + "f", c.bytes);
    EXPECT_EQ(brain_file_checksum(make_text(dir + "f")), c.sum) << c.bytes;
  }
  // A missing file gives 0, the same value as a file shorter than one word, so 0 does not tell the
  // two apart.
  EXPECT_EQ(brain_file_checksum(make_text(dir + "missing")), 0u);
}

TEST(BrainCompiler, AFailingBrainRunsEmptyAndTheOthersStillWork) {
  brain_compile.error_flag = false;
  const std::string bad = write_brain("var y = 4\ny = z\n");
  Project p;
  p.brains = {write_brain("var x\nx = 7\n"), bad, write_brain("var w\nw = 3\n"), bad};
  p.compile();
  // One box for the brain; the element sharing it is not reported again.
  ASSERT_EQ(p.messages.size(), 1u);
  EXPECT_EQ(p.messages[0], "'E1' brain ERROR!|y = z (2)|Unknown symbol 'z'!");
  EXPECT_TRUE(brain_compile.error_flag);
  EXPECT_EQ(brain_entry_of(3), brain_entry_of(1));
  EXPECT_EQ(*arena_ptr<uint8_t>(brain_entry_of(1)), 0xC3);  // ret
  p.pass();
  EXPECT_EQ(p.variable(0, "x"), 7);
  EXPECT_EQ(p.variable(1, "y"), 4);
  EXPECT_EQ(p.variable(2, "w"), 3);
  // Only the builder, which reads the flag, clears it.
  p.brains = {write_brain("var x\n")};
  p.compile();
  EXPECT_TRUE(brain_compile.error_flag);
  brain_compile.error_flag = false;
}

TEST(BrainCompiler, ABrainOfMoreThanAMegabyteIsReadFromItsFileAlike) {
  // Brains up to a megabyte are read once into memory; a larger one is read
  // from its file line by line, with the same lines and line numbers.
  std::string padding;
  for (int i = 0; i < 20000; ++i) padding += "; a comment line of about sixty bytes, to make the file large\n";
  ASSERT_GT(padding.size(), size_t(1) << 20);
  Project p;
  p.brains = {write_brain(padding + "var x\nx = 7\n", "large.brn"),
              write_brain(padding + "var y = 4\ny = z\n", "large_bad.brn")};
  p.compile();
  ASSERT_EQ(p.messages.size(), 1u);
  EXPECT_EQ(p.messages[0], "'E1' brain ERROR!|y = z (20002)|Unknown symbol 'z'!");
  brain_compile.error_flag = false;
  p.pass();
  EXPECT_EQ(p.variable(0, "x"), 7);
  EXPECT_EQ(p.variable(1, "y"), 4);
}

// The hook has no way to hand results to the test, so it leaves them in these globals. The result
// starts at -1, a value the test does not expect, so that a 0 must come from the call.
bool g_called_during_compile = false;
int32_t g_call_result_during_compile = -1;
std::string g_protection_during_compile;
uint32_t g_old_entry = 0;

// Runs in the middle of a compile, when an error is reported, and tries an entry that was valid
// before that compile began.
int call_from_message_box(const TextValue&, const TextValue&) {
  g_called_during_compile = true;
  g_protection_during_compile = code_area_protection();
  g_call_result_during_compile = brain_call(&element_state(0), g_old_entry);
  return 1;
}

TEST(BrainCompiler, OnlyEntriesOfTheLastCompileAreCalledAndNeverWhileCompiling) {
  Project p;
  p.brains = {write_brain("var x\nx = x + 1\nx\n"), write_brain("var y\ny = 5\n")};
  p.compile();
  const uint32_t entry = brain_entry_of(0);
  EXPECT_EQ(code_area_protection().substr(0, 3), "r-x");
  EXPECT_EQ(brain_call(&element_state(0), entry), 1);
  EXPECT_EQ(brain_call(&element_state(0), entry + 1), 0);
  EXPECT_EQ(brain_call(&element_state(0), 0), 0);
  EXPECT_EQ(brain_call(&element_state(0), 0xFFFFFFF0u), 0);
  EXPECT_EQ(brain_call(&element_state(0), element_ref(1)), 0);
  ElementState outside{};
  EXPECT_EQ(brain_call(&outside, entry), 0);
  EXPECT_EQ(brain_call(nullptr, entry), 0);
  EXPECT_EQ(p.variable(0, "x"), 1);
  // Any element may run any compiled entry; the code works on that record.
  EXPECT_EQ(brain_call(&element_state(1), entry), 1);

  // While compiling, the code area is writable and nothing runs.
  g_old_entry = entry;
  g_called_during_compile = false;
  text_assign(text_values.element_table[0], "E0|a|s|" + write_brain("var x\nx = nothing\n") + "|0");
  set_message_box_hook(call_from_message_box);
  compile_all_brains(1);
  set_message_box_hook(nullptr);
  ASSERT_TRUE(g_called_during_compile);
  EXPECT_EQ(g_protection_during_compile.substr(0, 3), "rw-");
  EXPECT_EQ(g_call_result_during_compile, 0);
  EXPECT_EQ(code_area_protection().substr(0, 3), "r-x");
  brain_compile.error_flag = false;
}

TEST(BrainCompiler, CompileResetsTheTicCounterAndSetsThePickingFlag) {
  tic_counter = 55;
  Project p;
  p.brains = {write_brain("var x\nx = visual_picked_get()\n")};
  p.compile();
  EXPECT_EQ(tic_counter, 0u);
  EXPECT_FALSE(brain_compile.picking_flag);
  p.brains = {write_brain("var x\nx = 1\n"), write_brain("if visual_picked(element)\nendif\n")};
  p.compile();
  EXPECT_TRUE(brain_compile.picking_flag);
  p.brains = {write_brain("var x\n")};
  p.compile();
  EXPECT_FALSE(brain_compile.picking_flag);
}

int32_t g_args[5];
// Returns 99, which is none of its arguments, so that r shows the routine's result and not a
// leftover argument.
int32_t capture_arguments(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
  g_args[0] = a, g_args[1] = b, g_args[2] = c, g_args[3] = d, g_args[4] = e;
  return 99;
}

TEST(BrainCompiler, RoutinesGetTheirArgumentsInOrderWithAnAlignedStack) {
  Project p;
  p.brains = {write_brain("var a = 11\nvar r\nvar sp\nvar sp_nested\n"
                          "r = play_set(1, -a, a, element#1, -2147483648)\n"
                          "sp = day()\nsp_nested = sum(day(), 0) + [day() * 2]\n")};
  p.compile();
  ASSERT_TRUE(p.messages.empty());
  install("play_set", capture_arguments);
  install("day", brain_test_stack_probe);
  p.run(0);
  EXPECT_EQ(g_args[0], 1);
  EXPECT_EQ(g_args[1], -11);
  EXPECT_EQ(g_args[2], 11);
  EXPECT_EQ(uint32_t(g_args[3]), element_ref(1));
  EXPECT_EQ(g_args[4], INT32_MIN);
  EXPECT_EQ(p.variable(0, "r"), 99);
  EXPECT_EQ(p.variable(0, "sp"), 8);
  // 8 + 8 * 2 = 24 holds only if both probes return 8, so the stack must also be aligned for calls
  // made inside an argument or in a later part of a larger expression.
  EXPECT_EQ(p.variable(0, "sp_nested"), 24);
}

struct StringCall {
  std::string literal;
  int32_t flag;
  bool in_pool;
};
std::vector<StringCall> g_string_calls;
// Copies the text at the moment of the call and notes whether its address lies in the string pool.
// The flag tells the plain statements (0) from their _task forms (1).
int32_t capture_string(int32_t addr, int32_t flag, int32_t, int32_t, int32_t) {
  const char* s = arena_ptr<const char>(uint32_t(addr));
  g_string_calls.push_back({s ? s : "", flag, area_contains(Area::string_pool, uint32_t(addr), 1)});
  return 0;
}
// For the globals statements, where no flag is checked. The -7 marks in the record that the call
// came through this function.
int32_t capture_string_only(int32_t addr, int32_t, int32_t, int32_t, int32_t) { return capture_string(addr, -7, 0, 0, 0); }

TEST(BrainCompiler, StringStatementsHandTheirLiteralsToTheirRoutines) {
  brain_test::prepare_engine();
  Project p;
  p.brains = {write_brain("run(\"Editor.EXE notes;comment\")\nrun_task(\"tool\")\nplay(\"./clip.avi\")\n"
                          "play_task(\".\\clip.avi\")\nglobals_save(\"saves\\slot\" \"1.txt\")\n"
                          "globals_load(\"./g.txt\")\nglobals_save(\".\\saves\\..\\g2.txt\")\n")};
  p.compile();
  ASSERT_TRUE(p.messages.empty()) << p.messages[0];
  Routine* table = reinterpret_cast<Routine*>(area_base(Area::routine_table));
  table[kInstructionCount + int(StringRoutine::run_program)] = capture_string;
  table[kInstructionCount + int(StringRoutine::play_video)] = capture_string;
  table[kInstructionCount + int(StringRoutine::save_globals)] = capture_string_only;
  table[kInstructionCount + int(StringRoutine::load_globals)] = capture_string_only;
  g_string_calls.clear();
  p.run(0);
  const std::string base = text_string(file_state.base_folder);
  ASSERT_EQ(g_string_calls.size(), 7u);
  // The "./" of a "../" is no base folder.
  const StringCall want[] = {{"editor.exe notes", 0, true}, {"tool", 1, true},
                             {base + "clip.avi", 0, true},  {base + "clip.avi", 1, true},
                             {"saves/slot1.txt", -7, true}, {base + "g.txt", -7, true},
                             {base + "saves/../g2.txt", -7, true}};
  for (int k = 0; k < 7; ++k) {
    EXPECT_EQ(g_string_calls[size_t(k)].literal, want[k].literal) << k;
    EXPECT_EQ(g_string_calls[size_t(k)].flag, want[k].flag) << k;
    EXPECT_TRUE(g_string_calls[size_t(k)].in_pool) << k;
  }
}

// local_set(e, n, v) as the runtime gives it: variable n of e.
int32_t set_local(int32_t e, int32_t n, int32_t v, int32_t, int32_t) {
  ElementState* s = element_from_ref(uint32_t(e));
  // A reference that is no element or a number outside 0 to 127 changes nothing, so a wrong
  // argument cannot write outside the variables.
  if (s && n >= 0 && n < 128) brain_test::variable_word(*s, n) = v;
  return 0;
}

// In the first sum v is read after the call has stored 100, giving 100 + 0. In the second, v + 0
// is an expression inside an argument and is worked out in its turn, before the call stores 7,
// giving 1. In the third, the plain argument v is fetched only when sum is called, after 9 was
// stored, giving 9.
TEST(BrainCompiler, VariablesOutsideCallsAreReadAfterEveryCallOfTheExpression) {
  Project p;
  p.brains = {write_brain("var v = 1\nvar after\nvar argument_first\nvar at_call\n"
                          "after = v + local_set(element, 0, 100)\n"
                          "v = 1\nargument_first = sum(v + 0, local_set(element, 0, 7))\n"
                          "v = 1\nat_call = sum(v, local_set(element, 0, 9))\n")};
  p.compile();
  ASSERT_TRUE(p.messages.empty());
  install("local_set", set_local);
  p.run(0);
  EXPECT_EQ(p.variable(0, "after"), 100);
  EXPECT_EQ(p.variable(0, "argument_first"), 1);
  EXPECT_EQ(p.variable(0, "at_call"), 9);
}

TEST(BrainCompiler, EditorModeCompilesOnlyEditorStatements) {
  const std::string brain = write_brain(
      "var x = 5\nx = 9\nposition_x_set(element, 12) editor\nposition_y_set(element, x) editor\n"
      "position_z_set(element, 3)\nif x\nposition_x_add(element, 1) editor\nendif\nrun(\"x\")\n"
      "goto nowhere\nunknown_call(1) editor\nposition_x_add(element, 1 + 1) editor\nhere:\n");
  Project p;
  p.brains = {brain};
  p.compile(/*editor_mode=*/true);
  EXPECT_TRUE(p.messages.empty()) << p.messages[0];
  p.run(0);
  EXPECT_EQ(element_state(0).position[0], 13);
  EXPECT_EQ(element_state(0).position[1], 0);  // variables read as 0
  EXPECT_EQ(element_state(0).position[2], 0);
  EXPECT_EQ(p.variable(0, "x"), 5);
  // The same brain in a normal compile.
  p.compile();
  ASSERT_EQ(p.messages.size(), 1u);
  EXPECT_EQ(p.messages[0], "'E0' brain ERROR!|unknown_call(1) editor (11)|Unknown function/instruction 'unknown_call'!");
  // Labels are still defined once per brain in editor mode.
  p.brains = {write_brain("a:\nA:\n")};
  p.compile(true);
  ASSERT_EQ(p.messages.size(), 1u);
  EXPECT_EQ(p.messages[0], "'E0' brain ERROR!|a: (2)|Label already defined");
  brain_compile.error_flag = false;
}

TEST(BrainCompiler, AFullCodeAreaIsACompileErrorOfThatBrain) {
  // Each line nests 100 calls: about 2.2 KB of code; 1,200 lines overfill 2 MiB.
  std::string line = "x = ";
  for (int k = 0; k < 100; ++k) line += "sum(x,";
  line += "x" + std::string(100, ')');
  std::string big = "var x\n";
  for (int k = 0; k < 1200; ++k) big += line + "\n";
  Project p;
  p.brains = {write_brain(big), write_brain("var y\ny = 3\n")};
  p.compile();
  ASSERT_EQ(p.messages.size(), 1u);
  EXPECT_EQ(p.messages[0].substr(0, 25), "'E0' brain ERROR!|x = sum");
  const std::string tail = "|The code area is full: the brains need more than 2 MiB of code!";
  EXPECT_EQ(p.messages[0].substr(p.messages[0].size() - tail.size()), tail);
  EXPECT_EQ(*arena_ptr<uint8_t>(brain_entry_of(0)), 0xC3);
  EXPECT_LE(brain_code_used(), kCodeAreaLimit);
  p.pass();
  EXPECT_EQ(p.variable(1, "y"), 3);
  brain_compile.error_flag = false;
}

TEST(BrainCompilerDeathTest, AFullStringPoolIsACompileErrorOfThatBrain) {
  // The string pool only grows while the engine runs, so this fills it in a
  // child process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string literal(600, 'a');
  std::string brain;
  // 5,400 literals of 600 characters make 3,240,000 characters. They are all the same text, so the
  // pool can only fill because equal literals are not merged.
  for (int k = 0; k < 5400; ++k) brain += "run(\"" + literal + "\")\n";
  const std::string path = write_brain(brain);
  // The child cannot pass test results back, so it judges the message itself, prints it to stderr
  // on a mismatch and reports through its exit code. _Exit ends it at once, without exit handlers
  // or static destructors.
  EXPECT_EXIT(
      {
        Project p;
        p.brains = {path};
        p.compile();
        const std::string tail = "|The string pool is full!";
        const bool ok = p.messages.size() == 1 && p.messages[0].rfind("'E0' brain ERROR!|run(\"aaa", 0) == 0 &&
                        p.messages[0].substr(p.messages[0].size() - tail.size()) == tail;
        if (!ok) std::fprintf(stderr, "%zu %s\n", p.messages.size(), p.messages.empty() ? "" : p.messages[0].c_str());
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(BrainCompiler, ALongLineIsShortenedInItsMessageSoTheMessageShows) {
  std::string sum = "x = 1";
  while (sum.size() < 990) sum += " + 1";
  const std::string word(1000, 'q');
  const struct {
    std::string line;
    std::string head, reason, tail;  // how the message box starts, what it says, how it ends
  } cases[] = {
      {sum + " + nowhere", "'E0' brain ERROR!|x = 1 + 1", "Unknown symbol", "... (2)|Unknown symbol 'nowhere'!"},
      // The quoted text itself is too long: its middle gives way.
      {"x = " + word, "'E0' brain ERROR!|x = qqq", "(2)|Unknown symbol 'qqq", "qqq'!"},
      {"x = 1 + " + word.substr(0, 900) + "(1)", "'E0' brain ERROR!|x = 1 + qqq",
       "(2)|Unknown function/instruction 'qqq", "qqq'!"},
  };
  for (const auto& c : cases) {
    Project p;
    p.brains = {write_brain("var x\n" + c.line + "\n")};
    p.compile();
    ASSERT_EQ(p.messages.size(), 1u);
    const std::string& m = p.messages[0];
    EXPECT_LE(m.size(), 1020u);
    EXPECT_EQ(m.substr(0, c.head.size()), c.head);
    EXPECT_NE(m.find(c.reason), std::string::npos) << m;
    EXPECT_EQ(m.substr(m.size() - std::min(m.size(), c.tail.size())), c.tail) << m;
    brain_compile.error_flag = false;
  }
}

// Whatever form the compiler gives a call of a record-word instruction or a
// friction (a routine call or code in its place), its result and every record byte after
// it must be what calling the routine itself gives, for the brain's own
// element, a neighbour, and references that are not records at all.
TEST(BrainCompiler, MotionWordInstructionsActAsTheirRoutines) {
  const uint32_t refs[] = {element_ref(0),        element_ref(7),       element_ref(255),
                           element_ref(255) + kRecordSize, element_ref(0) - kRecordSize, element_ref(3) + 4,
                           element_ref(3) + 1,    0u,                   0xFFFFFFFFu,
                           // On a record boundary, but past the records, or far off in the high bits.
                           element_ref(0) + 2 * kElements * kRecordSize, element_ref(7) + 0x80000000u};
  const int32_t values[] = {7, INT32_MAX, -5, INT32_MIN};
  std::vector<uint8_t> before(sizeof(ElementState) * kElements), compiled(before.size());
  int rows = 0;
  for (int i = 0; i < kInstructionCount; ++i) {
    const InstructionRow& row = instruction_row(i);
    const bool friction = std::string(row.name).rfind("friction", 0) == 0;
    if ((row.family != InstructionFamily::motion_state && !friction) || (row.args != 1 && row.args != 2)) continue;
    ++rows;
    const std::string name = row.name;
    const std::string tail = row.args == 1 ? ")" : ", v)";
    Project p;
    p.brains = {write_brain("var a\nvar v\nvar own\nvar next\nvar any\nown = " + name + "(element" + tail +
                            "\nnext = " + name + "(element#1" + tail + "\nany = " + name + "(a" + tail + "\n")};
    p.compile();
    ASSERT_TRUE(p.messages.empty()) << name << ": " << p.messages[0];
    uint32_t seed = 12345;
    for (uint32_t ref : refs)
      for (int32_t v : values) {
        // The motion words (bytes 12 to 59) and their neighbours hold large
        // values of both signs.
        for (int e = 0; e < kElements; ++e) {
          int32_t* w = reinterpret_cast<int32_t*>(&element_state(e));
          for (int k = 1; k < 20; ++k) w[k] = int32_t(seed = seed * 1103515245u + 12345u);
        }
        p.set_variable(0, "a", int32_t(ref));
        p.set_variable(0, "v", v);
        std::memcpy(before.data(), element_states(), before.size());
        p.run(0);
        std::memcpy(compiled.data(), element_states(), compiled.size());
        std::memcpy(element_states(), before.data(), before.size());
        const int32_t own = row.routine(int32_t(element_ref(0)), v, 0, 0, 0);
        const int32_t next = row.routine(int32_t(element_ref(1)), v, 0, 0, 0);
        const int32_t any = row.routine(int32_t(ref), v, 0, 0, 0);
        p.set_variable(0, "own", own);
        p.set_variable(0, "next", next);
        p.set_variable(0, "any", any);
        ASSERT_EQ(std::memcmp(compiled.data(), element_states(), compiled.size()), 0)
            << name << " with a = " << ref << ", v = " << v;
      }
  }
  EXPECT_GE(rows, 36);
}

TEST(BrainCompiler, TheCodeListingShowsSourceLinesAndInstructions) {
  std::string listing;
  set_brain_code_dump(&listing);
  Project p;
  p.brains = {write_brain("var x\nx = x + 1\nif x > 2\nendif\nx = x <> 3\nif x\nendif\n")};
  p.compile();
  set_brain_code_dump(nullptr);
  // An if on a comparison jumps on the comparison's flags; a stored
  // comparison or any other condition is tested.
  for (const char* want : {"; element 0 'E0' brain ", "; (2) x = x + 1", "mov eax, [rbx + 1020]", "add eax, 1",
                           "mov [rbx + 1020], eax", "; (3) if x > 2", "cmp eax, 2", "jle (forward)", "setne al",
                           "; (6) if x", "jz (forward)", "ret"})
    EXPECT_NE(listing.find(want), std::string::npos) << want << "\n" << listing;
  EXPECT_NE(listing.find("8B 83 FC 03 00 00"), std::string::npos);  // mov eax, [rbx + 1020]
  // x is still in eax right after its assignment, but not after the endif,
  // where the jump over the block arrives: only lines 2 and 5 read it.
  size_t reads = 0;
  for (size_t at = listing.find("mov eax, [rbx + 1020]"); at != std::string::npos;
       at = listing.find("mov eax, [rbx + 1020]", at + 1))
    ++reads;
  EXPECT_EQ(reads, 2u) << listing;
}

TEST(BrainCompiler, ConstantValues) {
  const struct {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {{"5", true, 5},          {"-3", true, -3},           {"1.5mt", true, 768000},
               {"-2ms", true, -34134},  {"-0.5dg", true, -256},     {"33rm", true, 3379},
               {"0", true, 0},          {"2147483648", true, INT32_MIN}, {"1.5", false, 0},
               {"abc", false, 0},       {".5mt", false, 0},         {"", false, 0},
               // Thousandths: the digits after a second "." and beyond the third are not read.
               {"1.2.3mt", true, 614400}, {"1.23456mt", true, 631808}, {"-0.001ms", true, -17}};
  for (const auto& c : cases) {
    bool ok = !c.ok;
    EXPECT_EQ(brain_constant_value(make_text(c.text), &ok), c.value) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
  }
}

TEST(BrainCompiler, AProjectOf256DifferentBrains) {
  Project p;
  for (int i = 0; i < kElements; ++i)
    p.brains.push_back(write_brain("; a brain of fifteen lines\nvar x\nvar y\nuserint limit_x = 100\nx = " +
                                   std::to_string(i) +
                                   "\nif position_x(element) > -1mt and x <> 7\n  position_x_add(element, 1ms * x)\n"
                                   "else\n  y = velocity_x(element) / [x - 7]\nendif\n"
                                   "velocity_y_add(element, -[1 + y / 4])\nif position_y(element) < 0\n"
                                   "  position_y_set(element, 0)\n  velocity_y_set(element, 0)\nendif\n"
                                   "velocity_update(element)\n"));
  const auto t0 = std::chrono::steady_clock::now();
  p.compile();
  const auto t1 = std::chrono::steady_clock::now();
  ASSERT_TRUE(p.messages.empty());
  std::set<uint32_t> entries;
  for (int i = 0; i < kElements; ++i) {
    EXPECT_TRUE(brain_entry_valid(brain_entry_of(i)));
    entries.insert(brain_entry_of(i));
  }
  // The brains differ only in the number given to x, so 256 entries show that no two of them were
  // taken for the same brain.
  EXPECT_EQ(entries.size(), size_t(kElements));
  p.pass();
  for (int i = 0; i < kElements; ++i) {
    EXPECT_EQ(p.variable(i, "x"), i);
    // Each brain but number 7 adds 1ms * x, which is 17,067 * i. Brain 7 takes the else branch,
    // where x - 7 is 0.
    EXPECT_EQ(element_state(i).position[0], i == 7 ? 0 : 17067 * i);
    // y is 0, or 2,147,483,647 where the brain divides by zero.
    const int32_t fall = i == 7 ? -(1 + INT32_MAX / 4) : -1;
    EXPECT_EQ(element_state(i).velocity[1], fall);
    // The check for a position below 0 comes before velocity_update in the brain, so after one
    // pass the fall is still in the position; the check would act on it in the next pass.
    EXPECT_EQ(element_state(i).position[1], fall);
  }
  std::printf("[ measure  ] 256 brains: %u bytes of code (%u per brain), compiled in %.1f ms\n", brain_code_used(),
              brain_code_used() / kElements, std::chrono::duration<double, std::milli>(t1 - t0).count());
}

}  // namespace
