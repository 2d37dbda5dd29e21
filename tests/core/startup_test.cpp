// Start-up's configuration files and the dispatcher: runmode.ini, the
// display-mode choice with dsplmode.dat, quality.dat, host.ini, and the run
// modes with their loading, saving and completion marker.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "core/dispatcher.h"
#include "core/startup.h"
#include "headless_session.h"

using test_support::file_present;
using test_support::read_file;
using test_support::write_file;

namespace {
// Builds the eight bytes of dsplmode.dat, the mode code followed by the mask, in the machine's own
// byte order.
std::string words(uint32_t a, uint32_t b) {
  std::string s(8, '\0');
  std::memcpy(&s[0], &a, 4);
  std::memcpy(&s[4], &b, 4);
  return s;
}
// The four-byte form, as quality.dat holds it.
std::string word(uint32_t a) { return words(a, 0).substr(0, 4); }
}  // namespace

TEST(RunModeFile, LinesMissingFromTheEndReadAsEmptyOrZero) {
  // The second case stops in the middle of a line: 12 counts although no CR LF follows it, and the
  // two parameters after it read as 0.
  const struct {
    const char* bytes;  // nullptr: no file
    bool present;
    const char* project;
    int32_t mode, p1, p2, p3;
  } cases[] = {
      {"projects\\a.prj\r\n13\r\n7\r\n8\r\n9\r\n", true, "projects\\a.prj", 13, 7, 8, 9},
      {"projects\\a.prj\r\n5\r\n12", true, "projects\\a.prj", 5, 12, 0, 0},
      {"only.prj", true, "only.prj", 0, 0, 0, 0},
      {"", true, "", 0, 0, 0, 0},
      {nullptr, false, "", 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // Each case gets a session of its own, so the last one finds no runmode.ini left by those
    // before it.
    HeadlessSession s;
    if (c.bytes) write_file(s.folder + "runmode.ini", c.bytes);
    // The result tells only whether the file exists; an empty file still counts as present.
    EXPECT_EQ(runmode_read(), c.present);
    EXPECT_EQ(text_string(config_state.runmode.project), c.project);
    EXPECT_EQ(config_state.runmode.mode, c.mode);
    EXPECT_EQ(config_state.runmode.parameter[0], c.p1);
    EXPECT_EQ(config_state.runmode.parameter[1], c.p2);
    EXPECT_EQ(config_state.runmode.parameter[2], c.p3);
  }
}

TEST(DisplayModeChoice, WantedCodeFallsBackAndOnlyModesZeroAndOneWriteBack) {
  // The codes for 640 x 480, 800 x 600 and 1024 x 768 in 16 bits. Twice each code is the 32-bit
  // mode of the same size.
  constexpr uint32_t kLinux = 1 | 4 | 16;
  // A wanted code that is not in the mask is halved until one fits: 32 becomes 16, 8 becomes 4,
  // and 20 goes through 10, 5 and 2 to 1. The choice is written back only when the second line of
  // runmode.ini is exactly "0" or "1" and ends in CR LF.
  const struct {
    const char* runmode;       // nullptr: no runmode.ini
    int64_t dsplmode;          // -1: no dsplmode.dat
    uint32_t offered;
    int32_t code;
    bool written;
  } cases[] = {
      {"p\r\n1\r\n", 32, kLinux, 16, true},   // 32 bits fall back to the 16-bit mode of that size
      {"p\r\n0\r\n", 16, 1, 1, true},         // only 640 x 480 offered
      {"p\r\n1\r\n", 8, kLinux, 4, true},
      {"p\r\n1\r\n", -1, kLinux, 1, true},
      {"p\r\n3\r\n", 16, kLinux, 1, false},   // editors always use 640 x 480
      {"p\r\n13\r\n", 4, kLinux, 1, false},
      {"p\r\n01\r\n", 4, kLinux, 1, false},   // only the exact bytes "0" or "1" count
      {"p\r\n1", 4, kLinux, 1, false},        // no CR LF after the mode
      {"p", 4, kLinux, 1, false},             // no CR LF at all
      {nullptr, 16, kLinux, 16, false},       // the player keeps the choice
      {"p\r\n1\r\n", 0, kLinux, 1, true},     // a damaged file ends at 1
      {"p\r\n1\r\n", 0x80000000, kLinux, 16, true},
      {"p\r\n1\r\n", 20, kLinux, 1, true},    // two bits are no mode: halved down to 1
      {"p\r\n1\r\n", 32, 2 | 8 | 32, 1, true},  // 32-bit offers do not enter the mask
  };
  for (const auto& c : cases) {
    HeadlessSession s;
    if (c.runmode) write_file(s.folder + "runmode.ini", c.runmode);
    // 12345 can't be a mask, as masks here go no higher than 21, so a file that was rewritten
    // always differs from the one put there.
    const std::string before = c.dsplmode >= 0 ? words(uint32_t(c.dsplmode), 12345) : "";
    if (c.dsplmode >= 0) write_file(s.folder + "dsplmode.dat", before);
    SCOPED_TRACE(std::string(c.runmode ? c.runmode : "(none)") + " wanted " + std::to_string(c.dsplmode));
    EXPECT_EQ(display_mode_choose(c.offered), c.code);
    EXPECT_EQ(config_state.display_mode_code, c.code);
    // 21 is 1 | 4 | 16, the 16-bit codes. Bit 1 is set whatever is offered, so the halving always
    // has a place to stop: an offer of 2 | 8 | 32 leaves a mask of just 1.
    const uint32_t mask = 1 | (c.offered & 21);
    EXPECT_EQ(config_state.display_mode_mask, mask);
    // A missing file is compared as an empty string, so the case without dsplmode.dat can share
    // the checks below.
    const std::string after = file_present(s.folder + "dsplmode.dat") ? read_file(s.folder + "dsplmode.dat") : "";
    if (c.written) EXPECT_EQ(after, words(uint32_t(c.code), mask));
    else EXPECT_EQ(after, before);
  }
}

TEST(DisplayModeChoice, ModeSizesAndMouseClamp) {
  const struct {
    int32_t code, w, h, x, y;
  } cases[] = {{1, 640, 480, 639, 479}, {2, 640, 480, 639, 479}, {4, 800, 600, 799, 599},
               {8, 800, 600, 799, 599}, {16, 1024, 768, 900, 767}, {32, 1024, 768, 900, 767}};
  for (const auto& c : cases) {
    int32_t w, h;
    display_mode_size(c.code, w, h);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    // mouse_clamp takes no size; it gets its limits from the current mode code, which therefore
    // has to be set first.
    config_state.display_mode_code = c.code;
    // 900 is beyond the right edge of the two smaller sizes but inside 1024, so the widest modes
    // must leave x alone while y is still pulled back to 767.
    int32_t x = 900, y = 5000;
    mouse_clamp(x, y);
    EXPECT_EQ(x, c.x) << c.code;
    EXPECT_EQ(y, c.y) << c.code;
    x = -3;
    y = -1;
    mouse_clamp(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
  }
  // The mode code is shared with the tests that follow, so it goes back to 640 x 480.
  config_state.display_mode_code = 1;
}

TEST(QualityFile, ReadOnceThenDeletedAndWrittenBack) {
  HeadlessSession s;
  const std::string path = s.folder + "quality.dat";
  config_state.quality_word = 0;
  quality_read_and_delete();  // no file: the word stays
  EXPECT_EQ(config_state.quality_word, 0u);
  EXPECT_FALSE(file_present(path));

  write_file(path, word(0x1A35));
  // Reading uses the file up: the word is taken over and the file is gone afterwards, until
  // quality_write creates it again.
  quality_read_and_delete();
  EXPECT_EQ(config_state.quality_word, 0x1A35u);
  EXPECT_FALSE(file_present(path));

  config_state.quality_word = 0x0605;
  quality_write();
  EXPECT_EQ(read_file(path), word(0x0605));
  // A short file fills only the bytes it has.
  write_file(path, std::string("\x07", 1));
  // The word still holds 0x0605 from above. The result is 7 and not 0x0607, so the bytes a short
  // file lacks come out as zero and not as what was there before.
  quality_read_and_delete();
  EXPECT_EQ(config_state.quality_word, 7u);
  config_state.quality_word = 0;
}

TEST(HostIni, KeysValuesPathsAndMistakes) {
  HostIni ini;
  // The text mixes what the parser has to accept: a section name in another case, both line
  // endings, comments on their own line or after a value, and uneven blanks in a list. The mode
  // under [other] must not replace the one under [Display].
  host_ini_parse(
      "; automated run\n"
      "[Display]\r\n"
      "mode = headless   ; no window\n"
      "scale = 3\n"
      "integer_scaling = 1\n"
      "draw_threads = 3\n"
      "[automation]\n"
      "input = tests/in.txt\n"
      "capture = /tmp/frames\n"
      "capture_tics = 10, 60,90\n"
      "max_tics = 120\n"
      "messages = log.txt\n"
      "answer = second\n"
      "keys = keys.txt\n"
      "clock = virtual\n"
      "[other]\n"
      "mode = window\n",
      "/kit/", ini);
  EXPECT_EQ(ini.error, "");
  EXPECT_EQ(ini.host.mode, HostMode::headless);
  EXPECT_EQ(ini.host.scale, 3);
  EXPECT_TRUE(ini.host.integer_scaling);
  EXPECT_EQ(ini.draw_threads, 3);
  // Relative paths are joined to the folder given as the second argument; an absolute one such as
  // /tmp/frames is kept, and the capture folder gains a closing slash.
  EXPECT_EQ(ini.host.input_script, "/kit/tests/in.txt");
  EXPECT_EQ(ini.capture, "/tmp/frames/");
  EXPECT_EQ(ini.capture_tics, (std::vector<int32_t>{10, 60, 90}));
  EXPECT_EQ(ini.max_tics, 120);
  EXPECT_EQ(ini.messages, "/kit/log.txt");
  // The answer is given as a word and stored as a button number counted from 1.
  EXPECT_EQ(ini.answer, 2);
  EXPECT_EQ(ini.keys, "/kit/keys.txt");
  EXPECT_TRUE(ini.virtual_clock);

  const struct {
    const char* text;
    const char* error_part;
  } bad[] = {
      {"[display]\nmode = tv\n", "line 2: mode is"},
      {"[display]\nscale = 0\n", "scale is"},
      {"[display]\ndraw_threads = 0\n", "draw_threads is"},
      {"[automation]\nmax_tics = -1\n", "max_tics"},
      {"[automation]\ncapture_tics = 5, x\n", "capture_tics"},
      {"[automation]\nanswer = third\n", "answer is"},
      {"[display\n", "section"},
      {"just words\n", "key = value"},
  };
  for (const auto& b : bad) {
    HostIni i;
    host_ini_parse(b.text, "/kit/", i);
    EXPECT_NE(i.error.find(b.error_part), std::string::npos) << b.text << " gave " << i.error;
    EXPECT_EQ(i.host.mode, HostMode::window);  // a bad value keeps the default
  }
}

// ---------------------------------------------------------------------------
// The dispatcher with recording tasks.

namespace {
// The recording tasks append to this in the order they are called, so comparing the whole list
// checks order as well as presence.
std::vector<std::string> g_calls;
std::vector<std::string> g_boxes;

// Stands in for the message box: it keeps the text and buttons as "text [buttons]" and answers
// with the first button at once, so no test waits for a user.
int record_box(const TextValue& text, const TextValue& buttons) {
  g_boxes.push_back(text_string(text) + " [" + text_string(buttons) + "]");
  return 1;
}

// Gives each test an empty set of dispatcher tasks and puts the earlier set back afterwards. A
// test fills just the slots it needs; an empty slot is itself a case the dispatcher has to handle.
// The session member exists before SetUp runs, so its folder is ready for runmode_file.
class Dispatcher : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    g_boxes.clear();
    saved_ = dispatcher_tasks;
    dispatcher_tasks = DispatcherTasks{};
    set_message_box_hook(record_box);
  }
  void TearDown() override { dispatcher_tasks = saved_; }
  void runmode_file(const std::string& text) { write_file(session.folder + "runmode.ini", text); }

  HeadlessSession session;
  DispatcherTasks saved_{};
};

// Fills the slots for loading, saving and element selection with recorders. The last element index
// is fixed at 4, so a runmode.ini that asks for element 9 shows whether a mode lowers it.
void fill_loading() {
  dispatcher_tasks.configuration_load = [] { g_calls.push_back("configuration_load"); };
  dispatcher_tasks.configuration_save = [] { g_calls.push_back("configuration_save"); };
  dispatcher_tasks.project_load = [](const TextValue& p) { g_calls.push_back("project_load " + text_string(p)); };
  dispatcher_tasks.project_save = [](const TextValue& p) { g_calls.push_back("project_save " + text_string(p)); };
  dispatcher_tasks.brain_runtime_reset = [] { g_calls.push_back("brain_runtime_reset"); };
  dispatcher_tasks.last_element_index = [] { return int32_t(4); };
  dispatcher_tasks.current_element_set = [](int32_t e) { g_calls.push_back("current " + std::to_string(e)); };
}
}  // namespace

