// Tests of the brain runtime that brain fixtures cannot show: the pass's
// element range and hooks, the start-of-run reset, the routines that reach
// other subsystems through hooks (pause, save, resume, video), the unsigned
// tic test, and starting programs without a shell.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "brain/brain.h"
#include "brain/brain_runtime_local.h"
#include "brain_harness.h"
#include "core/arena.h"
#include "core/config_files.h"
#include "core/dispatcher.h"
#include "core/files.h"
#include "project/project.h"
#include "support/test_support.h"

namespace {

// Every hook the runtime offers, recording what was called in order.
std::string g_calls;
// How many more times the video_playing hook answers yes; the video_start hook sets it.
int32_t g_playing_left = 0;
// The answer of the picking hook. The hooks here capture nothing, so what they give and record
// goes through these globals.
uint32_t g_pick_answer = 0;
int g_pick_asked = 0;

// Removes the hooks at both ends of a test, so they do not reach the next one even when an ASSERT
// leaves early.
struct HookScope {
  HookScope() {
    g_calls.clear();
    brain_runtime_hooks = BrainRuntimeHooks{};
  }
  ~HookScope() { brain_runtime_hooks = BrainRuntimeHooks{}; }
};

// sound_silence gives a recognisable value, and the tests expect the same one in unsilence, which
// shows that the routines hand it on.
void install_run_hooks() {
  BrainRuntimeHooks& h = brain_runtime_hooks;
  h.render_frame = [] { g_calls += "render "; };
  h.next_tic_reset = [] { g_calls += "deadline "; };
  h.sound_silence = []() -> int32_t {
    g_calls += "silence ";
    return -1234;
  };
  h.sound_unsilence = [](int32_t v) { g_calls += "unsilence(" + std::to_string(v) + ") "; };
  h.player_save = [](int32_t n) { g_calls += "save(" + std::to_string(n) + ") "; };
}

// A project of n elements running the counting helper brain.
brain_test::Project counting_project(int n) {
  // The elements share one brain file but count in their own variable runs. Some tests drop the
  // returned Project and look only at the element records and hooks.
  brain_test::Project p;
  p.brains.assign(size_t(n), test_support::fixtures_folder() + "brain_runtime/helpers/counter.brn");
  p.compile();
  return p;
}

// The cases fit two conditions: the tic, unsigned, is below the limit, and tic AND (n - 1) is 0.
// For n = 4 the mask is 3, so 96 gives -1 and 98, with bit 1 set, gives 0. For n = 3 the mask is
// 2, so 4 passes and 6 does not.
TEST(RuntimeEveryTics, LimitIsUnsignedAndStepsAreMasks) {
  struct Case {
    uint32_t tic;
    int32_t n, limit, expected;
  } cases[] = {
      {0, 4, 100, -1},
      {96, 4, 100, -1},
      {98, 4, 100, 0},
      {100, 4, 100, 0},
      {0x80000000u, 1, INT_MAX, 0},   // signed, INT_MIN < INT_MAX would give -1
      {0x80000000u, 1, -1, -1},
      {0xFFFFFFFFu, 1, -1, 0},        // the one tic not below 0xFFFFFFFF
      {5, 1, 0, 0},
      {0, 0, 10, -1},                  // n = 0: every bit tested, only tic 0
      {8, 0, 10, 0},
      {6, 3, 100, 0},                  // n not a power of two: tic AND 2
      {4, 3, 100, -1},
  };
  // The tic counter is global, so it is put back for the tests that follow.
  const uint32_t saved = tic_counter;
  for (const Case& c : cases) {
    tic_counter = c.tic;
    EXPECT_EQ(routines::every_tics(c.n, c.limit, 0, 0, 0), c.expected) << c.tic << " " << c.n << " " << c.limit;
  }
  tic_counter = saved;
}

// Elements 0 and 3 are left able to run, one at each end of the range, with a disabled one and one
// that is not on between them.
TEST(RuntimePass, RunsElementsUpToTheLastThatAreOnAndNotDisabled) {
  brain_test::Project p = counting_project(4);
  element_state(1).flags |= kFlagDisabled;
  element_state(2).flags &= ~kFlagOn;
  // Scene initialisation copies the last element's record above the last index.
  for (int i = 4; i < kElements; ++i) std::memcpy(&element_state(i), &element_state(3), sizeof(ElementState));
  // Set on every record so the check below can tell which ones the pass visits: it clears the flag
  // up to the last element, also on the two that do not run, and leaves it above.
  for (int i = 0; i < kElements; ++i) element_state(i).flags |= kFlagChildRotation;
  tic_counter = 7;
  brain_pass();
  EXPECT_EQ(tic_counter, 8u);
  const uint32_t runs[] = {1, 0, 0, 1, 0, 0};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(element_state(i).run_count, runs[i]) << i;
    EXPECT_EQ(element_state(i).flags & kFlagChildRotation, i <= 3 ? 0u : kFlagChildRotation) << i;
  }
  EXPECT_EQ(p.variable(3, "runs"), 1);
  // This record is a copy of element 3, on and not disabled, so only its index keeps it from
  // running.
  EXPECT_EQ(brain_test::variable_word(element_state(255), 0), 0);
}

