// Recorded tracks: the recording buffer with its pending step and its limit,
// the saved .i3d file, the test run's message and data/currtrck.i3d, playback
// forwards, looping and backwards on a TRACK element, play positions no step
// starts at, and a brain that records a path which a second run's brain
// plays back from the saved file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "brain/brain.h"
#include "core/arena.h"
#include "core/dispatcher.h"
#include "core/element_state.h"
#include "core/files.h"
#include "core/math_tables.h"
#include "core/headless_session.h"
#include "core/resource_table.h"
#include "core/user_messages.h"
#include "scene/scene.h"
#include "simulation/simulation.h"
#include "support/test_support.h"

namespace {

int32_t ref(int element) { return int32_t(element_ref(element)); }

void set_pose(int element, TrackStep pose) {
  ElementState& s = element_state(element);
  for (int i = 0; i < 3; ++i) {
    s.position[i] = pose.position[i];
    s.rotation[i] = pose.rotation[i];
  }
}

TrackStep pose_of(int element) {
  const ElementState& s = element_state(element);
  TrackStep p;
  for (int i = 0; i < 3; ++i) {
    p.position[i] = s.position[i];
    p.rotation[i] = s.rotation[i];
  }
  return p;
}

std::vector<TrackStep> steps_of(const std::string& bytes) {
  std::vector<TrackStep> steps(bytes.size() / sizeof(TrackStep));
  std::memcpy(steps.data(), bytes.data(), steps.size() * sizeof(TrackStep));
  return steps;
}

void expect_step(const TrackStep& got, const TrackStep& want) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(got.position[i], want.position[i]) << "position " << i;
    EXPECT_EQ(got.rotation[i], want.rotation[i]) << "rotation " << i;
  }
}

// Velocity and spin of an element as one step.
TrackStep motion_of(int element) {
  const ElementState& s = element_state(element);
  TrackStep m;
  for (int i = 0; i < 3; ++i) {
    m.position[i] = s.velocity[i];
    m.rotation[i] = s.spin[i];
  }
  return m;
}

// Element `element` becomes a TRACK element whose resource, in slot `slot`,
// is the track file as the loader reads it; its play position is the start.
const TrackEntry& track_element(int element, int slot, const std::string& file) {
  load_track(make_text(file), slot);
  ElementState& s = element_state(element);
  s.current_picture = s.first_picture = resource_addr(slot);
  const TrackEntry& entry = reinterpret_cast<const TrackEntry&>(resource_entry(slot));
  s.track_position = entry.start;
  return entry;
}

class Track : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(element_states(), 0, sizeof(ElementState) * kElements);
    std::memset(resource_entries(), 0, kResourceEntries * kResourceEntrySize);
    resource_slots_reset();
    track_recording_reset();
    folder = test_support::temp_folder();
  }
  std::string folder;
};

TEST_F(Track, ThreeCallsSaveTheFirstValuesThenTheChangesAndKeepTheLastPending) {
  const TrackStep poses[] = {
      {{512000, -3, 70}, {100, 184319, -5}},
      {{513000, -3, 10}, {150, 10, -5}},
      {{INT32_MAX, INT32_MIN, 0}, {-184320, 0, 7}},  // changes wrap like the words do
  };
  for (const TrackStep& p : poses) {
    set_pose(3, p);
    routines::track_record(ref(3), 0, 0, 0, 0);
  }
  EXPECT_EQ(track_recorded_bytes(), 72);
  const std::string file = folder + "three.i3d";
  ASSERT_TRUE(track_save(make_text(file)));
  const std::vector<TrackStep> steps = steps_of(test_support::read_file(file));
  ASSERT_EQ(test_support::read_file(file).size(), 72u);
  expect_step(steps[0], poses[0]);
  expect_step(steps[1], {{1000, 0, -60}, {50, -184309, 0}});
  expect_step(steps[2], {{int32_t(0x7FFFFFFFu - 513000u), int32_t(0x80000000u + 3u), -10},
                         {-184470, -10, 12}});
  // The third call's absolute values wait after the saved steps.
  const TrackStep* pending = reinterpret_cast<const TrackStep*>(area_base(Area::track_buffer) + 72);
  expect_step(*pending, poses[2]);

  // A reset starts again from absolute values; a bad element records nothing.
  routines::track_record_reset(0, 0, 0, 0, 0);
  EXPECT_EQ(track_recorded_bytes(), 0);
  for (int32_t bad : {0, ref(3) + 1, -1}) routines::track_record(bad, 0, 0, 0, 0);
  EXPECT_EQ(track_recorded_bytes(), 0);
  set_pose(3, poses[1]);
  routines::track_record(ref(3), 0, 0, 0, 0);
  ASSERT_TRUE(track_save(make_text(file)));
  ASSERT_EQ(test_support::read_file(file).size(), 24u);
  EXPECT_FALSE(track_save(make_text(folder + "no/such/folder/t.i3d")));
  expect_step(steps_of(test_support::read_file(file))[0], poses[1]);
}