TEST_F(Dispatcher, ModeFourLoadsAndExitsWithoutSaving) {
  fill_loading();
  runmode_file("projects\\p.prj\r\n4\r\n9\r\n0\r\n0\r\n");
  EXPECT_EQ(dispatcher(), 0);
  // Element 9 is passed on as it is, although the last one is 4: mode 4 does not lower it.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"brain_runtime_reset", "configuration_load",
                                               "project_load projects\\p.prj", "current 9"}));
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_EQ(text_string(file_state.data_folder), session.folder + "data/");
  EXPECT_EQ(text_string(dispatcher_state.error_picture_path), session.folder + "data/error.bmp");
  EXPECT_FALSE(dispatcher_state.standalone_player);
}

TEST_F(Dispatcher, EditorsRunTheirTaskThenSaveOnlyWhereTheTableSays) {
  fill_loading();
  // Mode 4 has no task to run, and modes 1 and 14 take paths of their own, so they have separate
  // tests.
  for (int mode : {2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13}) {
    g_calls.clear();
    // Every slot gets the same recorder, so this shows that one task ran and when, not which slot
    // it came from.
    for (auto& t : dispatcher_tasks.task) t = [] { g_calls.push_back("task"); };
    runmode_file("p.prj\r\n" + std::to_string(mode) + "\r\n9\r\n");
    dispatcher();
    std::vector<std::string> want = {"brain_runtime_reset", "configuration_load", "project_load p.prj",
                                     // modes 3 and 5 lower the current element to the last one
                                     (mode == 3 || mode == 5) ? "current 4" : "current 9", "task"};
    // The expectation asks the same table the dispatcher is meant to follow. A change in which
    // modes save therefore passes here; what is checked is that the dispatcher obeys it, and saves
    // the configuration before the project.
    if (run_mode_saves(mode)) {
      want.push_back("configuration_save");
      want.push_back("project_save p.prj");
    }
    EXPECT_EQ(g_calls, want) << "mode " << mode;
  }
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(Dispatcher, AnEmptyTaskSlotSaysSoAndSavesNothing) {
  fill_loading();
  runmode_file("p.prj\r\n7\r\n0\r\n");
  EXPECT_EQ(dispatcher(), 0);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "This task is not available yet:|visual editor [ OK ]");
  // The project was loaded and its element selected, but no save comes after that, since no task
  // has run.
  EXPECT_EQ(g_calls.back(), "current 0");
}