// run_count and the variable runs are compared because they differ here: the pass raises the first
// for all five elements, while the second goes up only when the brain's own code runs.
TEST(RuntimePass, EntryWordsThatAreNotTheCompiledOnesAreCheckedAndThePassGoesOn) {
  brain_test::Project p = counting_project(5);
  const uint32_t entry = element_state(0).brain_entry;
  element_state(1).brain_entry = 0;           // no brain
  element_state(2).brain_entry = entry + 1;   // inside a brain, not an entry
  element_state(3).brain_entry = 0xFFFFFFF0u;  // outside the arena
  brain_pass();
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(element_state(i).run_count, 1u) << i;
    EXPECT_EQ(p.variable(i, "runs"), i == 0 || i == 4 ? 1 : 0) << i;
  }
  // A brain's own entry set back runs again.
  element_state(2).brain_entry = entry;
  brain_pass();
  // The first real run of element 2 and the second of element 4, so the bad entry has cost element
  // 2 just the earlier pass.
  EXPECT_EQ(p.variable(2, "runs"), 1);
  EXPECT_EQ(p.variable(4, "runs"), 2);
}

// A project is compiled first so that record 0 could run; setting last to -1 is what keeps it out
// of the pass.
TEST(RuntimePass, AnEmptyProjectRunsNothingButCountsTheTic) {
  counting_project(1);
  elements.last = -1;
  const uint32_t tic = tic_counter;
  brain_pass();
  EXPECT_EQ(element_state(0).run_count, 0u);
  EXPECT_EQ(tic_counter, tic + 1);
}

TEST(RuntimePass, PickingAsksTheSceneOnlyWhileABrainPicks) {
  HookScope hooks;
  counting_project(3);
  // Clears the picked element, which the first check expects to be 0.
  brain_runtime_reset();
  brain_runtime_hooks.visual_picked_get = []() -> uint32_t {
    ++g_pick_asked;
    return g_pick_answer;
  };
  g_pick_asked = 0;
  brain_compile.picking_flag = false;
  g_pick_answer = element_ref(2);
  brain_pass();
  // With the flag off the hook is not asked at all, though it has an answer ready.
  EXPECT_EQ(g_pick_asked, 0);
  EXPECT_EQ(brain_runtime().picked_element, 0u);
  brain_compile.picking_flag = true;
  brain_pass();
  EXPECT_EQ(brain_runtime().picked_element, element_ref(2));
  // None under the pointer keeps the previous one; so does a value that is no record.
  for (uint32_t answer : {0u, element_ref(1) + 4, 12345u}) {
    g_pick_answer = answer;
    brain_pass();
    EXPECT_EQ(brain_runtime().picked_element, element_ref(2)) << answer;
  }
  // One question from the first pass with the flag on and three from the loop.
  EXPECT_EQ(g_pick_asked, 4);
  // The flag is global and would make later tests' passes ask for a pick.
  brain_compile.picking_flag = false;
}

