// What the sound tests hear: OpenAL Soft's wave-file backend writes
// the device's mix to a file, which is read back and measured (levels per
// channel, pitch by zero crossings). Phases of one capture are told apart by
// the silences between them, never by how long they lasted.
#pragma once
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/wave_file.h"
#include "support/test_support.h"

namespace sound_capture {

constexpr double kPi = 3.14159265358979323846;

// OpenAL Soft reads its configuration once, at its first use in the process;
// every capture overwrites the same output file when the device opens.
struct CaptureSetup {
  std::string folder;  // holds the output file; removed to make the device fail
  std::string file;
};

inline const CaptureSetup& capture_setup() {
  static CaptureSetup setup;
  static std::once_flag once;
  std::call_once(once, [] {
    const std::string base = test_support::temp_folder();
    setup.folder = base + "out";
    setup.file = setup.folder + "/mix.wav";
    std::filesystem::create_directories(setup.folder);
    const std::string conf = base + "alsoft.conf";
    test_support::write_file(conf,
                             "[general]\n"
                             "drivers = wave\n"
                             "channels = stereo\n"
                             "sample-type = int16\n"
                             "stereo-mode = speakers\n"
                             "hrtf = false\n"
                             "dither = false\n"
                             "output-limiter = false\n"
                             "[wave]\n"
                             "file = " +
                                 setup.file + "\n");
    ::setenv("ALSOFT_CONF", conf.c_str(), 1);
    ::setenv("ALSOFT_LOGLEVEL", "0", 1);
  });
  return setup;
}

struct Capture {
  int32_t rate = 0;
  std::vector<int16_t> left, right;
};

struct Span {
  size_t begin = 0, end = 0;
  size_t size() const { return end - begin; }
  // The middle of the span, away from the fades at its start and end.
  Span middle() const { return {begin + size() / 10, end - size() / 10}; }
};

inline Capture capture_read() {
  Capture c;
  const std::string bytes = test_support::read_file(capture_setup().file);
  WaveSound w;
  if (!wave_read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), w) || w.bits != 16 || w.channels != 2)
    return c;
  c.rate = w.rate;
  const size_t frames = w.data.size() / 4;
  const int16_t* p = reinterpret_cast<const int16_t*>(w.data.data());
  for (size_t i = 0; i < frames; ++i) {
    c.left.push_back(p[2 * i]);
    c.right.push_back(p[2 * i + 1]);
  }
  return c;
}

// The stretches where something sounds, split at silences of at least 40 ms;
// stretches shorter than 50 ms (the fade of a gain change over one mixing
// period) are dropped.
inline std::vector<Span> sounding_spans(const Capture& c) {
  std::vector<Span> spans;
  const size_t gap = size_t(c.rate) / 25, shortest = size_t(c.rate) / 20;
  size_t begin = 0, last = 0;
  bool open = false;
  for (size_t i = 0; i < c.left.size(); ++i) {
    if (std::abs(c.left[i]) <= 2 && std::abs(c.right[i]) <= 2) continue;
    if (open && i - last > gap) {
      if (last + 1 - begin >= shortest) spans.push_back({begin, last + 1});
      open = false;
    }
    if (!open) begin = i, open = true;
    last = i;
  }
  if (open && last + 1 - begin >= shortest) spans.push_back({begin, last + 1});
  return spans;
}

inline double rms(const std::vector<int16_t>& v, Span s) {
  double sum = 0;
  for (size_t i = s.begin; i < s.end; ++i) sum += double(v[i]) * v[i];
  return s.size() ? std::sqrt(sum / double(s.size())) : 0.0;
}

inline double total_rms(const Capture& c) {
  return rms(c.left, {0, c.left.size()}) + rms(c.right, {0, c.right.size()});
}

// Pitch from the upward zero crossings of left + right, with hysteresis.
inline double tone_frequency(const Capture& c, Span s) {
  size_t first = 0, last = 0, crossings = 0;
  bool below = false;
  for (size_t i = s.begin; i < s.end; ++i) {
    const int v = c.left[i] + c.right[i];
    if (v < -200) below = true;
    if (below && v > 0) {
      below = false;
      if (crossings == 0) first = i;
      last = i;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  return double(crossings - 1) * c.rate / double(last - first);
}

// A RIFF WAVE file of one second of a sine of `hz` whole cycles (so that it
// loops without a click), 16-bit mono PCM.
inline std::string tone_file_bytes(int32_t rate, int hz, double amplitude = 12000) {
  std::string b;
  const auto u16 = [&b](uint32_t v) { b += char(v & 0xFF), b += char((v >> 8) & 0xFF); };
  const auto u32 = [&u16](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  const uint32_t data_size = uint32_t(rate) * 2;
  b += "RIFF";
  u32(36 + data_size);
  b += "WAVEfmt ";
  u32(16);
  u16(1), u16(1), u32(uint32_t(rate)), u32(uint32_t(rate) * 2), u16(2), u16(16);
  b += "data";
  u32(data_size);
  for (int i = 0; i < rate; ++i) u16(uint16_t(int16_t(std::lrint(amplitude * std::sin(2 * kPi * hz * i / rate)))));
  return b;
}

inline void hold(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace sound_capture