TEST_F(Dispatcher, TestRunWritesTheCompletionMarkerOnlyAfterARun) {
  fill_loading();
  const std::string marker = session.folder + "temp/wasok.dat";
  // A marker from an earlier run must not pass for the result of this one, so the dispatcher has
  // to remove it before anything else can go wrong.
  write_file(marker, "stale");
  runmode_file("p.prj\r\n1\r\n0\r\n");
  dispatcher();  // no test run built: the old marker is gone and none is written
  EXPECT_FALSE(file_present(marker));
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "This task is not available yet:|test run [ OK ]");

  g_boxes.clear();
  g_calls.clear();
  dispatcher_tasks.task[1] = [] { g_calls.push_back("test_run"); };
  dispatcher_tasks.run_result_message = [] { g_calls.push_back("run_result_message"); };
  // The track takes 720 bytes per second and the division drops the rest: 7919 bytes are one short
  // of 11 seconds and are reported as 10.
  dispatcher_tasks.track_recorded_bytes = [] { return int32_t(7200 + 719); };
  dispatcher_tasks.track_save = [](const TextValue& p) {
    g_calls.push_back("track_save " + text_string(p));
    return true;
  };
  // runmode.ini is still in place from the first call, so the same mode runs again, this time with
  // a task in its slot.
  dispatcher();
  EXPECT_EQ(read_file(marker), "wasok\r\n");
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0],
            "A 10 seconds track was successfully recorded!|Use the 'Save Recorded Track As' tool to|save it as a "
            "new track-type element's aspect [ OK ]");
  // The loading calls come first in the list, so only the last three entries are compared.
  const std::vector<std::string> tail(g_calls.end() - 3, g_calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"test_run", "run_result_message",
                                            "track_save " + session.folder + "data/currtrck.i3d"}));
  // A test run stores its track and marker but leaves the project and configuration unsaved.
  EXPECT_FALSE(run_mode_saves(1));
}