// The hooks write down the run count they see: 0 before the brain and 1 after it, so the count
// goes up between the two. Received data is applied once before the first element, and sending
// comes once after the last.
TEST(RuntimePass, NetworkStepsSurroundEachElementsBrain) {
  HookScope hooks;
  counting_project(2);
  BrainRuntimeHooks& h = brain_runtime_hooks;
  h.net_apply_received = [] { g_calls += "received "; };
  h.net_before_brain = [](int32_t i) {
    g_calls += "before" + std::to_string(i) + "(" + std::to_string(element_state(i).run_count) + ") ";
  };
  h.net_after_brain = [](int32_t i) {
    g_calls += "after" + std::to_string(i) + "(" + std::to_string(element_state(i).run_count) + ") ";
  };
  h.net_after_pass = [] { g_calls += "send "; };
  brain_pass();
  EXPECT_EQ(g_calls, "received before0(0) after0(1) before1(0) after1(1) send ");
}

// The fields are first filled with values that differ from their start values, so the reset has to
// write each one for the checks to hold.
TEST(RuntimeReset, StartsARunWithCleanState) {
  BrainRuntime& rt = brain_runtime();
  rt.globals[5] = 9;
  rt.io_first = 3;
  rt.io_last = 4;
  rt.stack_count = 7;
  rt.picked_element = element_ref(1);
  rt.exit_code = 5;
  rt.debug_value = 3;
  rt.debug_shown = 1;
  rt.video = VideoWindow{1, 2, 3, 4, 5};
  const uint32_t saved_quality = config_state.quality_word;
  // The engine flags are expected to start as this word, so it gets a pattern that nothing else
  // would leave there.
  config_state.quality_word = 0x00A5F00Du;
  brain_runtime_reset();
  // Put back before the checks, as the reset has already taken the value over.
  config_state.quality_word = saved_quality;
  EXPECT_EQ(rt.globals[5], 0);
  EXPECT_EQ(rt.io_first, 0);
  EXPECT_EQ(rt.io_last, 0);
  EXPECT_EQ(rt.stack_count, 0u);
  EXPECT_EQ(rt.picked_element, 0u);
  EXPECT_EQ(rt.exit_code, -1);
  EXPECT_EQ(rt.engine_flags, 0x00A5F00Du);
  EXPECT_EQ(routines::engine_get(0, 0, 0, 0, 0), int32_t(0x00A5F00D));
  EXPECT_EQ(rt.debug_shown, 0u);
  EXPECT_EQ(rt.video.width, 640);
  EXPECT_EQ(rt.video.height, 480);
  EXPECT_EQ(rt.video.repeat, 1);
}

// Bit 0 stands for the player and bit 1 for the configuration flag, and the mask is applied to
// both: 3 AND 2 gives 2. A flag of 2 does not count as set.
TEST(RuntimeRoutines, ExemodeReportsThePlayerAndTheConfigurationFlag) {
  struct Case {
    bool player;
    int32_t flag, mask, expected;
  } cases[] = {
      {false, 0, -1, 0}, {true, 0, -1, 1}, {false, 1, -1, 2}, {true, 1, -1, 3},
      {true, 1, 2, 2},   {true, 1, 1, 1},  {false, 2, -1, 0}, {true, 1, 0, 0},
  };
  const bool saved_player = dispatcher_state.standalone_player;
  const int32_t saved_flag = settings_files.kelpo_ini.exemode_value;
  for (const Case& c : cases) {
    dispatcher_state.standalone_player = c.player;
    settings_files.kelpo_ini.exemode_value = c.flag;
    EXPECT_EQ(routines::exemode(c.mask, 0, 0, 0, 0), c.expected) << c.player << " " << c.flag << " " << c.mask;
  }
  dispatcher_state.standalone_player = saved_player;
  settings_files.kelpo_ini.exemode_value = saved_flag;
}

