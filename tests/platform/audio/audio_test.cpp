// The audio layer against OpenAL Soft's wave-file backend: what the device
// mixes is written to a file, read back and measured (levels per channel,
// pitch by zero crossings). Phases of one capture are told apart by the
// silence between them, never by how long they lasted.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio.h"
#include "support/sound_capture.h"
#include "support/test_support.h"

namespace {

using namespace sound_capture;

double decibels(double a, double b) { return 20.0 * std::log10(a / b); }

// One second of a sine of `hz` whole cycles, so that it loops without a click.
WaveSound tone(int32_t rate, int hz, double amplitude = 12000) {
  WaveSound w;
  w.channels = 1;
  w.bits = 16;
  w.rate = rate;
  for (int i = 0; i < rate; ++i) {
    const int16_t v = int16_t(std::lrint(amplitude * std::sin(2 * kPi * hz * i / rate)));
    w.data.push_back(uint8_t(v & 0xFF));
    w.data.push_back(uint8_t((v >> 8) & 0xFF));
  }
  return w;
}

// A capture opens the device with the listener the engine's sound
// start sets up (doppler 1.2, rolloff 0.7) and ends with the mix read back.
class AudioCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    capture_setup();
    ASSERT_TRUE(audio_open(44100)) << "the wave-file backend did not open";
    listener_doppler_factor_set(1.2f, SoundApply::immediate);
    listener_rolloff_factor_set(0.7f, SoundApply::immediate);
  }
  void TearDown() override { audio_close(); }
  Capture finish() {
    audio_close();
    return capture_read();
  }
};

struct Vec {
  float x, y, z;
};