TEST_F(Dispatcher, DisplayAreaSetupEditsFieldThirtySevenOfTheCurrentElement) {
  fill_loading();
  // The task gets the four numbers of the field and changes them in place; the dispatcher then
  // writes them back into the record.
  dispatcher_tasks.display_area_setup = [](int32_t a[4]) {
    for (int i = 0; i < 4; ++i) a[i] *= 2;
  };
  std::string record;
  // Fields are counted from 1, so 36 fillers put the area into field 37. The text after its fourth
  // number and the field behind it are there to show that the rewrite touches nothing else.
  for (int f = 1; f <= 36; ++f) record += "f" + std::to_string(f) + "|";
  record += "10/20/30/40/keep|f38";
  text_assign(text_values.element_table[2], record);
  // The first parameter, 2, selects the element whose record was filled above.
  runmode_file("p.prj\r\n14\r\n2\r\n");
  dispatcher();
  EXPECT_EQ(text_string(field_get(text_values.element_table[2], 37, '|')), "20/40/60/80/keep");
  EXPECT_EQ(text_string(field_get(text_values.element_table[2], 38, '|')), "f38");
  EXPECT_EQ(g_calls.back(), "project_save p.prj");
  // The element table is shared, so the record is emptied again for later tests.
  text_values.element_table[2].len = 0;
}

