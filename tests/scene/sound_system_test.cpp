// Element sounds on the audio layer: start from the quality word, loading
// from the element records, the run's start, the per-frame selection and
// placement, suspension and pause. What the device plays is captured through
// OpenAL Soft's wave-file backend (sound_capture.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/arena.h"
#include "core/element_state.h"
#include "core/files.h"
#include "core/math_tables.h"
#include "core/text_value.h"
#include "platform/audio/audio.h"
#include "project/project.h"
#include "scene/scene.h"
#include "support/sound_capture.h"
#include "support/test_support.h"

namespace {

using namespace sound_capture;

constexpr int32_t kMetre = 512000;
constexpr int32_t kHalfTurn = 92160;
constexpr int32_t kQuarterTurn = 46080;

constexpr uint32_t quality(int32_t sound_quality, int32_t mixing) {
  return uint32_t(sound_quality) << 9 | uint32_t(mixing) << 11;
}

class ElementSounds : public ::testing::Test {
 protected:
  void SetUp() override {
    capture_setup();
    // The listener's orientation turns with the sine table.
    static bool tables = false;
    if (!tables) {
      text_assign(file_state.data_folder, test_support::kit_folder() + "data/");
      math_tables_load();
      tables = true;
    }
    area_clear(Area::element_states);
    folder_ = test_support::temp_folder();
    tone_ = folder_ + "tone.wav";
    test_support::write_file(tone_, tone_file_bytes(22050, 441));
  }
  void TearDown() override {
    sound_system_stop();
    for (int32_t i = 0; i <= elements.last; ++i) text_assign(text_values.element_table[i], "");
    elements.last = -1;
    area_clear(Area::element_states);
  }

  // Element i with a sound file and field 39, on or off, at (x, y, z) metres.
  void element(int32_t i, const std::string& sound, const std::string& parameters, bool on, double x = 0,
               double y = 0, double z = 0) {
    std::vector<std::string> fields(40, "0");
    fields[0] = "Sound " + std::to_string(i);
    fields[2] = sound;
    fields[38] = parameters;
    std::string record;
    for (size_t k = 0; k < fields.size(); ++k) record += (k ? "|" : "") + fields[k];
    text_assign(text_values.element_table[i], record);
    if (i > elements.last) elements.last = i;
    ElementState& s = element_state(i);
    s.flags = on ? kFlagOn | kFlagVisible : kFlagVisible;
    place(i, x, y, z);
  }
  void place(int32_t i, double x, double y, double z) {
    ElementState& s = element_state(i);
    s.position[0] = int32_t(x * kMetre);
    s.position[1] = int32_t(y * kMetre);
    s.position[2] = int32_t(z * kMetre);
  }
  // The listener's element 0, without a sound of its own.
  void listener_element() { element(0, "./sounds/null_.wav", "4096/2/50/0", true); }

  // Scene set-up and run start, as the run does them.
  void run(uint32_t quality_flags) {
    sound_system_start(quality_flags);
    sound_load_elements();
    sound_run_start();
  }
  // One frame: the update and the render pass's commit.
  void frame() {
    sound_frame_update();
    sound_commit();
  }
  Capture finish() {
    sound_system_stop();
    return capture_read();
  }

