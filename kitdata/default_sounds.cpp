// Writes the kit's sounds: "sounds/null_.wav", the file element records name
// when they have no sound (a tenth of a second of silence, never played), and
// "sounds/default_.wav", one second of a 441 Hz hum in whole cycles so that
// it loops without a click. 16-bit mono PCM at 22,050 Hz. Standard library only.
#include <cmath>

#include "kitdata/kitdata.h"
#include "kitdata/wave_file.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kRate = 22050;

}  // namespace

KITDATA_WRITER(default_sounds) {
  using namespace kitdata;
  write_file("sounds/null_.wav", wave_file(std::vector<int16_t>(kRate / 10, 0), kRate));

  // A fundamental with a softer octave above it, at about a third of full scale.
  std::vector<int16_t> hum(kRate);
  for (uint32_t i = 0; i < kRate; ++i) {
    const double t = double(i) / kRate;
    const double v = 0.7 * std::sin(2 * kPi * 441 * t) + 0.3 * std::sin(2 * kPi * 882 * t);
    hum[i] = int16_t(std::lround(10000 * v));
  }
  write_file("sounds/default_.wav", wave_file(hum, kRate));
}