TEST_F(Dispatcher, WithoutRunmodeTheEngineIsThePlayer) {
  static bool variation = false;
  dispatcher_tasks.start_of_run_variation = [](bool on) { variation = on; };
  dispatcher_tasks.task[0] = [] { g_calls.push_back("player"); };
  // The loading slots are filled on purpose: if the dispatcher loaded anything for the player, it
  // would appear in g_calls.
  fill_loading();
  dispatcher();
  EXPECT_EQ(g_calls, std::vector<std::string>{"player"});  // nothing is loaded for the player
  EXPECT_TRUE(dispatcher_state.standalone_player);
  EXPECT_TRUE(variation);
  // The player uses the session folder itself for its data, where the other modes use data/ below
  // it.
  EXPECT_EQ(text_string(file_state.data_folder), session.folder);
  EXPECT_EQ(text_string(file_state.extraction_file), session.folder + "temp.tmp");
  dispatcher_state.standalone_player = false;
}

TEST_F(Dispatcher, KeysTypedBeforeTheTaskAreDropped) {
  // The script types at the first pump; the dispatcher empties the ring
  // before the task looks at it.
  HeadlessSession typed("1 type abc\n");
  // Starts at -1 because 0 means that no key was waiting; a task that never ran would otherwise
  // look like a pass.
  static int32_t seen = -1;
  dispatcher_tasks.task[10] = [] {
    take_key();
    seen = input_state.key_scancode;
  };
  // This session was created after the fixture's own, and the dispatcher works in its folder, so
  // runmode.ini has to go there and not through runmode_file.
  write_file(typed.folder + "runmode.ini", "p.prj\r\n10\r\n");
  dispatcher();
  EXPECT_EQ(seen, 0);
}