TEST_F(AudioCapture, PlacementDecidesTheLouderChannel) {
  struct Case {
    const char* name;
    Vec listener, front;
    SoundMode mode;
    Vec source;
    int side;  // -1 left, 1 right, 0 centre
  };
  const Case cases[] = {
      {"to the left", {0, 0, 0}, {0, 0, 1}, SoundMode::normal, {-3, 0, 0}, -1},
      {"to the right", {0, 0, 0}, {0, 0, 1}, SoundMode::normal, {3, 0, 0}, 1},
      {"listener turned round", {0, 0, 0}, {0, 0, -1}, SoundMode::normal, {-3, 0, 0}, 1},
      {"listener moved past the sound", {10, 0, 0}, {0, 0, 1}, SoundMode::normal, {7, 0, 0}, -1},
      {"head-relative ignores the listener", {10, 0, 0}, {0, 0, -1}, SoundMode::head_relative, {-3, 0, 0}, -1},
      {"no 3D processing", {0, 0, 0}, {0, 0, 1}, SoundMode::disabled, {-3, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    audio_close();
    ASSERT_TRUE(audio_open(44100));
    listener_rolloff_factor_set(0.7f, SoundApply::immediate);
    listener_position_set(c.listener.x, c.listener.y, c.listener.z, SoundApply::immediate);
    listener_orientation_set(c.front.x, c.front.y, c.front.z, 0, 1, 0, SoundApply::immediate);
    const int32_t s = sound_create(tone(22050, 441));
    sound_mode_set(s, c.mode, SoundApply::immediate);
    sound_position_set(s, c.source.x, c.source.y, c.source.z, SoundApply::immediate);
    sound_play(s, true);
    hold(200);
    const Capture cap = finish();
    const auto spans = sounding_spans(cap);
    ASSERT_EQ(spans.size(), 1u);
    const double l = rms(cap.left, spans[0].middle()), r = rms(cap.right, spans[0].middle());
    if (c.side == 0) {
      EXPECT_NEAR(decibels(l, r), 0.0, 0.5);
    } else {
      EXPECT_GT(c.side < 0 ? l : r, 4 * (c.side < 0 ? r : l) + 10) << "left " << l << " right " << r;
    }
  }
}

// Left, then moved right with a deferred change that must not be heard
// before the commit, then committed: three phases split by silence.
TEST_F(AudioCapture, SoundMovesRightWhenTheMoveIsCommitted) {
  const int32_t s = sound_create(tone(22050, 441));
  sound_position_set(s, -3, 0, 0, SoundApply::immediate);
  sound_play(s, true);
  hold(200);
  sound_stop(s);
  hold(150);
  sound_position_set(s, 3, 0, 0, SoundApply::deferred);
  sound_play(s, true);
  hold(200);
  sound_stop(s);
  hold(150);
  audio_commit();
  sound_play(s, true);
  hold(200);
  const Capture cap = finish();
  const auto spans = sounding_spans(cap);
  ASSERT_EQ(spans.size(), 3u);
  const int expected_side[3] = {-1, -1, 1};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const double l = rms(cap.left, spans[i].middle()), r = rms(cap.right, spans[i].middle());
    EXPECT_GT(expected_side[i] < 0 ? l : r, 4 * (expected_side[i] < 0 ? r : l) + 10) << "left " << l << " right " << r;
  }
}

TEST_F(AudioCapture, FrequencyAndDopplerSetThePitch) {
  struct Case {
    const char* name;
    int32_t frequency;  // -1: left at the file's own
    float velocity_z;   // of a sound 10 m ahead
    double expected_hz;
  };
  const double c = 343.3;
  const Case cases[] = {
      {"own frequency", -1, 0, 441},
      {"doubled", 44100, 0, 882},
      {"lowered", 11025, 0, 220.5},
      {"approaching at 50 m/s", -1, -50, 441 * c / (c - 1.2 * 50)},
      {"receding at 50 m/s", -1, 50, 441 * c / (c + 1.2 * 50)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    audio_close();
    ASSERT_TRUE(audio_open(44100));
    listener_doppler_factor_set(1.2f, SoundApply::immediate);
    const int32_t s = sound_create(tone(22050, 441));
    if (k.frequency >= 0) sound_frequency_set(s, k.frequency);
    sound_min_distance_set(s, 20, SoundApply::immediate);
    sound_position_set(s, 0, 0, 10, SoundApply::immediate);
    sound_velocity_set(s, 0, 0, k.velocity_z, SoundApply::immediate);
    sound_play(s, true);
    hold(250);
    const Capture cap = finish();
    const auto spans = sounding_spans(cap);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_NEAR(tone_frequency(cap, spans[0].middle()), k.expected_hz, k.expected_hz * 0.01);
  }
}

// Levels of a sound straight ahead, against the same sound at full volume
// within its minimum distance; nullopt: nothing may be heard.
TEST_F(AudioCapture, VolumesDistancesAndMuting) {
  struct Case {
    const char* name;
    int32_t volume, master;
    float min_distance, max_distance;
    SoundMode mode;
    float z;
    std::optional<double> expected_db;
  };
  const double roll = -0.7 * 20;  // dB per decade of distance beyond the minimum
  const Case cases[] = {
      {"reference", 0, 0, 1, 1e9f, SoundMode::normal, 0.5f, 0.0},
      {"volume -2000", -2000, 0, 1, 1e9f, SoundMode::normal, 0.5f, -20.0},
      {"volume -600", -600, 0, 1, 1e9f, SoundMode::normal, 0.5f, -6.0},
      {"master volume -2000", 0, -2000, 1, 1e9f, SoundMode::normal, 0.5f, -20.0},
      {"master volume silent", 0, -10000, 1, 1e9f, SoundMode::normal, 0.5f, std::nullopt},
      {"inside a minimum distance of 4", 0, 0, 4, 1e9f, SoundMode::normal, 3.0f, 0.0},
      {"16 m away", 0, 0, 1, 1e9f, SoundMode::normal, 16.0f, roll * std::log10(16.0)},
      {"16 m away, minimum 2", 0, 0, 2, 1e9f, SoundMode::normal, 16.0f, roll * std::log10(8.0)},
      {"16 m away, maximum 20", 0, 0, 1, 20, SoundMode::normal, 16.0f, roll * std::log10(16.0)},
      {"16 m away, maximum 10: muted", 0, 0, 1, 10, SoundMode::normal, 16.0f, std::nullopt},
      {"1e11 m away", 0, 0, 1, 1e8f, SoundMode::normal, 1e11f, std::nullopt},
      {"16 m away without 3D processing", 0, 0, 1, 10, SoundMode::disabled, 16.0f, 0.0},
  };
  double reference = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    audio_close();
    ASSERT_TRUE(audio_open(44100));
    listener_rolloff_factor_set(0.7f, SoundApply::immediate);
    audio_master_volume_set(c.master);
    const int32_t s = sound_create(tone(22050, 441));
    sound_volume_set(s, c.volume);
    sound_min_distance_set(s, c.min_distance, SoundApply::immediate);
    sound_max_distance_set(s, c.max_distance, SoundApply::immediate);
    sound_mode_set(s, c.mode, SoundApply::immediate);
    sound_position_set(s, 0, 0, c.z, SoundApply::immediate);
    sound_play(s, true);
    hold(200);
    EXPECT_TRUE(sound_playing(s));  // muted sounds still play
    const Capture cap = finish();
    const auto spans = sounding_spans(cap);
    if (!c.expected_db) {
      EXPECT_TRUE(spans.empty());
      EXPECT_EQ(rms(cap.left, {0, cap.left.size()}) + rms(cap.right, {0, cap.right.size()}), 0.0);
      continue;
    }
    ASSERT_EQ(spans.size(), 1u);
    const double level = rms(cap.left, spans[0].middle()) + rms(cap.right, spans[0].middle());
    if (reference == 0) reference = level;
    EXPECT_NEAR(decibels(level, reference), *c.expected_db, 0.5);
  }
}

// The engine mutes the sounds it does not position by shrinking their
// maximum distance to the minimum, deferred, and lets them play on muted.
// Phases: heard; shrunk but not committed (heard); committed (muted, still
// playing); widened again (heard). Stops between them leave silences.
TEST_F(AudioCapture, ShrunkMaximumDistanceMutesOnceCommitted) {
  const int32_t s = sound_create(tone(22050, 441));
  sound_position_set(s, 0, 0, 5, SoundApply::immediate);
  const auto phase = [s] {
    sound_play(s, true);
    hold(200);
    sound_stop(s);
    hold(150);
  };
  phase();
  sound_max_distance_set(s, sound_min_distance(s), SoundApply::deferred);
  EXPECT_EQ(sound_max_distance(s), kDefaultMaxDistance);  // not yet in effect
  phase();
  audio_commit();
  EXPECT_EQ(sound_max_distance(s), kDefaultMinDistance);
  sound_play(s, true);
  hold(200);
  EXPECT_TRUE(sound_playing(s));
  sound_stop(s);
  hold(150);
  sound_max_distance_set(s, 1e8f, SoundApply::deferred);
  audio_commit();
  sound_play(s, true);
  hold(200);
  const Capture cap = finish();
  EXPECT_EQ(sounding_spans(cap).size(), 3u);
}

TEST_F(AudioCapture, PlayOnceLoopStopAndResume) {
  WaveSound short_tone = tone(22050, 441);
  short_tone.data.resize(short_tone.data.size() / 10);  // 0.1 s
  const int32_t once = sound_create(short_tone);
  const int32_t loop = sound_create(short_tone);
  ASSERT_NE(once, 0);
  ASSERT_NE(loop, 0);
  EXPECT_FALSE(sound_playing(once));
  sound_play(once, false);
  sound_play(loop, true);
  EXPECT_TRUE(sound_playing(once));
  for (int i = 0; i < 500 && sound_playing(once); ++i) hold(10);
  EXPECT_FALSE(sound_playing(once));  // ended by itself
  EXPECT_TRUE(sound_playing(loop));
  sound_stop(loop);
  EXPECT_FALSE(sound_playing(loop));
  sound_play(loop, true);
  sound_play(loop, true);  // playing on, not restarted
  EXPECT_TRUE(sound_playing(loop));
  sound_rewind(loop);
  EXPECT_TRUE(sound_playing(loop));
  sound_play(once, false);  // an ended sound starts again
  EXPECT_TRUE(sound_playing(once));
}

TEST_F(AudioCapture, OutputRateFollowsTheSoundQuality) {
  const int32_t expected[4] = {11025, 11025, 22050, 44100};
  for (int32_t q = 0; q < 4; ++q) {
    SCOPED_TRACE(q);
    ASSERT_EQ(audio_rate_for_quality(q), expected[q]);
    ASSERT_TRUE(audio_open(audio_rate_for_quality(q)));
    EXPECT_EQ(audio_rate(), expected[q]);
    hold(50);  // some mixed output, so that the file holds data
    EXPECT_EQ(finish().rate, expected[q]);
  }
  EXPECT_EQ(audio_rate_for_quality(4), 0);
  EXPECT_FALSE(audio_open(0));
  EXPECT_FALSE(audio_present());
}

TEST_F(AudioCapture, ValuesAreClampedOrRefused) {
  const int32_t s = sound_create(tone(22050, 441));
  ASSERT_NE(s, 0);
  EXPECT_EQ(sound_own_frequency(s), 22050);
  EXPECT_EQ(sound_frequency(s), 22050);
  const struct {
    int32_t set, got;
  } frequencies[] = {{44100, 44100}, {50, kFrequencyMin}, {-5, kFrequencyMin}, {500000, kFrequencyMax}, {0, 22050}};
  for (auto f : frequencies) {
    sound_frequency_set(s, f.set);
    EXPECT_EQ(sound_frequency(s), f.got) << f.set;
  }
  const struct {
    int32_t set, got;
  } volumes[] = {{-2000, -2000}, {500, 0}, {-20000, -10000}};
  for (auto v : volumes) {
    sound_volume_set(s, v.set);
    EXPECT_EQ(sound_volume(s), v.got) << v.set;
    audio_master_volume_set(v.set);
    EXPECT_EQ(audio_master_volume(), v.got) << v.set;
  }
  sound_min_distance_set(s, 3, SoundApply::immediate);
  sound_max_distance_set(s, 30, SoundApply::immediate);
  for (float bad : {-1.0f, NAN, INFINITY}) {
    sound_min_distance_set(s, bad, SoundApply::immediate);
    sound_max_distance_set(s, bad, SoundApply::deferred);
  }
  audio_commit();
  EXPECT_EQ(sound_min_distance(s), 3.0f);
  EXPECT_EQ(sound_max_distance(s), 30.0f);

  WaveSound bad = tone(22050, 441);
  bad.channels = 3;
  EXPECT_EQ(sound_create(bad), 0);
  bad = tone(22050, 441);
  bad.bits = 12;
  EXPECT_EQ(sound_create(bad), 0);
  bad.bits = 16;
  bad.data.clear();
  EXPECT_EQ(sound_create(bad), 0);
}

TEST_F(AudioCapture, ReleasedAndStaleHandlesAreIgnored) {
  const int32_t first = sound_create(tone(22050, 441));
  sound_release(first);
  EXPECT_EQ(sound_frequency(first), 0);
  const int32_t second = sound_create(tone(11025, 441));  // takes the freed place
  ASSERT_NE(second, 0);
  EXPECT_NE(second, first);
  sound_volume_set(first, -3000);
  sound_frequency_set(first, 8000);
  sound_release(first);
  EXPECT_EQ(sound_volume(second), 0);
  EXPECT_EQ(sound_frequency(second), 11025);
  for (int32_t h : {0, -1, 1 << 30, second + 1}) {
    sound_play(h, true);
    EXPECT_FALSE(sound_playing(h));
  }
  ASSERT_TRUE(audio_open(44100));  // reopening releases every sound
  EXPECT_EQ(sound_frequency(second), 0);
  const int32_t third = sound_create(tone(22050, 441));
  EXPECT_NE(third, second);
  EXPECT_EQ(sound_frequency(third), 22050);
}

// A machine without a sound device: the device cannot be opened (the wave
// backend fails when its output folder is missing).
TEST(AudioWithoutDevice, EveryOperationDoesNothing) {
  const CaptureSetup& setup = capture_setup();
  std::filesystem::remove_all(setup.folder);
  EXPECT_FALSE(audio_open(22050));
  std::filesystem::create_directories(setup.folder);
  EXPECT_FALSE(audio_present());
  EXPECT_EQ(audio_rate(), 0);
  const int32_t s = sound_create(tone(22050, 441));
  EXPECT_EQ(s, 0);
  audio_master_volume_set(-10000);
  EXPECT_EQ(audio_master_volume(), 0);
  listener_position_set(1, 2, 3, SoundApply::deferred);
  listener_orientation_set(0, 0, 1, 0, 1, 0, SoundApply::immediate);
  listener_doppler_factor_set(1.2f, SoundApply::immediate);
  listener_rolloff_factor_set(0.7f, SoundApply::immediate);
  for (int32_t h : {s, 1}) {
    sound_frequency_set(h, 8000);
    sound_volume_set(h, -100);
    sound_min_distance_set(h, 2, SoundApply::immediate);
    sound_max_distance_set(h, 2, SoundApply::deferred);
    sound_mode_set(h, SoundMode::disabled, SoundApply::immediate);
    sound_position_set(h, 1, 2, 3, SoundApply::deferred);
    sound_velocity_set(h, 1, 2, 3, SoundApply::immediate);
    sound_play(h, true);
    sound_rewind(h);
    sound_stop(h);
    EXPECT_FALSE(sound_playing(h));
    EXPECT_EQ(sound_frequency(h), 0);
    EXPECT_EQ(sound_own_frequency(h), 0);
    EXPECT_EQ(sound_volume(h), 0);
    EXPECT_EQ(sound_min_distance(h), 0.0f);
    EXPECT_EQ(sound_max_distance(h), 0.0f);
    sound_release(h);
  }
  audio_commit();
  audio_close();
  // The same device opens once its output folder is back.
  EXPECT_TRUE(audio_open(22050));
  audio_close();
}

}  // namespace
