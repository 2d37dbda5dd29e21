// The brain and parameter editors driven by input scripts: the parameter
// list derived from a brain's declarations, the signature that decides when
// it is rebuilt, the parameter editor's pages, paging, reset and group copy,
// the no-parameters screen, and the brain editor's save-as, external editor
// and checks on leaving.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "project/project.h"
#include "tools/brain_tools.h"
#include "tools/tool_session.h"
#include "ui/text_editor.h"

namespace {

using tool_test::click;
using tool_test::last_screen;
using tool_test::make_record;
using tool_test::ToolSession;

const char* const kRacingCar =
    "; Racing car\r\n"
    "; follows the track\r\n"
    "userint laps = 3\r\n"
    "; number of laps\r\n"
    "var speed = 0\r\n"
    "speed = laps\r\n";

std::string log_path() { return test_support::temp_folder() + "messages.txt"; }

// Element e named name with the brain file text written at folder + file,
// its signature and parameters made from it as giving it the brain does.
void element_with_brain(int e, const std::string& name, const std::string& folder, const std::string& file,
                        const std::string& text, const std::string& group = "", const std::string& layout = "0") {
  if (!text.empty()) test_support::write_file(folder + file, text);
  text_assign(text_values.element_table[e], make_record({{kFieldName, name},
                                              {kFieldBrain, folder + file},
                                              {kFieldParameterGroup, group},
                                              {kFieldEditorLayout, layout}}));
  if (e > elements.last) elements.last = e;
  const uint32_t s = brain_signature(make_text(folder + file));
  record_field_put(e, kFieldSignature, int_to_text(int32_t(s)));
  rebuild_parameters(e);
}

std::string field(int e, int f) { return text_string(field_get(text_values.element_table[e], f, '|')); }
std::string value(int e, int k) { return text_string(parameter_value(e, k)); }

TEST(BrainParameters, LineChecksumRotatesEachByteByItsDistanceFromTheEnd) {
  EXPECT_EQ(line_checksum(make_text("")), 0u);
  EXPECT_EQ(line_checksum(make_text("a")), 97u);
  EXPECT_EQ(line_checksum(make_text("ab")), (97u << 1) + 98u);
  // The 33rd byte from the end is rotated by 32 mod 32 = 0; a high bit wraps.
  std::string s(33, '\0');
  s[0] = 1;
  EXPECT_EQ(line_checksum(make_text(s)), 1u);
  s = std::string(32, '\0');
  s[0] = char(0x80);
  EXPECT_EQ(line_checksum(make_text(s)), 0x40u) << "0x80 rotated left by 31";
}

TEST(BrainParameters, TheSignatureChangesWithDeclarationsOnly) {
  ToolSession s;
  const std::string base = "; Racing car\nuserint laps = 3\nvar speed = 0\nspeed = laps\n";
  test_support::write_file(s.folder + "a.brn", base);
  const uint32_t reference = brain_signature(make_text(s.folder + "a.brn"));
  EXPECT_EQ(brain_tools_state.user_count, 1);
  struct Case {
    const char* what;
    std::string text;
    bool same;
  } cases[] = {
      {"a statement changed", "; Racing car\nuserint laps = 3\nvar speed = 0\nspeed = laps + 1\n", true},
      {"a comment changed", "; Fast car\nUSERINT LAPS = 3   ; laps\nvar speed = 0\nspeed = laps\n", true},
      {"CR LF line ends", "; Racing car\r\nuserint laps = 3\r\nvar speed = 0\r\nspeed = laps\r\n", true},
      {"a default changed", "; Racing car\nuserint laps = 4\nvar speed = 0\nspeed = laps\n", false},
      {"a kind changed", "; Racing car\nusermet laps = 3\nvar speed = 0\nspeed = laps\n", false},
      {"a variable renamed", "; Racing car\nuserint laps = 3\nvar speeds = 0\nspeed = laps\n", false},
      {"two declarations swapped", "; Racing car\nvar speed = 0\nuserint laps = 3\nspeed = laps\n", false},
  };
  for (const Case& c : cases) {
    test_support::write_file(s.folder + "b.brn", c.text);
    EXPECT_EQ(brain_signature(make_text(s.folder + "b.brn")) == reference, c.same) << c.what;
  }
  EXPECT_EQ(brain_signature(make_text(s.folder + "missing.brn")), 0u);
  EXPECT_EQ(brain_tools_state.user_count, 0);
}

// The five-line brain: two entries, the descriptions, and the editor's page
// (one user parameter: no arrow buttons).
TEST(BrainParameters, TheFiveLineBrainGivesTwoEntriesAndOnePage) {
  ToolSession s("5 key esc\n");
  element_with_brain(0, "Car", s.folder, "car.brn",
                     "; Racing car\n; follows the track\nuserint laps = 3\n; number of laps\nvar speed = 0\n");
  ASSERT_EQ(parameter_count(0), 2);
  EXPECT_EQ(parameter_kind(0, 0), 2);
  EXPECT_EQ(value(0, 0), " 3");
  EXPECT_EQ(parameter_location(0, 0), 1020);
  EXPECT_EQ(parameter_kind(0, 1), 7);
  EXPECT_EQ(value(0, 1), " 0");
  EXPECT_EQ(parameter_location(0, 1), 1016);
  EXPECT_EQ(text_string(text_trim(brain_description_text(make_text(s.folder + "car.brn")))),
            "Racing car follows the track");
  EXPECT_EQ(text_string(parameter_description(0, 0)), "number of laps");
  parameter_editor(0);
  tool_test::expect_golden(last_screen().data(), "parameter_editor_racing_car");
  EXPECT_EQ(field(0, kFieldLastParameter), "0");
  EXPECT_EQ(field(0, kFieldLastPage), "0");
}

TEST(BrainParameters, DeclarationFormsAndValues) {
  ToolSession s;
  element_with_brain(0, "Kinds", s.folder, "kinds.brn",
                     "  USERELE target=2\nuserint n\nusermet h = 1.5mt ; height\nuserdeg a =90dg= 5\n"
                     "uservel v = 2ms\nuserspi r = 33rm\nuserxyz q = 1\nvariable w = 2\nvar z = 7;\n");
  struct Case {
    int kind;
    const char* value;
  } cases[] = {{1, "2"}, {2, ""}, {3, " 1.5mt"}, {4, "90dg"}, {5, " 2ms"}, {6, " 33rm"}, {7, " 7"}};
  ASSERT_EQ(parameter_count(0), 7);
  for (int k = 0; k < 7; ++k) {
    EXPECT_EQ(parameter_kind(0, k), cases[k].kind) << k;
    EXPECT_EQ(value(0, k), cases[k].value) << k;
    EXPECT_EQ(parameter_location(0, k), 1020 - 4 * k) << k;
  }
  // A brain that cannot be opened gives an empty list.
  record_field_put(0, kFieldBrain, make_text(s.folder + "missing.brn"));
  rebuild_parameters(0);
  EXPECT_EQ(parameter_count(0), 0);
}

TEST(ParameterEditor, AnAllVarBrainOpensTheNoParametersScreen) {
  ToolSession s("5 key esc\n");
  element_with_brain(0, "Counter", s.folder, "plain.brn", "; Only plain variables here\nvar a = 1\nvar b = 2\n");
  parameter_editor(0);
  tool_test::expect_golden(last_screen().data(), "parameter_editor_no_parameters");
}

// Three user parameters with a plain variable between them: entries 0 (a),
// 1 (x, skipped), 2 (b) and 3 (c) on pages 1 to 3.
TEST(ParameterEditor, PagingWrapsBothWays) {
  const char* const brain = "; Three\nuserint a = 1\nvar x = 0\nusermet b = 2\nuserdeg c = 3\n";
  struct Case {
    const char* what;
    const char* start_entry;
    const char* start_page;  // field 46: the page shown minus 1
    std::string keys;
    const char* entry;
    const char* page;
  } cases[] = {
      {"PgUp on the first wraps to the last", "0", "0", "5 key pgup\n", "3", "2"},
      {"PgDn on the last wraps to the first", "3", "2", "5 key pgdn\n", "0", "0"},
      {"PgDn steps over the plain variable", "0", "0", "5 key pgdn\n", "2", "1"},
      {"PgUp steps back over it", "2", "1", "5 key pgup\n", "0", "0"},
      {">> and << as PgDn and PgUp", "0", "0", click(5, 335, 433) + click(9, 335, 433) + click(13, 305, 433), "2",
       "1"},
  };
  for (const Case& c : cases) {
    ToolSession s(c.keys + "30 key esc\n");
    element_with_brain(0, "Car", s.folder, "three.brn", brain);
    record_field_put(0, kFieldLastParameter, make_text(c.start_entry));
    record_field_put(0, kFieldLastPage, make_text(c.start_page));
    parameter_editor(0);
    EXPECT_EQ(field(0, kFieldLastParameter), c.entry) << c.what;
    EXPECT_EQ(field(0, kFieldLastPage), c.page) << c.what;
  }
}

TEST(ParameterEditor, ThePageOfALaterParameter) {
  ToolSession s("5 key pgup\n30 key esc\n");
  element_with_brain(0, "Car (red)", s.folder, "three.brn",
                     "; Three values to set\nuserint a = 1\nvar x = 0\nusermet b = 2\nuserdeg c = 3\n; the angle\n");
  parameter_editor(0);
  tool_test::expect_golden(last_screen().data(), "parameter_editor_page_3");
}

TEST(ParameterEditor, TypedValuesAreKeptAndResetAsks) {
  struct Case {
    const char* what;
    std::string script;
    const char* expected;
  } cases[] = {
      {"typed, then Esc", "5 key backspace\n7 type 12\n10 key esc\n", " 12"},
      {"typed, then Reset and NO", "5 type 9\n8 mouse 320 150 1\n10 mouse 320 150 0\nanswer 2\n30 key esc\n", " 39"},
      {"typed, then Reset and YES", "5 type 9\n8 mouse 320 150 1\n10 mouse 320 150 0\nanswer 1\n30 key esc\n", " 3"},
  };
  for (const Case& c : cases) {
    ToolSession s(c.script);
    element_with_brain(0, "Car", s.folder, "car.brn", kRacingCar);
    parameter_editor(0);
    EXPECT_EQ(value(0, 0), c.expected) << c.what;
  }
}

// Field 49 empty: the value goes to every element with an empty group and
// the same signature, and to no other.
TEST(ParameterEditor, ApplyToGroupWithAnEmptyGroup) {
  ToolSession s("5 type 9\n8 mouse 440 375 1\n10 mouse 440 375 0\n30 key esc\n");
  element_with_brain(0, "Car 1", s.folder, "car.brn", kRacingCar, "", "1");
  element_with_brain(1, "Car 2", s.folder, "car.brn", "");
  element_with_brain(2, "Car 3", s.folder, "car.brn", "", "red");
  element_with_brain(3, "Truck", s.folder, "truck.brn", "; A truck\nuserint laps = 4\n");
  element_with_brain(4, "Car 4", s.folder, "car2.brn", kRacingCar);  // another file, the same declarations
  parameter_editor(0);
  EXPECT_EQ(value(0, 0), " 39");
  EXPECT_EQ(value(1, 0), " 39") << "empty group, same signature";
  EXPECT_EQ(value(2, 0), " 3") << "another group";
  EXPECT_EQ(value(3, 0), " 4") << "another signature";
  EXPECT_EQ(value(4, 0), " 39") << "the signature decides, not the file";
}

TEST(ParameterEditor, TheElementChooserSetsAnElementParameter) {
  // The button opens the chooser; a click on the third cell of the first
  // column picks element 2.
  ToolSession s(click(5, 300, 375) + click(12, 100, 24 * 3 + 10) + "30 key esc\n");
  element_with_brain(0, "Car", s.folder, "follow.brn", "; Follows\nuserele target = 1\n; the leader\n");
  element_with_brain(1, "Leader", s.folder, "plain.brn", "; none\n");
  element_with_brain(2, "Other", s.folder, "plain.brn", "");
  parameter_editor(0);
  EXPECT_EQ(value(0, 0), "2");
}

// Bands of colour per group of names ("Car (1)", "Car (2)"), the current
// element marked; a click below the last element is ignored, a right click
// on a single page shows it again.
TEST(ParameterEditor, TheElementChooserPage) {
  ToolSession s(click(5, 100, 24 * 8 + 10) + click(9, 300, 300, 2) +
                click(16, 100, 24 * 1 + 10));
  const char* const names[] = {"Car (1)", "Car (2)", "Tree", "Rock", "Rock", "Lamp"};
  for (int e = 0; e < 6; ++e) element_with_brain(e, names[e], s.folder, "plain.brn", e == 0 ? "; none\n" : "");
  elements.current = 1;
  EXPECT_EQ(element_chooser(), 0) << "the last click, on the first cell";
  tool_test::expect_golden(last_screen().data(), "element_chooser");
}

// The brain editor: the working copy edited, then checks on leaving.
class BrainEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    text_editor_state.position = TextEditorPosition{};
    text_assign(brain_tools_state.save_as_name, "");
    for (TextValue& line : settings_files.curpaths_lines) text_assign(line, "");
  }
  void TearDown() override {
    for (TextValue& line : settings_files.curpaths_lines) text_assign(line, "");
  }
};