TEST_F(Dispatcher, InATestRunTheScriptsTicsAreTheRunsSteps) {
  // Nothing the dispatcher pumps before the run counts as a tic: the key of
  // tic 1 arrives at the run's first step, not before it.
  HeadlessSession scripted("1 key a\n3 key esc\n");
  static std::vector<int32_t> keys;
  keys.clear();
  dispatcher_tasks.task[1] = [] {
    // These run before the first automation_step, as a real run might clear its input, and must
    // not use up tic 1 either.
    flush_input();
    wait_mouse_release();
    for (int step = 1; step <= 3; ++step) {
      // The order matters: the step moves the script on to the next tic, the pump delivers that
      // tic's keys, and take_key then puts the first of them into key_scancode.
      automation_step();
      pump_messages();
      take_key();
      keys.push_back(input_state.key_scancode);
    }
  };
  write_file(scripted.folder + "runmode.ini", "p.prj\r\n1\r\n");
  dispatcher();
  // 0x1E is the scancode of A and 0x01 that of Escape. Tic 2 has nothing in the script, so its
  // step reads 0.
  EXPECT_EQ(keys, (std::vector<int32_t>{0x1E, 0, 0x01}));
  EXPECT_EQ(read_file(scripted.folder + "temp/wasok.dat"), "wasok\r\n");
}

TEST_F(Dispatcher, ASignalEndsAnEditorAsEscapeWouldAndNothingIsSaved) {
  // The engine's own signal handler turns SIGTERM into a close request at
  // the next pump: Escape is typed, waits give up, a question takes its
  // last answer (NO), and the editor's work is not saved afterwards.
  fill_loading();
  // The log path lies in the fixture's folder, because this session's own folder isn't known until
  // it has been constructed.
  HeadlessSession logged("", [&] {
    HostIni i;
    i.messages = session.folder + "log.txt";
    return i;
  }());
  static std::vector<std::string> seen;
  seen.clear();
  dispatcher_tasks.task[2] = [] {
    ::raise(SIGTERM);
    // Raising the signal only leaves a request; it takes effect in this pump, so the checks below
    // have to come after it.
    pump_messages();
    take_key();
    seen.push_back("key " + std::to_string(input_state.key_scancode));
    seen.push_back(input_wait() ? "waits" : "gives up");
    seen.push_back("answer " + std::to_string(user_message("Save the project?", "YES|NO")));
  };
  write_file(logged.folder + "runmode.ini", "p.prj\r\n2\r\n0\r\n");
  dispatcher();
  EXPECT_TRUE(input_state.end_requested);
  // The request stays set until it is cleared. Left on, it would keep the second run below from
  // saving, and would reach later tests.
  input_state.end_requested = false;
  EXPECT_EQ(seen, (std::vector<std::string>{"key 1", "gives up", "answer 2"}));
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "configuration_save"), 0);
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "project_save p.prj"), 0);
  EXPECT_NE(read_file(session.folder + "log.txt").find("message: Save the project?\r\nbuttons: YES|NO\r\nanswer: 2"),
            std::string::npos);
  // Without a request the same editor saves.
  g_calls.clear();
  dispatcher_tasks.task[2] = [] {};
  dispatcher();
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "project_save p.prj"), 1);
}

TEST(WindowCaption, ThirtyTwoCharactersWithTheBlanksDroppedForTheTitle) {
  // The title keeps 16 of the 32 characters. The blanks between its words stay; those that pad the
  // caption go.
  EXPECT_EQ(std::string(kWindowCaption).size(), 32u);
  EXPECT_EQ(host_title(kWindowCaption), "Glimmer Demo 1.0");
}