TEST_F(Track, AFullBufferIgnoresFurtherCallsAndKeepsWhatItHolds) {
  constexpr int kRoom = 21844;  // steps, with room for the pending one after them
  for (int i = 0; i < kRoom + 5; ++i) {
    element_state(0).position[0] = i;
    routines::track_record(ref(0), 0, 0, 0, 0);
  }
  EXPECT_EQ(track_recorded_bytes(), kRoom * 24);
  const std::string file = folder + "full.i3d";
  ASSERT_TRUE(track_save(make_text(file)));
  const std::vector<TrackStep> steps = steps_of(test_support::read_file(file));
  ASSERT_EQ(steps.size(), size_t(kRoom));
  EXPECT_EQ(steps[0].position[0], 0);
  EXPECT_EQ(steps[kRoom - 1].position[0], 1);
}

namespace {
std::vector<std::string> g_boxes;
int record_box(const TextValue& text, const TextValue& buttons) {
  g_boxes.push_back(text_string(text) + " [" + text_string(buttons) + "]");
  return 1;
}
}  // namespace

TEST_F(Track, TheTestRunReportsWholeSecondsAndSavesCurrtrck) {
  HeadlessSession session;
  ::mkdir((session.folder + "data").c_str(), 0755);
  const DispatcherTasks saved = dispatcher_tasks;
  dispatcher_tasks = DispatcherTasks{};
  track_tasks_fill(dispatcher_tasks);
  // The test run: 30 tics of recording, one second.
  dispatcher_tasks.task[1] = [] {
    track_recording_reset();
    for (int i = 0; i < 30; ++i) {
      element_state(0).position[2] = 1000 * i;
      routines::track_record(ref(0), 0, 0, 0, 0);
    }
  };
  g_boxes.clear();
  set_message_box_hook(record_box);
  test_support::write_file(session.folder + "runmode.ini", "p.prj\r\n1\r\n0\r\n");
  dispatcher();
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0],
            "A 1 seconds track was successfully recorded!|Use the 'Save Recorded Track As' tool to|save it as a "
            "new track-type element's aspect [ OK ]");
  const std::string bytes = test_support::read_file(session.folder + "data/currtrck.i3d");
  ASSERT_EQ(bytes.size(), 720u);
  EXPECT_EQ(steps_of(bytes)[29].position[2], 1000);

  // A run that recorded nothing shows no message and leaves the old file.
  g_boxes.clear();
  dispatcher_tasks.task[1] = [] { track_recording_reset(); };
  dispatcher();
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_EQ(test_support::read_file(session.folder + "data/currtrck.i3d").size(), 720u);
  dispatcher_tasks = saved;
}

// The fixture track: step 0 (1000, 2000, 3000 / 10, 20, 30), step 1
// (1, 2, 3 / 4, 5, 6), step 2 (-7, -8, -9 / -10, -11, -12).
const TrackStep kStep1{{1, 2, 3}, {4, 5, 6}};
const TrackStep kStep2{{-7, -8, -9}, {-10, -11, -12}};
TrackStep negated(TrackStep s) {
  for (int i = 0; i < 3; ++i) {
    s.position[i] = -s.position[i];
    s.rotation[i] = -s.rotation[i];
  }
  return s;
}
std::string three_steps() { return test_support::fixtures_folder() + "tracks/three_steps.i3d"; }

TEST_F(Track, PlayForwardsThenLoopFromStepOne) {
  const TrackEntry& t = track_element(9, 20, three_steps());
  ASSERT_EQ(t.end - t.start, 72u);
  uint32_t& p = element_state(9).track_position;
  routines::track_play_reset(ref(9), 1, 0, 0, 0);
  EXPECT_EQ(p, t.start + 24);
  auto play = [](Routine r) { return r(ref(2), ref(9), 0, 0, 0); };
  EXPECT_EQ(play(routines::track_play), 0);
  expect_step(motion_of(2), kStep1);
  EXPECT_EQ(play(routines::track_play), 0);
  expect_step(motion_of(2), kStep2);
  EXPECT_EQ(p, t.end);
  // Past the last step: -1, and velocity and spin stay as they were.
  EXPECT_EQ(play(routines::track_play), -1);
  expect_step(motion_of(2), kStep2);
  EXPECT_EQ(p, t.end);
  // Looping starts again at step 1, not at the absolute step 0.
  EXPECT_EQ(play(routines::track_play_loop), -1);
  expect_step(motion_of(2), kStep1);
  EXPECT_EQ(play(routines::track_play_loop), 0);
  expect_step(motion_of(2), kStep2);
  EXPECT_EQ(play(routines::track_play_loop), -1);
  expect_step(motion_of(2), kStep1);
  // The position is the track element's: another element plays on from it.
  EXPECT_EQ(routines::track_play(ref(3), ref(9), 0, 0, 0), 0);
  expect_step(motion_of(3), kStep2);
}