TEST_F(BrainEditor, LeavingChecksTheDeclarations) {
  struct Case {
    const char* what;
    std::string keys;
    const char* expected;  // parameter 0 afterwards (it was set to " 7")
    bool message;
  } cases[] = {
      {"a statement edited", "5 key down\n6 key down\n7 key down\n8 key down\n9 key down\n10 key end\n11 type +1\n",
       " 7", false},
      {"a comment edited", "5 key end\n6 type  fast\n", " 7", false},
      {"a default changed", "5 key down\n6 key down\n7 key end\n8 type 0\n", " 30", true},
  };
  for (const Case& c : cases) {
    text_editor_state.position = TextEditorPosition{};
    const std::string log = log_path();
    {
      ToolSession s(c.keys + "20 key esc\n", log);
      element_with_brain(0, "Car", s.folder, "car.bra", kRacingCar);
      parameter_value_set(0, 0, make_text(" 7"));
      brain_editor(0);
      EXPECT_EQ(value(0, 0), c.expected) << c.what;
    }
    const std::string messages = test_support::read_file(log);
    EXPECT_EQ(messages.find("A brain's header modification has occurred, so the|Car|element configuration (if any) "
                            "was reset.|To cofigure again the element, enter the Info panel for it") !=
                  std::string::npos,
              c.message)
        << c.what << "\n" << messages;
    EXPECT_EQ(messages.find("ERROR"), std::string::npos) << c.what << "\n" << messages;
  }
}

