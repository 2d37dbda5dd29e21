// Writes the four math table files into data/: sinus.bin, sinusbig.bin,
// atan.bin and random.bin (from a fixed-seed generator, so builds repeat).
#include <cmath>

#include "kitdata/kitdata.h"

namespace {
constexpr double kPi = 3.14159265358979323846;

int32_t round_to_int(double v) { return static_cast<int32_t>(std::lround(v)); }
}  // namespace

KITDATA_WRITER(math_tables) {
  using namespace kitdata;
  Bytes big;
  for (int i = 0; i < 3600; ++i) put_u32(big, uint32_t(round_to_int(32768.0 * std::sin(i / 8.0 * kPi / 180.0))));
  write_file("data/sinusbig.bin", big);

  // 450 rows of 256 signed bytes; every byte of row d holds 128 x sin(d degrees),
  // limited to -127..127, so byte 256 d + 1 is the sine of d and byte
  // 256 (d + 90) + 255 its cosine.
  Bytes small;
  for (int d = 0; d < 450; ++d) {
    int v = round_to_int(128.0 * std::sin(d * kPi / 180.0));
    if (v > 127) v = 127;
    if (v < -127) v = -127;
    for (int k = 0; k < 256; ++k) put_u8(small, uint32_t(int8_t(v)) & 0xFF);
  }
  write_file("data/sinus.bin", small);

  Bytes atan;
  for (int i = 0; i < 720; ++i) put_u32(atan, uint32_t(round_to_int(1024.0 * std::tan(i / 8.0 * kPi / 180.0))));
  write_file("data/atan.bin", atan);

  Bytes rnd;
  uint32_t s = 0x2545F491u;
  for (int i = 0; i < 2000; ++i) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    put_u8(rnd, s >> 24);
  }
  write_file("data/random.bin", rnd);
}
