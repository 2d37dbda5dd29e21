// Writes the demo game's sounds, 16-bit mono PCM at 22,050 Hz: the engine
// (a looping growl in whole cycles, re-pitched by the cars' brains with
// their speed), the checkpoint chime, the lap bell, the countdown beep, the
// thump of a tree and the fanfare at the finish. Standard library only.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "kitdata/kitdata.h"
#include "kitdata/wave_file.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kRate = 22050;

// The samples scaled by gain, clamped to full scale, as a 16-bit WAVE file.
kitdata::Bytes wave_file(const std::vector<double>& samples, double gain) {
  std::vector<int16_t> pcm;
  pcm.reserve(samples.size());
  for (double s : samples) pcm.push_back(int16_t(std::lround(std::clamp(s * gain, -1.0, 1.0) * 32000)));
  return kitdata::wave_file(pcm, kRate);
}

// A deterministic noise source.
struct Noise {
  uint32_t state = 12345;
  double next() {
    state = state * 1664525u + 1013904223u;
    return double(state >> 8) / double(1u << 23) - 1.0;
  }
};

// The engine: 40 cycles of a 110.25 Hz growl (200 samples each, so the
// loop closes on a whole cycle): a pulse train through a few harmonics with
// an uneven firing order, and a little rumble that repeats with the loop.
std::vector<double> engine() {
  const int period = 200, cycles = 40;
  std::vector<double> out(static_cast<size_t>(period * cycles));
  Noise n;
  std::vector<double> rumble(static_cast<size_t>(period));
  for (double& r : rumble) r = n.next();
  for (size_t i = 0; i < out.size(); ++i) {
    const double phase = double(i % size_t(period)) / period;
    double v = 0;
    // Harmonics of the firing frequency, the odd ones stronger.
    const double amp[8] = {1.0, 0.55, 0.62, 0.3, 0.34, 0.16, 0.18, 0.08};
    for (int h = 1; h <= 8; ++h) v += amp[h - 1] * std::sin(2 * kPi * h * phase + h * 0.7);
    // Every other cycle a touch weaker: the beat of a four-cylinder engine.
    const double beat = (i / size_t(period)) % 2 ? 0.86 : 1.0;
    v = std::tanh(v * 0.9) * beat + 0.12 * rumble[i % size_t(period)];
    out[i] = v;
  }
  return out;
}

// Bell-like partials decaying at their own rates.
std::vector<double> bell(double seconds, const std::vector<std::pair<double, double>>& notes, double spacing) {
  std::vector<double> out(size_t(seconds * kRate), 0.0);
  for (size_t k = 0; k < notes.size(); ++k) {
    const double start = k * spacing, f = notes[k].first, a = notes[k].second;
    for (size_t i = size_t(start * kRate); i < out.size(); ++i) {
      const double t = double(i) / kRate - start;
      const double attack = std::min(1.0, t / 0.004);
      out[i] += a * attack *
                (std::sin(2 * kPi * f * t) * std::exp(-t * 4.0) + 0.4 * std::sin(2 * kPi * 2.76 * f * t) * std::exp(-t * 9.0) +
                 0.2 * std::sin(2 * kPi * 5.4 * f * t) * std::exp(-t * 16.0));
    }
  }
  return out;
}

// A short square-ish beep with soft edges.
std::vector<double> beep(double f, double seconds) {
  std::vector<double> out(static_cast<size_t>(seconds * kRate));
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = double(i) / kRate;
    const double env = std::min({1.0, t / 0.005, (seconds - t) / 0.03});
    out[i] = env * (std::sin(2 * kPi * f * t) + 0.3 * std::sin(2 * kPi * 3 * f * t));
  }
  return out;
}

// A dull thump: a falling sine and filtered noise.
std::vector<double> thump() {
  std::vector<double> out(static_cast<size_t>(0.45 * kRate));
  Noise n;
  double low = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = double(i) / kRate;
    low += 0.08 * (n.next() - low);
    const double f = 70 + 90 * std::exp(-t * 18);
    out[i] = std::exp(-t * 9) * (0.8 * std::sin(2 * kPi * f * t) + 1.6 * low) + 0.3 * std::exp(-t * 40) * n.next();
  }
  return out;
}

// Brass-like notes: a sawtooth through a softening envelope.
std::vector<double> fanfare() {
  const double notes[][3] = {{392.0, 0.0, 0.16}, {523.3, 0.16, 0.16}, {659.3, 0.32, 0.16}, {784.0, 0.48, 0.7}};
  std::vector<double> out(size_t(1.4 * kRate), 0.0);
  for (const auto& note : notes) {
    const double f = note[0], start = note[1], length = note[2];
    for (size_t i = size_t(start * kRate); i < out.size(); ++i) {
      const double t = double(i) / kRate - start;
      if (t > length + 0.25) break;
      const double env = std::min(1.0, t / 0.02) * (t < length ? 1.0 : std::exp(-(t - length) * 14));
      double v = 0;
      for (int h = 1; h <= 9; ++h) v += std::sin(2 * kPi * h * f * t) / h * std::exp(-h * 0.12);
      out[i] += env * v * 0.5;
    }
  }
  return out;
}

}  // namespace

KITDATA_WRITER(demo_sounds) {
  const std::string folder = "projects/demo/";
  kitdata::write_file(folder + "engine.wav", wave_file(engine(), 0.55));
  kitdata::write_file(folder + "chime.wav", wave_file(bell(0.9, {{1318.5, 0.6}, {1760.0, 0.5}}, 0.09), 0.7));
  kitdata::write_file(folder + "lapbell.wav",
                      wave_file(bell(1.6, {{784.0, 0.55}, {987.8, 0.5}, {1174.7, 0.5}, {1568.0, 0.45}}, 0.11), 0.6));
  kitdata::write_file(folder + "beep.wav", wave_file(beep(660, 0.22), 0.45));
  kitdata::write_file(folder + "thump.wav", wave_file(thump(), 0.8));
  kitdata::write_file(folder + "fanfare.wav", wave_file(fanfare(), 0.5));
}