  std::string folder_, tone_;
};

TEST_F(ElementSounds, QualityBitsChooseTheRateOrNoSoundSystem) {
  struct Case {
    uint32_t quality;
    int32_t rate;  // 0: no sound system
  };
  const Case cases[] = {
      {quality(0, 1), 0}, {quality(0, 3), 0}, {quality(1, 1), 11025}, {quality(2, 0), 22050}, {quality(3, 2), 44100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quality);
    element(1, tone_, "8192/2/50/1/-20", true);
    element_state(1).sound_rate_factor = 77;
    run(c.quality);
    EXPECT_EQ(sound_system_present(), c.rate != 0);
    EXPECT_EQ(audio_present(), c.rate != 0);
    EXPECT_EQ(audio_rate(), c.rate);
    const ElementState& s = element_state(1);
    if (c.rate) {
      EXPECT_NE(element_sound_handle(1), 0);
      EXPECT_EQ(s.sound_number, 0);
      EXPECT_TRUE(s.flags & kFlagSoundOnce);
      continue;
    }
    // OFF creates nothing, and the sound operations change nothing.
    EXPECT_EQ(element_sound_handle(1), 0);
    EXPECT_EQ(s.sound_number, -1);
    EXPECT_FALSE(s.flags & kFlagSoundOnce);
    element_sound_rate_set(1, 4096);
    element_sound_mode_set(1, 1);
    element_sound_play(1);
    sound_listener_set(1);
    EXPECT_EQ(s.sound_rate_factor, 77);
    EXPECT_FALSE(s.flags & kFlagSoundOnce);
    EXPECT_FALSE(element_sound_playing(1));
    EXPECT_EQ(sound_listener(), 0);
    EXPECT_EQ(sound_silence(), 0);
    sound_system_resume();
    EXPECT_FALSE(audio_present());
  }
}

// A machine without a sound device: the wave backend fails without its
// output folder.
TEST_F(ElementSounds, NoDeviceLeavesTheRunSilent) {
  element(1, tone_, "4096/2/50/0", true);
  std::filesystem::remove_all(capture_setup().folder);
  run(quality(2, 1));
  std::filesystem::create_directories(capture_setup().folder);
  EXPECT_FALSE(sound_system_present());
  EXPECT_EQ(element_sound_handle(1), 0);
  EXPECT_EQ(element_state(1).sound_number, -1);
  frame();
  EXPECT_FALSE(element_sound_playing(1));
}

TEST_F(ElementSounds, SoundRecordSetsRateDistanceOnceFlagAndVolume) {
  struct Case {
    const char* parameters;
    int32_t rate_factor, frequency;
    float min_distance;
    bool once;
    int32_t volume;
  };
  const Case cases[] = {
      {"4096/2/50/0", 4096, 22050, 2, false, 0},
      {"8192/5/50/0/-20", 8192, 44100, 5, false, -2000},
      {"2048/1.5/0/1/-6", 2048, 11025, 1.5f, true, -600},
      {"4096/2/50/3/5", 4096, 22050, 2, true, 0},  // bit 0 of 3; louder than full is full
      {"0/2/50/0", 0, 100, 2, false, 0},
      {"18/2/50/0", 18, 100, 2, false, 0},          // 96 Hz
      {"20/2/50/0", 20, 107, 2, false, 0},
      {"100000000/2/50/0", 100000000, 100000, 2, false, 0},
      {"4096/2/50/0/-150", 4096, 22050, 2, false, -10000},
      {"", 0, 100, 0, false, 0},  // a record without field 39
  };
  int32_t i = 0;
  for (const Case& c : cases) element(++i, tone_, c.parameters, true);
  element_state(1).flags |= kFlagSoundOnce;  // cleared by a record without the flag
  run(quality(3, 1));
  i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameters);
    const ElementState& s = element_state(++i);
    const int32_t h = element_sound_handle(i);
    ASSERT_NE(h, 0);
    EXPECT_EQ(s.sound_number, 0);
    EXPECT_EQ(s.sound_rate_factor, c.rate_factor);
    EXPECT_EQ(s.sound_frequency, 22050);
    EXPECT_EQ(sound_frequency(h), c.frequency);
    EXPECT_EQ(sound_min_distance(h), c.min_distance);
    EXPECT_EQ(sound_max_distance(h), 1e8f);
    EXPECT_EQ(bool(s.flags & kFlagSoundOnce), c.once);
    EXPECT_EQ(sound_volume(h), c.volume);
  }
  EXPECT_EQ(sound_rate_frequency(8192, 22050), 44100);
  EXPECT_EQ(sound_rate_frequency(-8192, 22050), 100);
}

TEST_F(ElementSounds, ElementsWithoutAUsableSoundStaySilent) {
  test_support::write_file(folder_ + "truncated.wav", tone_file_bytes(22050, 441).substr(0, 60));
  test_support::write_file(folder_ + "text.wav", "not a sound\r\n");
  test_support::write_file(folder_ + "NULL_.WAV", tone_file_bytes(22050, 441));
  const std::string names[] = {
      "./sounds/null_.wav",
      test_support::kit_folder() + "sounds/null_.wav",  // a real, readable file
      folder_ + "NULL_.WAV",
      folder_ + "missing.wav",
      folder_ + "truncated.wav",
      folder_ + "text.wav",
      folder_,  // a folder
      "",
  };
  element(0, tone_, "4096/2/50/0", true);
  int32_t i = 0;
  for (const std::string& n : names) element(++i, n, "4096/2/50/0", true);
  element(++i, tone_, "4096/2/50/0", true);
  run(quality(2, 1));
  EXPECT_NE(element_sound_handle(0), 0);
  EXPECT_NE(element_sound_handle(i), 0);
  for (int32_t k = 1; k < i; ++k) {
    SCOPED_TRACE(names[k - 1]);
    EXPECT_EQ(element_sound_handle(k), 0);
    EXPECT_EQ(element_state(k).sound_number, -1);
    EXPECT_FALSE(element_has_sound(k));
  }
}