TEST(RuntimeRoutines, PauseShowsTheFrameSilencesWaitsAndMovesTheDeadline) {
  HookScope hooks;
  install_run_hooks();
  routines::pause(0, 0, 0, 0, 0);  // the headless host without input gives up waiting
  // The order matters: the frame is drawn and the sound silenced before the wait, and the deadline
  // is moved last.
  EXPECT_EQ(g_calls, "render silence unsilence(-1234) deadline ");
  brain_runtime_hooks = BrainRuntimeHooks{};
  routines::pause(0, 0, 0, 0, 0);  // no hooks: only the wait
}

// Goes through the same routines twice, first outside the player, where nothing may happen, then
// in it. A single saved file, for number 3, is what resume can find.
TEST(RuntimeRoutines, SaveAndResumeWorkOnlyInThePlayer) {
  HookScope hooks;
  install_run_hooks();
  const std::string folder = test_support::temp_folder();
  test_support::write_file(folder + "curr3.dat", "saved");
  const TextValue saved_base = file_state.base_folder;
  text_assign(file_state.base_folder, folder);
  const bool saved_player = dispatcher_state.standalone_player;
  // Sets exit_code to -1, the value that shows no resume has taken place.
  brain_runtime_reset();

  dispatcher_state.standalone_player = false;
  routines::save_x(3, 0, 0, 0, 0);
  routines::save(0, 0, 0, 0, 0);
  routines::resume_x(3, 0, 0, 0, 0);
  EXPECT_EQ(g_calls, "");
  EXPECT_EQ(brain_runtime().exit_code, -1);

  dispatcher_state.standalone_player = true;
  routines::resume_x(4, 0, 0, 0, 0);
  routines::resume(0, 0, 0, 0, 0);
  // Neither number 4 nor the plain resume has a file in the folder, so the run is not ended.
  EXPECT_EQ(brain_runtime().exit_code, -1);
  routines::resume_x(3, 0, 0, 0, 0);
  // The file for number 3 exists, and the request to resume it shows as an exit code.
  EXPECT_EQ(brain_runtime().exit_code, -4);
  routines::save_x(3, 0, 0, 0, 0);
  // The saving takes place between silencing and unsilencing. Calls without effect add nothing, so
  // the resumes above have left no trace in the text.
  EXPECT_EQ(g_calls, "render silence save(3) unsilence(-1234) deadline ");
  g_calls.clear();
  routines::save(0, 0, 0, 0, 0);
  // The plain save goes the same way with the number 0.
  EXPECT_EQ(g_calls, "render silence save(0) unsilence(-1234) deadline ");

  dispatcher_state.standalone_player = saved_player;
  text_copy(file_state.base_folder, saved_base);
}

// Negative values show that nothing is cut off or changed on the way in and out, also for the
// engine flags, which the reset test reads as an unsigned word.
TEST(RuntimeRoutines, DebugAndEngineFlagsKeepTheirValues) {
  brain_runtime_reset();
  EXPECT_EQ(routines::debug(-7, 0, 0, 0, 0), -7);
  EXPECT_EQ(brain_runtime().debug_value, -7);
  EXPECT_EQ(brain_runtime().debug_shown, 1u);
  routines::engine_set(-2, 0, 0, 0, 0);
  EXPECT_EQ(routines::engine_get(0, 0, 0, 0, 0), -2);
}

