// The sound instructions as brains call them: element references checked,
// nothing done without a sound system or a sound, the rate factor's
// frequency, the once mode, the listener, and the suspension of the sound
// system. The device is OpenAL Soft's wave-file backend writing to a file.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "brain/instruction_table.h"
#include "core/arena.h"
#include "core/element_state.h"
#include "core/text_value.h"
#include "platform/audio/audio.h"
#include "project/project.h"
#include "scene/scene.h"
#include "simulation/simulation.h"
#include "support/test_support.h"

namespace {

// The environment is changed once per process, however many tests call this. It has to happen
// before the first sound_system_start, because OpenAL Soft takes its driver choice from this
// configuration.
void device_setup() {
  static std::once_flag once;
  std::call_once(once, [] {
    const std::string base = test_support::temp_folder();
    const std::string conf = base + "alsoft.conf";
    test_support::write_file(conf, "[general]\ndrivers = wave\n[wave]\nfile = " + base + "mix.wav\n");
    ::setenv("ALSOFT_CONF", conf.c_str(), 1);
    ::setenv("ALSOFT_LOGLEVEL", "0", 1);
  });
}

// A tenth of a second of silence, 16-bit mono at 22,050 Hz.
std::string short_wave() {
  std::string b;
  // WAV fields are little-endian: 22050 is 0x5622 and goes out as 22 56. u32 builds on this by
  // sending the low half first.
  const auto u16 = [&b](uint32_t v) { b += char(v & 0xFF), b += char((v >> 8) & 0xFF); };
  const auto u32 = [&u16](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  // 22,050 samples a second for 0.1 s is 2,205 samples, at two bytes each 4,410.
  const uint32_t data_size = 4410;
  b += "RIFF";
  // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the format chunk, 8 for the
  // data header, then the samples, 4,446 here.
  u32(36 + data_size);
  b += "WAVEfmt ";
  u32(16);
  // PCM, one channel, the sample rate, bytes per second (22,050 * 2), bytes per sample frame, bits
  // per sample.
  u16(1), u16(1), u32(22050), u32(44100), u16(2), u16(16);
  b += "data";
  u32(data_size);
  b.append(data_size, '\0');
  return b;
}

constexpr uint32_t kSoundHigh = 2u << 9 | 1u << 11;  // HIGH, mixing NORMAL

int32_t ref(int32_t i) { return int32_t(element_ref(i)); }

// Each test starts from four elements: 0 without a usable sound, 1 and 2 sharing the kit's
// one-second sound, 3 with the short one in once mode. The tests call run() themselves, so each
// chooses its own quality flags.
class SoundRoutines : public ::testing::Test {
 protected:
  void SetUp() override {
    device_setup();
    area_clear(Area::element_states);
    const std::string kit_sound = test_support::kit_folder() + "sounds/default_.wav";  // 1 s at 22,050 Hz
    short_ = test_support::temp_folder() + "short.wav";
    test_support::write_file(short_, short_wave());
    element(0, "./sounds/null_.wav", "4096/2/50/0");
    element(1, kit_sound, "4096/2/50/0");
    element(2, kit_sound, "4096/2/50/0");
    element(3, short_, "4096/2/50/1");
  }
  // The loop needs elements.last to find the texts to empty, so the count is reset only
  // afterwards.
  void TearDown() override {
    sound_system_stop();
    for (int32_t i = 0; i <= elements.last; ++i) text_assign(text_values.element_table[i], "");
    elements.last = -1;
    area_clear(Area::element_states);
  }
  // Writes a 40-field record joined by "|", in which only field 2 (sound) and field 38 (sound
  // parameters) differ from "0". elements.last is the highest index in use and only grows here.
  void element(int32_t i, const std::string& sound, const std::string& parameters) {
    std::vector<std::string> fields(40, "0");
    fields[2] = sound;
    fields[38] = parameters;
    std::string record;
    for (size_t k = 0; k < fields.size(); ++k) record += (k ? "|" : "") + fields[k];
    text_assign(text_values.element_table[i], record);
    if (i > elements.last) elements.last = i;
    element_state(i).flags = kFlagOn | kFlagVisible;
  }
  // The order matters: loading needs a started sound system, and the run start can only play
  // sounds already loaded.
  void run(uint32_t quality_flags) {
    sound_system_start(quality_flags);
    sound_load_elements();
    sound_run_start();
  }
  std::string short_;
};

// The instruction rows call these routines, under both names where there are two.
TEST_F(SoundRoutines, InstructionRowsNameTheRoutines) {
  const struct {
    const char* name;
    Routine routine;
  } rows[] = {
      {"play_sound", routines::play_sound},           {"stop_sound", routines::stop_sound},
      {"sound_status", routines::sound_status},       {"sound_mode_set", routines::sound_mode_set},
      {"samplerate_set", routines::samplerate_set},   {"sound_rate_set", routines::samplerate_set},
      {"listener", routines::listener},               {"hearer", routines::listener},
      {"stop_sound_system", routines::stop_sound_system}, {"restart_sound_system", routines::restart_sound_system},
  };
  for (const auto& r : rows) {
    const int i = instruction_find(r.name);
    // ASSERT ends the test on an unknown name, so a negative index never reaches instruction_row.
    ASSERT_GE(i, 0) << r.name;
    EXPECT_EQ(instruction_row(i).routine, r.routine) << r.name;
  }
}

// A factor of 4096 means the sound's own rate: frequency = 22050 * factor / 4096, truncated and
// held within 100 to 100,000. Factor 19 gives 102.28, so 102; factor 18 gives 96.9, which is
// raised to 100.
TEST_F(SoundRoutines, SamplerateSetGivesTheFrequencyOfTheRateFactor) {
  run(kSoundHigh);
  const struct {
    int32_t factor, frequency;
  } cases[] = {
      {4096, 22050}, {8192, 44100}, {2048, 11025}, {0, 100}, {18, 100}, {19, 102},
      {-4096, 100},  {INT_MAX, 100000}, {INT_MIN, 100},
  };
  const int32_t h = element_sound_handle(1);
  ASSERT_NE(h, 0);
  for (const auto& c : cases) {
    EXPECT_EQ(routines::samplerate_set(ref(1), c.factor, 0, 0, 0), 0);
    EXPECT_EQ(element_state(1).sound_rate_factor, c.factor);
    // The base frequency stays put, so factors do not pile up: 2048 straight after 8192 gives
    // 11025, not 22050.
    EXPECT_EQ(element_state(1).sound_frequency, 22050);
    EXPECT_EQ(sound_frequency(h), c.frequency) << c.factor;
  }
}

TEST_F(SoundRoutines, PlayStopStatusAndOnceMode) {
  run(kSoundHigh);
  // Element 3 plays once: not started with the run.
  EXPECT_EQ(routines::sound_status(ref(1), 0, 0, 0, 0), -1);
  EXPECT_EQ(routines::sound_status(ref(3), 0, 0, 0, 0), 0);
  EXPECT_EQ(routines::stop_sound(ref(1), 0, 0, 0, 0), 0);
  EXPECT_EQ(routines::sound_status(ref(1), 0, 0, 0, 0), 0);
  EXPECT_EQ(routines::play_sound(ref(1), 0, 0, 0, 0), 0);
  EXPECT_EQ(routines::sound_status(ref(1), 0, 0, 0, 0), -1);

  // Only bit 0 of the mode counts.
  const struct {
    int32_t mode;
    bool once;
  } modes[] = {{1, true}, {2, false}, {3, true}, {-2, false}, {-1, true}, {0, false}};
  // The expected values alternate, so from the second case on every call has to flip the flag.
  for (const auto& m : modes) {
    // An unrelated bit is set first to show that changing the mode leaves the other flags as they
    // are.
    element_state(2).flags |= 0x20000;
    routines::sound_mode_set(ref(2), m.mode, 0, 0, 0);
    EXPECT_EQ(bool(element_state(2).flags & kFlagSoundOnce), m.once) << m.mode;
    EXPECT_TRUE(element_state(2).flags & 0x20000);
  }

  // A sound that plays once ends by itself; set to loop it plays on.
  routines::play_sound(ref(3), 0, 0, 0, 0);
  EXPECT_EQ(routines::sound_status(ref(3), 0, 0, 0, 0), -1);
  // Waits at most 300 * 10 ms, three seconds, and leaves as soon as the status drops to 0.
  for (int i = 0; i < 300 && routines::sound_status(ref(3), 0, 0, 0, 0); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(routines::sound_status(ref(3), 0, 0, 0, 0), 0);
  routines::sound_mode_set(ref(3), 0, 0, 0, 0);
  routines::play_sound(ref(3), 0, 0, 0, 0);
  // 250 ms is over twice the clip's length, so a status of -1 afterwards can only come from
  // looping.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_EQ(routines::sound_status(ref(3), 0, 0, 0, 0), -1);

  // stop_sound leaves the sound of an element that is off alone.
  element_state(3).flags &= ~kFlagOn;
  routines::stop_sound(ref(3), 0, 0, 0, 0);
  EXPECT_EQ(routines::sound_status(ref(3), 0, 0, 0, 0), -1);
}

TEST_F(SoundRoutines, ListenerAndTheSuspendedSoundSystem) {
  run(kSoundHigh);
  EXPECT_EQ(sound_listener(), 0);
  routines::listener(ref(2), 0, 0, 0, 0);
  EXPECT_EQ(sound_listener(), 2);
  // Element 255 has no sound and lies beyond elements.last, yet it is accepted: only the range of
  // records limits the listener.
  routines::listener(ref(255), 0, 0, 0, 0);
  EXPECT_EQ(sound_listener(), 255);
  routines::listener(ref(256), 0, 0, 0, 0);  // past the records: unchanged
  EXPECT_EQ(sound_listener(), 255);

  // Element 2 is stopped while element 1 plays on, so the restart has one sound to bring back and
  // one to leave silent.
  routines::stop_sound(ref(2), 0, 0, 0, 0);
  EXPECT_EQ(routines::stop_sound_system(0, 0, 0, 0, 0), 0);
  EXPECT_FALSE(audio_present());
  EXPECT_EQ(routines::sound_status(ref(1), 0, 0, 0, 0), 0);
  // A play request during the suspension is dropped, not kept for later: element 2 is still silent
  // after the restart.
  routines::play_sound(ref(2), 0, 0, 0, 0);
  EXPECT_EQ(routines::restart_sound_system(0, 0, 0, 0, 0), 0);
  EXPECT_TRUE(audio_present());
  // The restart puts the listener back to element 0, from 255.
  EXPECT_EQ(sound_listener(), 0);
  EXPECT_EQ(routines::sound_status(ref(1), 0, 0, 0, 0), -1);
  EXPECT_EQ(routines::sound_status(ref(2), 0, 0, 0, 0), 0);
}

// Values that are no element reference, and elements without a sound or
// without a sound system, change nothing anywhere and give 0.
TEST_F(SoundRoutines, NothingHappensWithoutAnElementASoundOrASoundSystem) {
  // Besides plain numbers these include addresses outside the records on either side and one 4
  // bytes into a record, which is not a record's start.
  const int32_t bad_refs[] = {0, -1, 1, ref(0) - 1024, ref(0) + 4, ref(255) + 1024, INT_MIN, INT_MAX};
  for (uint32_t quality : {kSoundHigh, 0u}) {
    SCOPED_TRACE(quality);
    run(quality);
    // In the first pass this moves the listener off 0, so a bad reference that reset it would be
    // noticed.
    routines::listener(ref(1), 0, 0, 0, 0);
    // The whole area is copied, so the memcmp below also catches a stray write to some other
    // element's record.
    std::vector<uint8_t> before(area_base(Area::element_states),
                                area_base(Area::element_states) + area_size(Area::element_states));
    const int32_t listener = sound_listener();
    std::vector<int32_t> refs(std::begin(bad_refs), std::end(bad_refs));
    refs.push_back(ref(0));  // has no sound
    // Element 1 has a sound, so it belongs among the do-nothing cases only when no sound system
    // runs.
    if (!quality) refs.push_back(ref(1));
    for (int32_t r : refs) {
      EXPECT_EQ(routines::play_sound(r, 0, 0, 0, 0), 0);
      EXPECT_EQ(routines::stop_sound(r, 0, 0, 0, 0), 0);
      EXPECT_EQ(routines::sound_status(r, 0, 0, 0, 0), 0);
      EXPECT_EQ(routines::sound_mode_set(r, 1, 0, 0, 0), 0);
      EXPECT_EQ(routines::samplerate_set(r, 8192, 0, 0, 0), 0);
      // These two are real elements, and the listener needs no sound, so with a sound system the
      // call would rightly move it.
      if (r != ref(0) && r != ref(1)) {
        EXPECT_EQ(routines::listener(r, 0, 0, 0, 0), 0);
      }
    }
    EXPECT_EQ(sound_listener(), listener);
    EXPECT_EQ(std::memcmp(before.data(), area_base(Area::element_states), before.size()), 0);
    if (!quality) {
      EXPECT_EQ(routines::listener(ref(2), 0, 0, 0, 0), 0);
      EXPECT_EQ(sound_listener(), 0);
      // A restart does not bring up a device when the run was started with quality 0.
      EXPECT_EQ(routines::restart_sound_system(0, 0, 0, 0, 0), 0);
      EXPECT_FALSE(audio_present());
    }
  }
}

}  // namespace