TEST_F(ElementSounds, KitDefaultSoundLoads) {
  element(1, test_support::kit_folder() + "sounds/default_.wav", "4096/2/50/0", true);
  run(quality(2, 1));
  ASSERT_NE(element_sound_handle(1), 0);
  EXPECT_EQ(element_state(1).sound_frequency, 22050);
  EXPECT_TRUE(element_sound_playing(1));
}

TEST_F(ElementSounds, RealWaveFilesLoadAsElementSounds) {
  REQUIRE_ASSETS();
  const struct {
    const char* file;
    int32_t rate;
  } files[] = {
      {"wav/float32.wav", 22050},          {"wav/speech22k.wav", 22050}, {"wav/sweep16stereo44k.wav", 44100},
      {"wav/tone8bit11k.wav", 11025},      {"wav/withlist22k.wav", 22050},
  };
  listener_element();
  int32_t i = 0;
  for (const auto& f : files) element(++i, test_support::assets_folder() + f.file, "4096/20/50/0", true, 0, 0, 1);
  run(quality(3, 3));
  i = 0;
  for (const auto& f : files) {
    SCOPED_TRACE(f.file);
    const int32_t h = element_sound_handle(++i);
    ASSERT_NE(h, 0);
    EXPECT_EQ(element_state(i).sound_frequency, f.rate);
    EXPECT_EQ(sound_frequency(h), f.rate);
  }
  frame();
  hold(200);
  EXPECT_GT(total_rms(finish()), 10);
}

// Phases of one capture, split by silencing the master volume (the sounds play
// on): the sound to the listener's left, then moved right, then the listener
// turned round, turned a quarter, moved past the sound, and turned by its
// child rotation. The frame's placement is committed while silent.
TEST_F(ElementSounds, SoundFollowsItsElementAndTheListenerItsElement) {
  struct Phase {
    const char* name;
    double sound_x, sound_z;
    double listener_x;
    int32_t listener_turn, child_turn;
    int side;  // -1 left, 1 right
  };
  const Phase phases[] = {
      {"to the left", -3, 0, 0, 0, 0, -1},
      {"element moved to the right", 3, 0, 0, 0, 0, 1},
      {"listener turned round", 3, 0, 0, kHalfTurn, 0, -1},
      {"listener facing -x, sound at +z", 0, 3, 0, kQuarterTurn, 0, 1},
      {"listener moved past the sound", 3, 0, 6, 0, 0, -1},
      {"listener turned round by its child rotation", 3, 0, 0, 0, kHalfTurn, -1},
  };
  listener_element();
  element(1, tone_, "4096/1/50/0", true);
  run(quality(3, 1));
  const int32_t master = sound_silence();
  for (const Phase& p : phases) {
    place(1, p.sound_x, 0, p.sound_z);
    place(0, p.listener_x, 0, 0);
    ElementState& l = element_state(0);
    l.rotation[1] = p.listener_turn;
    l.child_rotation[1] = p.child_turn;
    l.flags = p.child_turn ? l.flags | kFlagChildRotation : l.flags & ~kFlagChildRotation;
    frame();
    sound_unsilence(master);
    hold(200);
    sound_silence();
    hold(150);
  }
  EXPECT_TRUE(element_sound_playing(1));
  const Capture cap = finish();
  const auto spans = sounding_spans(cap);
  ASSERT_EQ(spans.size(), std::size(phases));
  for (size_t i = 0; i < spans.size(); ++i) {
    SCOPED_TRACE(phases[i].name);
    const double l = rms(cap.left, spans[i].middle()), r = rms(cap.right, spans[i].middle());
    EXPECT_GT(phases[i].side < 0 ? l : r, 3 * (phases[i].side < 0 ? r : l) + 10) << "left " << l << " right " << r;
  }
}

TEST_F(ElementSounds, RateFactorSetsThePitch) {
  listener_element();
  element(1, tone_, "8192/2/50/0", true, 0, 0, 1);
  run(quality(3, 1));
  const int32_t master = sound_silence();
  const struct {
    int32_t rate_factor;  // 0: as loaded
    double hz;
  } phases[] = {{0, 882}, {4096, 441}, {2048, 220.5}};
  for (const auto& p : phases) {
    if (p.rate_factor) element_sound_rate_set(1, p.rate_factor);
    frame();
    sound_unsilence(master);
    hold(250);
    sound_silence();
    hold(150);
  }
  const Capture cap = finish();
  const auto spans = sounding_spans(cap);
  ASSERT_EQ(spans.size(), std::size(phases));
  for (size_t i = 0; i < spans.size(); ++i)
    EXPECT_NEAR(tone_frequency(cap, spans[i].middle()), phases[i].hz, phases[i].hz * 0.01) << i;
}