TEST_F(BrainEditor, ACompileErrorIsShownWithItsLineOnLeaving) {
  const std::string log = log_path();
  {
    // Line 6 becomes "speed = laps +": the compiler stops there. The first
    // answer goes back to the line, the second leaves.
    ToolSession s("5 key down\n6 key down\n7 key down\n8 key down\n9 key down\n10 key end\n11 type  +\n"
                  "20 key esc\nanswer 1\n40 key esc\nanswer 2\n",
                  log);
    element_with_brain(0, "Car", s.folder, "car.bra", kRacingCar);
    brain_editor(0);
  }
  const std::string messages = test_support::read_file(log);
  const size_t first = messages.find("message: 'Car' brain ERROR!|Line 6: ");
  ASSERT_NE(first, std::string::npos) << messages;
  EXPECT_NE(messages.find("message: 'Car' brain ERROR!|Line 6: ", first + 1), std::string::npos)
      << "asked again after going back\n" << messages;
}

TEST_F(BrainEditor, SaveAsCleansTheName) {
  struct Case {
    const char* what;
    std::string typed;
    const char* file;
    const char* answer;  // to the overwrite question
    bool saved;
  } cases[] = {
      {"blanks and points dropped", "My Car.2", "MyCar2.brn", "", true},
      {"eight characters at most", "abcdefghij", "abcdefgh.brn", "", true},
      {"an existing brain, CONTINUE", "old", "old.brn", "answer 1\n", true},
      {"an existing brain, ABORT", "old", "old.brn", "answer 2\n", false},
  };
  for (const Case& c : cases) {
    text_assign(brain_tools_state.save_as_name, "");
    ToolSession s("5 key f2\n8 type " + c.typed + "\n12 key enter\n" + c.answer + "30 key esc\n");
    std::filesystem::create_directories(s.folder + "brains");
    test_support::write_file(s.folder + "brains/old.brn", "old brain\r\n");
    element_with_brain(0, "Car", s.folder, "car.bra", kRacingCar);
    brain_editor(0);
    const std::string saved = test_support::read_file(s.folder + "brains/" + c.file);
    EXPECT_EQ(saved == test_support::read_file(s.folder + "car.bra"), c.saved) << c.what << ": " << saved;
    EXPECT_EQ(saved.empty(), false) << c.what;
  }
  EXPECT_EQ(text_string(brain_save_name(make_text("a-b_c d9"))), "abcd9");
  // The name is kept for the next save in the same launch.
  EXPECT_EQ(text_string(brain_tools_state.save_as_name), "old");
}