TEST(RuntimeVideo, PlayGoesThroughTheVideoLayer) {
  HookScope hooks;
  const std::string folder = test_support::temp_folder();
  test_support::write_file(folder + "clip.avi", "not decoded here");
  BrainRuntimeHooks& h = brain_runtime_hooks;
  h.video_start = [](const TextValue& file, bool background, const VideoWindow& w) {
    // The folder is a temporary one, so only the name after the last slash is written down.
    const std::string name = text_string(file);
    g_calls += "start(" + name.substr(name.rfind('/') + 1) + (background ? ",task," : ",wait,") +
               std::to_string(w.left) + "," + std::to_string(w.top) + "," + std::to_string(w.width) + "," +
               std::to_string(w.height) + "," + std::to_string(w.repeat) + ") ";
    // Three answers of yes and then a no: a play that waits has to ask four times.
    g_playing_left = 3;
    return true;
  };
  h.video_playing = [] {
    g_calls += "playing ";
    return g_playing_left-- > 0;
  };
  h.video_stop = [] { g_calls += "stop "; };

  routines::play_set(10, 20, 320, 240, 2);
  const TextValue clip = make_text(folder + "clip.avi");
  video_play(clip, false);
  // Whatever was playing is stopped before the start, and the video is stopped once more when the
  // wait is over.
  EXPECT_EQ(g_calls, "stop start(clip.avi,wait,10,20,320,240,2) playing playing playing playing stop ");

  g_calls.clear();
  video_play(clip, true);
  // In the background there is no asking and no stop at the end: the call returns right after the
  // start.
  EXPECT_EQ(g_calls, "stop start(clip.avi,task,10,20,320,240,2) ");
  g_calls.clear();
  // Asks the hook once; the start above has set its answers anew, so the video still counts as
  // playing.
  EXPECT_EQ(routines::play_task_status(0, 0, 0, 0, 0), -1);
  routines::stop_task(0, 0, 0, 0, 0);
  EXPECT_EQ(g_calls, "playing stop ");

  g_calls.clear();
  video_play(make_text(folder + "missing.avi"), false);
  video_play(make_text(""), true);
  // A missing file or an empty name is turned down before any hook is called, so a video that is
  // playing would not be stopped either.
  EXPECT_EQ(g_calls, "");
  brain_runtime_hooks = BrainRuntimeHooks{};
  video_play(clip, false);  // without a video layer nothing happens
  EXPECT_EQ(routines::play_task_status(0, 0, 0, 0, 0), 0);
}

// Quotes group and are then removed. They may begin inside a word, so x"y z"w is the one argument
// xy zw; an empty pair still gives an empty argument, and a quote without its end runs to the end
// of the line.
TEST(RuntimeCommandLine, SplitsAtBlanksAndKeepsQuotedPartsWhole) {
  struct Case {
    const char* line;
    std::vector<std::string> args;
  } cases[] = {
      {"editor notes.txt", {"editor", "notes.txt"}},
      {"  a   b\tc  ", {"a", "b", "c"}},
      {"\"my editor\" \"a b.txt\"", {"my editor", "a b.txt"}},
      {"x\"y z\"w", {"xy zw"}},
      {"a \"\" b", {"a", "", "b"}},
      {"\"unclosed quote", {"unclosed quote"}},
      {"", {}},
      {"   ", {}},
  };
  for (const Case& c : cases) {
    std::string args[8];
    const int n = command_line_split(c.line, args, 8);
    EXPECT_EQ(std::vector<std::string>(args, args + n), c.args) << c.line;
  }
  std::string two[2];
  // The count given back is that of the places filled; arguments beyond the limit are dropped.
  EXPECT_EQ(command_line_split("a b c d", two, 2), 2);
}

TEST(RuntimeCommandLine, RunWaitsForTheProgramToEnd) {
  const std::string folder = test_support::temp_folder();
  // The shell here is just a program that is started, not a shell that reads
  // the command line: the script is one argument.
  EXPECT_TRUE(run_command_line("sh -c \"sleep 0.1; echo done > '" + folder + "waited.txt'\"", true));
  // The program writes the file after a sleep, so it can be there now only if the call waited.
  EXPECT_EQ(test_support::read_file(folder + "waited.txt"), "done\n");
  // Shell syntax in a command line is not interpreted: ">" is an argument of
  // touch, not a redirection.
  run_command_line("touch " + folder + "c >" + folder + "d", true);
  EXPECT_TRUE(test_support::file_present(folder + "c"));
  // A redirection would have created this file.
  EXPECT_FALSE(test_support::file_present(folder + "d"));
}

TEST(RuntimeCommandLine, ACommandThatCannotStartDoesNothing) {
  EXPECT_FALSE(run_command_line("glimmer-no-such-program --flag", true));
  // A failed start is reported even when the caller does not wait for the program.
  EXPECT_FALSE(run_command_line("glimmer-no-such-program", false));
  EXPECT_FALSE(run_command_line("", true));
  // An empty first argument names no program, although another argument follows.
  EXPECT_FALSE(run_command_line("\"\" x", true));
}