TEST_F(Track, PlayBackwardsNegatesAndWrapsToTheLastStep) {
  const TrackEntry& t = track_element(9, 20, three_steps());
  uint32_t& p = element_state(9).track_position;
  auto back = [] { return routines::track_play_back(ref(2), ref(9), 0, 0, 0); };
  routines::track_play_reset(ref(9), 2, 0, 0, 0);
  EXPECT_EQ(back(), 0);
  expect_step(motion_of(2), negated(kStep2));
  EXPECT_EQ(back(), 0);
  expect_step(motion_of(2), negated(kStep1));
  EXPECT_EQ(p, t.start);
  EXPECT_EQ(back(), -1);
  expect_step(motion_of(2), negated(kStep2));
  EXPECT_EQ(p, t.start + 24);
  // From the end of forward play, backwards begins with the last step rather
  // than reading the step after it.
  p = t.end;
  EXPECT_EQ(back(), 0);
  expect_step(motion_of(2), negated(kStep2));
  EXPECT_EQ(p, t.start + 24);
}

TEST_F(Track, ResetOnlyToStepsInsideTheTrack) {
  const TrackEntry& t = track_element(9, 20, three_steps());
  uint32_t& p = element_state(9).track_position;
  const struct {
    int32_t n;
    uint32_t offset;
  } cases[] = {{2, 48}, {3, 48}, {-1, 48}, {INT32_MAX, 48}, {INT32_MIN, 48}, {0, 0}, {1, 24}};
  routines::track_play_reset(ref(9), 2, 0, 0, 0);
  for (const auto& c : cases) {
    routines::track_play_reset(ref(9), c.n, 0, 0, 0);
    EXPECT_EQ(p - t.start, c.offset) << "step " << c.n;
  }
}

TEST_F(Track, OnlyTrackElementsPlayAndPositionsOffTheStepsPlayNothing) {
  const TrackEntry& t = track_element(9, 20, three_steps());
  uint32_t& p = element_state(9).track_position;
  const TrackStep before{{11, 12, 13}, {14, 15, 16}};
  auto reset_motion = [&] {
    ElementState& s = element_state(2);
    for (int i = 0; i < 3; ++i) {
      s.velocity[i] = before.position[i];
      s.spin[i] = before.rotation[i];
    }
  };
  // Not a track: an element without a resource, one whose resource is
  // another kind, and references that are no element.
  std::memcpy(resource_entry(21).tag, "d3h.", 4);
  element_state(8).current_picture = resource_addr(21);
  element_state(7).current_picture = resource_addr(20) + 4;  // inside an entry, not at one
  for (int32_t not_track : {ref(5), ref(8), ref(7), 0, ref(9) + 2}) {
    reset_motion();
    for (Routine r : {routines::track_play, routines::track_play_loop, routines::track_play_back})
      EXPECT_EQ(r(ref(2), not_track, 0, 0, 0), 0);
    expect_step(motion_of(2), before);
  }
  // A bad element to play on.
  EXPECT_EQ(routines::track_play(12345, ref(9), 0, 0, 0), 0);
  EXPECT_EQ(p, t.start);

  // Play positions a brain wrote that are not at a step of this track.
  for (uint32_t bad : {t.start + 5, t.start - 24, 0u, t.end + 24, 0xFFFFFFF0u}) {
    SCOPED_TRACE(bad);
    reset_motion();
    p = bad;
    EXPECT_EQ(routines::track_play(ref(2), ref(9), 0, 0, 0), -1);
    expect_step(motion_of(2), before);
    p = bad;
    EXPECT_EQ(routines::track_play_loop(ref(2), ref(9), 0, 0, 0), -1);
    expect_step(motion_of(2), kStep1);
  }
}