// Sounds 1 to 5 at 10, 20, 5, 15 and 1 m from the listener: the first entry
// farther than the new sound gives its place, which is not the nearest ones.
// Sound 6 is near but stopped (plays once, so not started with the run),
// sound 7 near but its element is off: neither is selected.
TEST_F(ElementSounds, NearestSoundsReplaceTheFirstFartherEntry) {
  struct Case {
    int32_t mixing;
    std::vector<int32_t> selected;  // in the list's order
  };
  const Case cases[] = {
      {1, {5, 4}},
      {2, {5, 2, 3, 4}},
      {3, {1, 2, 3, 4, 5}},
      {0, {}},
  };
  const double distance[] = {10, 20, 5, 15, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mixing);
    listener_element();
    for (int32_t i = 1; i <= 5; ++i) element(i, tone_, "4096/" + std::to_string(i) + "/50/0", true, 0, 0, distance[i - 1]);
    element(6, tone_, "4096/6/50/1", true, 0, 0, 0.5);
    element(7, tone_, "4096/7/50/0", false, 0, 0, 0.5);
    run(quality(2, c.mixing));
    frame();
    ASSERT_EQ(sound_selected_count(), int32_t(c.selected.size()));
    for (size_t k = 0; k < c.selected.size(); ++k) {
      EXPECT_EQ(sound_selected_element(int32_t(k)), c.selected[k]) << k;
      EXPECT_EQ(sound_selected_distance(int32_t(k)), int64_t(distance[c.selected[k] - 1] * kMetre));
    }
    for (int32_t i = 1; i <= 7; ++i) {
      const bool selected = std::find(c.selected.begin(), c.selected.end(), i) != c.selected.end();
      // Unselected sounds of elements that are on are muted beyond their
      // minimum distance; at LOW nothing is touched.
      const float expected = selected || i == 7 || c.mixing == 0 ? 1e8f : float(i);
      EXPECT_EQ(sound_max_distance(element_sound_handle(i)), expected) << i;
    }
    EXPECT_FALSE(element_sound_playing(6));
    EXPECT_FALSE(element_sound_playing(7));
    sound_system_stop();
  }
}

// A sound heard at full range is muted, still playing, while two nearer ones
// (playing silently) take the two places of mixing NORMAL, and is heard
// again at the same level once they stop: three phases, the middle one silent.
TEST_F(ElementSounds, UnselectedSoundsAreMutedAndResume) {
  listener_element();
  element(1, tone_, "4096/1/50/0", true, 0, 0, 4);
  element(2, tone_, "4096/1/50/0/-100", false, 0, 0, 2);
  element(3, tone_, "4096/1/50/0/-100", false, 0, 0, 3);
  run(quality(2, 1));
  frame();
  hold(200);
  for (int32_t e : {2, 3}) {
    element_state(e).flags |= kFlagOn;
    element_sound_started(e);
  }
  frame();
  EXPECT_EQ(sound_selected_count(), 2);
  EXPECT_EQ(sound_selected_element(0), 3);
  EXPECT_EQ(sound_selected_element(1), 2);
  EXPECT_EQ(sound_max_distance(element_sound_handle(1)), 1.0f);
  hold(200);
  EXPECT_TRUE(element_sound_playing(1));
  for (int32_t e : {2, 3}) element_sound_stop(e);
  frame();
  EXPECT_EQ(sound_max_distance(element_sound_handle(1)), 1e8f);
  hold(200);
  const Capture cap = finish();
  const auto spans = sounding_spans(cap);
  ASSERT_EQ(spans.size(), 2u);
  const double first = rms(cap.left, spans[0].middle()) + rms(cap.right, spans[0].middle());
  const double second = rms(cap.left, spans[1].middle()) + rms(cap.right, spans[1].middle());
  EXPECT_NEAR(20 * std::log10(second / first), 0.0, 0.5);
}

TEST_F(ElementSounds, ElementOffAtTheStartIsSilentUntilStarted) {
  listener_element();
  element(1, tone_, "4096/2/50/0", false, 0, 0, 1);
  element(2, tone_, "4096/2/50/1", true, 0, 0, 1);  // plays once: not started with the run
  run(quality(2, 1));
  for (int i = 0; i < 3; ++i) frame();
  hold(200);
  EXPECT_FALSE(element_sound_playing(1));
  EXPECT_FALSE(element_sound_playing(2));
  Capture cap = finish();
  EXPECT_GT(cap.left.size(), 0u);
  EXPECT_EQ(total_rms(cap), 0.0);

  run(quality(2, 1));
  frame();
  element_state(1).flags |= kFlagOn;
  element_sound_started(1);
  frame();
  hold(200);
  EXPECT_TRUE(element_sound_playing(1));
  cap = finish();
  EXPECT_EQ(sounding_spans(cap).size(), 1u);
}