TEST(RuntimeCommandLine, RunTaskReturnsWhileTheProgramGoesOn) {
  const std::string folder = test_support::temp_folder();
  // The program waits for a file that only this test creates after run_task
  // has returned: a run_task that waited would never return.
  ASSERT_TRUE(run_command_line("sh -c \"while [ ! -e '" + folder + "go' ]; do sleep 0.01; done; touch '" + folder +
                                   "done'\"",
                               false));
  // Must be checked before the file go is written, since the task may finish at any moment after
  // that.
  EXPECT_FALSE(test_support::file_present(folder + "done"));
  test_support::write_file(folder + "go", "");
  // Waits (a bounded while) for the task to finish its work.
  ASSERT_TRUE(run_command_line("sh -c \"i=0; while [ ! -e '" + folder + "done' ] && [ $i -lt 3000 ]; do sleep 0.01; "
                               "i=$((i+1)); done\"",
                               true));
  EXPECT_TRUE(test_support::file_present(folder + "done"));
  brain_pass();  // collects the ended task
}

// Starts tasks up to the limit, lets them all end together, and shows that a place becomes free
// once its task has been reaped. The loops in the tasks are bounded, so they end by themselves if
// the test stops early.
TEST(RuntimeCommandLine, AtMostSixteenTasksRunAtOnceAndEndedOnesAreReaped) {
  const std::string folder = test_support::temp_folder();
  // Each task waits for the same file; the seventeenth is not started.
  const std::string wait = "sh -c \"i=0; while [ ! -e '" + folder + "go' ] && [ $i -lt 3000 ]; do sleep 0.01; "
                           "i=$((i+1)); done; touch '" + folder + "ended_'$$\"";
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(run_command_line(wait, false)) << i;
  // The sixteen tasks still wait for the file go, so no place can have become free by chance.
  EXPECT_FALSE(run_command_line(wait, false));
  test_support::write_file(folder + "go", "");
  // Once they have ended, their slots are free again.
  int ended = 0;
  for (int tries = 0; tries < 500 && ended < 16; ++tries) {
    // The files are counted afresh on each try. $$ is the process number of the shell, which gives
    // each task a file name of its own.
    ended = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      ended += entry.path().filename().string().rfind("ended_", 0) == 0;
    // A short command that is waited for serves as the pause between tries.
    if (ended < 16) run_command_line("sleep 0.01", true);
  }
  ASSERT_EQ(ended, 16);
  // A task writes its file just before its shell ends, so sixteen files do not yet mean sixteen
  // ended processes; reaping is repeated until none is left, with a bound on the tries.
  for (int tries = 0; tries < 500 && brain_runtime_local::tasks_running(); ++tries) {
    brain_runtime_local::tasks_reap();
    run_command_line("sleep 0.01", true);
  }
  EXPECT_FALSE(brain_runtime_local::tasks_running()) << "every ended task is reaped";
  EXPECT_TRUE(run_command_line("true", false));
  // Reaps the last task too, so that it does not run on into the next test.
  for (int tries = 0; tries < 500 && brain_runtime_local::tasks_running(); ++tries) {
    brain_runtime_local::tasks_reap();
    run_command_line("sleep 0.01", true);
  }
}

TEST(RuntimeCommandLine, TheRunStatementStartsItsLiteral) {
  // Brain lines are read in lower case, literals too: the program works in
  // the current folder, which is a fresh one here.
  const std::string folder = test_support::temp_folder();
  // The current folder belongs to the whole process, so it is kept here and put back before the
  // checks.
  const std::string engine_folder = std::filesystem::current_path().string();
  std::filesystem::current_path(folder);
  brain_test::Project p;
  p.brains.push_back(brain_test::write_brain("run(\"touch from_brain\")\n", "run.brn"));
  p.compile();
  EXPECT_EQ(p.messages, std::vector<std::string>{});
  brain_pass();
  std::filesystem::current_path(engine_folder);
  // Looked for right after the one pass, so the statement must have waited for touch to end.
  EXPECT_TRUE(test_support::file_present(folder + "from_brain"));
}