// F1 and CONTINUE: the library brain chosen in the picture browser is copied
// to a fresh working copy, the library file is left alone, and the new
// declarations open the parameter editor; the editor goes on with the copy.
TEST_F(BrainEditor, AnotherBrainFromTheLibrary) {
  const std::string library = "; Library brain\r\nuserint n = 4\r\n; count\r\n";
  ToolSession s("5 key f1\nanswer 1\n" + click(30, 120, 140) + "60 key esc\n80 key esc\n");
  std::filesystem::create_directories(s.folder + "brains");
  test_support::write_file(s.folder + "brains/lib.brn", library);
  text_assign(curpaths_line(kCurpathsBrain), s.folder + "brains/");
  element_with_brain(0, "Car", s.folder, "car.bra", kRacingCar);
  brain_editor(0);
  const std::string copy = field(0, kFieldBrain);
  EXPECT_NE(copy, s.folder + "car.bra");
  EXPECT_EQ(copy.rfind(s.folder + "brains/", 0), 0u) << copy;
  EXPECT_EQ(copy.substr(copy.size() - 4), ".bra") << copy;
  EXPECT_EQ(test_support::read_file(copy).rfind(library, 0), 0u);
  EXPECT_EQ(test_support::read_file(s.folder + "brains/lib.brn"), library);
  EXPECT_EQ(text_string(curpaths_line(kCurpathsBrain)), s.folder + "brains/lib.brn");
  EXPECT_EQ(parameter_count(0), 1);
  EXPECT_EQ(value(0, 0), " 4");
}