TEST_F(ElementSounds, OnAndOffStartAndStopSounds) {
  element(1, tone_, "4096/2/50/0", true);  // loops
  element(2, tone_, "4096/2/50/1", true);  // plays once
  run(quality(2, 1));
  element_sound_started(2);
  ASSERT_TRUE(element_sound_playing(1));
  ASSERT_TRUE(element_sound_playing(2));
  // off: the looping sound stops, the one that plays once runs on.
  for (int32_t e : {1, 2}) {
    element_sound_stopped(e);
    element_state(e).flags &= ~kFlagOn;
  }
  EXPECT_FALSE(element_sound_playing(1));
  EXPECT_TRUE(element_sound_playing(2));
  // on: from the beginning again.
  element_state(1).flags |= kFlagOn;
  element_sound_started(1);
  EXPECT_TRUE(element_sound_playing(1));
  // An element switched off without off (its on bit cleared) keeps its sound,
  // and stop_sound leaves the sound of an element that is off alone.
  element_state(1).flags &= ~kFlagOn;
  element_sound_stopped(1);
  element_sound_stop(1);
  EXPECT_TRUE(element_sound_playing(1));
}

TEST_F(ElementSounds, StopAndRestartKeepWhatWasPlaying) {
  listener_element();
  element(1, tone_, "4096/2/50/0", true);
  element(2, tone_, "4096/2/50/0", false);
  element(3, tone_, "4096/2/50/0", true);
  run(quality(2, 2));
  element_sound_stop(3);
  sound_listener_set(1);
  std::memset(area_base(Area::sound_marks), 7, 256);
  sound_system_suspend();
  EXPECT_FALSE(sound_system_present());
  EXPECT_FALSE(audio_present());
  const uint8_t* marks = area_base(Area::sound_marks);
  EXPECT_EQ(marks[0], 0);
  EXPECT_EQ(marks[1], 1);
  EXPECT_EQ(marks[2], 0);
  EXPECT_EQ(marks[3], 0);
  EXPECT_EQ(marks[255], 0);
  for (int32_t e = 0; e < 4; ++e) EXPECT_EQ(element_sound_handle(e), 0);
  sound_system_suspend();  // nothing to note: the marks stay
  EXPECT_EQ(marks[1], 1);

  sound_system_resume();
  ASSERT_TRUE(sound_system_present());
  EXPECT_EQ(audio_rate(), 22050);
  EXPECT_EQ(sound_listener(), 0);
  EXPECT_TRUE(element_sound_playing(1));
  EXPECT_FALSE(element_sound_playing(2));
  EXPECT_FALSE(element_sound_playing(3));
  EXPECT_NE(element_sound_handle(3), 0);

  // A restart while running keeps the sounds that play now.
  element_sound_play(3);
  element_sound_stop(1);
  sound_system_resume();
  EXPECT_FALSE(element_sound_playing(1));
  EXPECT_TRUE(element_sound_playing(3));

  sound_system_stop();
  EXPECT_FALSE(sound_system_present());
  EXPECT_EQ(element_sound_handle(3), 0);
  element_sound_play(3);
  EXPECT_FALSE(element_sound_playing(3));
}

// pause and save: the master volume silenced while the sounds play on, then
// given back as it was.
TEST_F(ElementSounds, PauseSilencesAndRestoresTheMasterVolume) {
  listener_element();
  element(1, tone_, "4096/2/50/0", true, 0, 0, 1);
  run(quality(2, 1));
  frame();
  audio_master_volume_set(-600);
  hold(200);
  const int32_t master = sound_silence();
  EXPECT_EQ(master, -600);
  EXPECT_EQ(audio_master_volume(), kVolumeSilent);
  hold(200);
  EXPECT_TRUE(element_sound_playing(1));
  sound_unsilence(master);
  EXPECT_EQ(audio_master_volume(), -600);
  hold(200);
  const Capture cap = finish();
  const auto spans = sounding_spans(cap);
  ASSERT_EQ(spans.size(), 2u);
  const double first = rms(cap.left, spans[0].middle()) + rms(cap.right, spans[0].middle());
  const double second = rms(cap.left, spans[1].middle()) + rms(cap.right, spans[1].middle());
  EXPECT_NEAR(20 * std::log10(second / first), 0.0, 0.5);
}

}  // namespace