// Four lines are loaded into the six globals 0 to 5: "seven" counts as 0, the unended 8 is still
// read, and globals without a line become 0.
TEST(RuntimeGlobals, LoadTakesALastLineWithoutItsLineEnd) {
  const std::string folder = test_support::temp_folder();
  test_support::write_file(folder + "g.txt", "5\r\n-6\r\nseven\r\n8");
  brain_runtime_reset();
  routines::globals_io_set(2047, 2047, 0, 0, 0);
  routines::global_set(2047, 77, 0, 0, 0);
  routines::globals_io_set(0, 5, 0, 0, 0);
  // A value other than 0 shows that a global without a line of its own is really set to 0.
  brain_runtime().globals[4] = 44;
  globals_load_file(make_text(folder + "g.txt"));
  const int32_t expected[] = {5, -6, 0, 8, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(brain_runtime().globals[i], expected[i]) << i;
  // Lies outside the range 0 to 5, so the load must leave it alone.
  EXPECT_EQ(brain_runtime().globals[2047], 77);
  // A first number above the last saves and loads nothing.
  routines::globals_io_set(3, 1, 0, 0, 0);
  globals_save_file(make_text(folder + "none.txt"));
  // Holds both for a file that was not written and for an empty one.
  EXPECT_EQ(test_support::read_file(folder + "none.txt"), "");
}

// A load from something that is no regular file must change nothing, and a save must leave it what
// it is.
TEST(RuntimeGlobals, DevicesFifosAndFoldersAreTreatedAsMissingFiles) {
  const std::string folder = test_support::temp_folder();
  const std::string fifo = folder + "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(folder + "dir");
  brain_runtime_reset();
  routines::globals_io_set(0, 3, 0, 0, 0);
  // Values other than 0 tell a load that did nothing from one that found no numbers, which would
  // set the range to 0, as the test before this one shows.
  for (int i = 0; i < 4; ++i) brain_runtime().globals[i] = 10 + i;
  // Reading /dev/zero or a FIFO without a writer would never end; writing
  // over a device would replace it.
  for (const std::string& path : {std::string("/dev/zero"), fifo, folder + "dir", std::string("/dev/null")}) {
    globals_load_file(make_text(path));
    EXPECT_EQ(brain_runtime().globals[0], 10) << path;
  }
  globals_save_file(make_text(folder + "dir"));
  EXPECT_TRUE(std::filesystem::is_directory(folder + "dir"));
  globals_save_file(make_text(fifo));
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  // A regular file and a new one work as before.
  globals_save_file(make_text(folder + "new.txt"));
  // One number a line with CR LF ends, also after the last.
  EXPECT_EQ(test_support::read_file(folder + "new.txt"), "10\r\n11\r\n12\r\n13\r\n");
}

// The addresses come from a brain as plain numbers, so each routine has to check them itself. The
// test holds when all the calls return and global 0 is unchanged.
TEST(RuntimeGlobals, StringRoutinesTakeOnlyLiteralsOfTheStringPool) {
  const std::string folder = test_support::temp_folder();
  const TextValue saved_base = file_state.base_folder;
  // Points the base folder at an empty temporary one, away from the real files, until the calls
  // are done.
  text_assign(file_state.base_folder, folder);
  brain_runtime_reset();
  // Addresses that are no literal: a record, 0, the end of the pool, a number.
  const uint32_t pool_end = arena_addr(area_base(Area::string_pool)) + area_size(Area::string_pool);
  for (uint32_t addr : {element_ref(0), 0u, pool_end, 12345u, 0xFFFFFFFFu}) {
    routines::save_globals(int32_t(addr), 0, 0, 0, 0);
    routines::load_globals(int32_t(addr), 0, 0, 0, 0);
    routines::run_program(int32_t(addr), 0, 0, 0, 0);
    routines::play_video(int32_t(addr), 0, 0, 0, 0);
  }
  text_copy(file_state.base_folder, saved_base);
  EXPECT_EQ(brain_runtime().globals[0], 0);
}

}  // namespace