TEST_F(Track, AMissingFileIsOneZeroStepThatLoopingNeverReadsPast) {
  const TrackEntry& t = track_element(9, 20, folder + "missing.i3d");
  ASSERT_EQ(t.end - t.start, 24u);
  uint32_t& p = element_state(9).track_position;
  element_state(2).velocity[0] = 77;
  EXPECT_EQ(routines::track_play(ref(2), ref(9), 0, 0, 0), 0);
  EXPECT_EQ(element_state(2).velocity[0], 0);
  element_state(2).velocity[0] = 77;
  EXPECT_EQ(routines::track_play_loop(ref(2), ref(9), 0, 0, 0), -1);
  EXPECT_EQ(element_state(2).velocity[0], 77) << "no step after the first";
  // Backwards there is nothing to play either: step 0 is absolute.
  for (uint32_t from : {t.end, t.start}) {
    p = from;
    EXPECT_EQ(routines::track_play_back(ref(2), ref(9), 0, 0, 0), -1);
    EXPECT_EQ(element_state(2).velocity[0], 77);
    EXPECT_EQ(p, from);
  }
}

// ---------------------------------------------------------------------------
// Brains: a run records a path, a second run plays it back from the file.

std::string write_brain(const std::string& folder, const std::string& name, const std::string& text) {
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  test_support::write_file(folder + name, crlf);
  return folder + name;
}

// Compiles the brains of elements 0 .. n - 1 with every record switched on.
void compile(const std::vector<std::string>& brains) {
  for (size_t i = 0; i < brains.size(); ++i) {
    text_assign(text_values.element_table[i], "E" + std::to_string(i) + "|a|s|" + brains[i] + "|0");
    element_state(int(i)).flags |= kFlagOn | kFlagVisible | kFlagCollisions;
  }
  g_boxes.clear();
  set_message_box_hook(record_box);
  compile_all_brains(int32_t(brains.size()));
  set_message_box_hook(nullptr);
  ASSERT_TRUE(g_boxes.empty()) << g_boxes[0];
}

// One tic: every element's brain once, in element order.
void pass(int elements) {
  for (int i = 0; i < elements; ++i) brain_call(&element_state(i), element_state(i).brain_entry);
}

TEST_F(Track, ABrainRecordsAPathThatAnotherBrainRetracesFromTheSavedFile) {
  text_assign(file_state.data_folder, test_support::kit_folder() + "data/");
  math_tables_load();
  constexpr int kTics = 40;
  const std::string recorder = write_brain(folder, "record.brn",
                                           "; records its own path while it curves and climbs\n"
                                           "var t = 0\n"
                                           "track_record(element)\n"
                                           "velocity_x_set(element, 3000 + t*50)\n"
                                           "velocity_z_set(element, 200*t - 4000)\n"
                                           "velocity_y_set(element, 10 - t)\n"
                                           "spin_y_set(element, 700 - t*30)\n"
                                           "spin_x_set(element, t)\n"
                                           "velocity_update(element)\n"
                                           "spin_update(element)\n"
                                           "t = t + 1\n");
  const std::string player = write_brain(folder, "play.brn",
                                         "; follows the track of the next element from step 1\n"
                                         "var started = 0\n"
                                         "var done = 0\n"
                                         "if started = 0\n"
                                         "track_play_reset(element#1, 1)\n"
                                         "started = 1\n"
                                         "endif\n"
                                         "if track_play(element, element#1) = 0\n"
                                         "velocity_update(element)\n"
                                         "spin_update(element)\n"
                                         "else\n"
                                         "done = done + 1\n"
                                         "endif\n");
  const std::string idle = write_brain(folder, "idle.brn", "; a track does nothing itself\n");

  // First run: the recording.
  const TrackStep start{{5 * 512000, 512000, -2 * 512000}, {1000, 2000, 3000}};
  set_pose(0, start);
  compile({recorder});
  std::vector<TrackStep> path;
  for (int i = 0; i < kTics; ++i) {
    pass(1);
    path.push_back(pose_of(0));
  }
  const std::string file = folder + "path.i3d";
  ASSERT_TRUE(track_save(make_text(file)));
  ASSERT_EQ(test_support::read_file(file).size(), size_t(kTics) * 24);

  // Second run: element 1 is a TRACK element of the saved file; element 0
  // starts where the track's absolute first step says.
  std::memset(element_states(), 0, sizeof(ElementState) * kElements);
  track_recording_reset();
  track_element(1, 0, file);
  set_pose(0, steps_of(test_support::read_file(file))[0]);
  compile({player, idle});
  for (int i = 0; i + 1 < kTics; ++i) {
    SCOPED_TRACE("tic " + std::to_string(i));
    pass(2);
    expect_step(pose_of(0), path[size_t(i)]);
  }
  // Past the end the element stops where the recording's last change took it.
  pass(2);
  expect_step(pose_of(0), path[kTics - 2]);
  EXPECT_EQ(element_state(0).last_variable, 1) << "started";
  EXPECT_EQ(element_state(0).variables[125], 1) << "done once";
  EXPECT_NE(path[kTics - 2].position[2], start.position[2]);
}

}  // namespace