TEST_F(BrainEditor, AMissingWorkingCopyStartsFromTheTemplate) {
  ToolSession s("5 key esc\n");
  std::filesystem::create_directories(s.folder + "brains");
  test_support::write_file(s.folder + "brains/null_.brn", "; An empty brain\r\n");
  element_with_brain(0, "Car", s.folder, "gone.bra", "");
  brain_editor(0);
  EXPECT_EQ(test_support::read_file(s.folder + "gone.bra").rfind("; An empty brain\r\n", 0), 0u);
}

TEST_F(BrainEditor, AMissingExternalEditorIsToldAndTheOwnEditorOpens) {
  const std::string log = log_path();
  {
    ToolSession s("5 key end\n6 type  fast\n20 key esc\n", log);
    element_with_brain(0, "Car", s.folder, "car.bra", kRacingCar);
    text_assign(curpaths_line(kCurpathsExternalEditor), s.folder + "no_such_editor");
    brain_editor(0);
    EXPECT_NE(test_support::read_file(s.folder + "car.bra").find("; Racing car fast"), std::string::npos);
  }
  const std::string messages = test_support::read_file(log);
  EXPECT_NE(messages.find("The external brain editor|"), std::string::npos) << messages;
  EXPECT_NE(messages.find("no_such_editor|was not found."), std::string::npos) << messages;
}

TEST_F(BrainEditor, AnExternalEditorIsWaitedFor) {
  const std::string log = log_path();
  {
    ToolSession s("", log);
    element_with_brain(0, "Car", s.folder, "car.bra", kRacingCar);
    // The editor takes a moment before it changes the default: the check
    // after it sees the change only when the engine waited.
    const std::string editor = s.folder + "my editor.sh";
    test_support::write_file(editor, "#!/bin/sh\nsleep 0.3\nsed -i 's/laps = 3/laps = 5/' \"$1\"\n");
    std::filesystem::permissions(editor, std::filesystem::perms::owner_all);
    text_assign(curpaths_line(kCurpathsExternalEditor), editor);
    brain_editor(0);
    EXPECT_EQ(value(0, 0), " 5");
  }
  EXPECT_NE(test_support::read_file(log).find("A brain's header modification"), std::string::npos);
}

}  // namespace
