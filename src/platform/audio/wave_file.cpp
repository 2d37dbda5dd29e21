// RIFF WAVE reading: walks the chunks inside the RIFF size, checks every
// size against the bytes present, converts wide and float samples to 16 bits.
#include "platform/audio/wave_file.h"

#include <cmath>
#include <cstring>

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// The sub-format identifier of the extensible form is the old format code
// followed by these fixed bytes.
constexpr uint8_t kSubformatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

uint16_t read_u16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t read_u32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

struct WaveFormat {
  uint16_t tag = 0;  // kFormatPcm or kFormatFloat once decoded
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint16_t block_align = 0;
  uint16_t bits = 0;
};

// Decodes a format chunk body of `size` bytes; false when it is too short,
// of an unsupported kind or inconsistent with itself.
bool format_decode(const uint8_t* body, uint32_t size, WaveFormat& f) {
  if (size < 16) return false;
  f.tag = read_u16(body);
  f.channels = read_u16(body + 2);
  f.rate = read_u32(body + 4);
  f.block_align = read_u16(body + 12);
  f.bits = read_u16(body + 14);
  if (f.tag == kFormatExtensible) {
    if (size < 40 || read_u16(body + 16) < 22) return false;
    const uint8_t* sub = body + 24;
    if (std::memcmp(sub + 2, kSubformatTail, sizeof kSubformatTail) != 0) return false;
    f.tag = read_u16(sub);
  }
  if (f.channels != 1 && f.channels != 2) return false;
  if (f.rate == 0 || f.rate > uint32_t(INT32_MAX)) return false;
  if (f.tag == kFormatPcm) {
    if (f.bits != 8 && f.bits != 16 && f.bits != 24 && f.bits != 32) return false;
  } else if (f.tag == kFormatFloat) {
    if (f.bits != 32 && f.bits != 64) return false;
  } else {
    return false;
  }
  return f.block_align == f.channels * (f.bits / 8);
}

int16_t float_to_16(double v) {
  if (!(v == v)) return 0;  // NaN
  if (v > 1.0) v = 1.0;
  if (v < -1.0) v = -1.0;
  return int16_t(std::lrint(v * 32767.0));
}

// One sample of `f` at `p` as a signed 16-bit value (formats wider than 16 bits).
int16_t sample_to_16(const WaveFormat& f, const uint8_t* p) {
  if (f.tag == kFormatFloat) {
    if (f.bits == 32) {
      float v;
      std::memcpy(&v, p, 4);
      return float_to_16(v);
    }
    double v;
    std::memcpy(&v, p, 8);
    return float_to_16(v);
  }
  // Wider PCM: the two most significant bytes of the little-endian sample.
  const int step = f.bits / 8;
  return int16_t(read_u16(p + step - 2));
}

}  // namespace

bool wave_read(const uint8_t* bytes, size_t size, WaveSound& sound) {
  sound = WaveSound{};
  if (!bytes || size < 12) return false;
  if (std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) return false;
  const uint64_t riff_end = 8 + uint64_t(read_u32(bytes + 4));
  if (riff_end < 12 || riff_end > size) return false;  // a RIFF size past the file: truncated

  WaveFormat format;
  bool have_format = false;
  const uint8_t* data = nullptr;
  uint32_t data_size = 0;
  uint64_t p = 12;
  while (p + 8 <= riff_end) {
    const uint8_t* id = bytes + p;
    const uint32_t chunk_size = read_u32(bytes + p + 4);
    const uint64_t body = p + 8;
    if (chunk_size > riff_end - body) return false;  // a chunk running past the file
    if (std::memcmp(id, "fmt ", 4) == 0 && !have_format) {
      if (!format_decode(bytes + body, chunk_size, format)) return false;
      have_format = true;
    } else if (std::memcmp(id, "data", 4) == 0 && !data) {
      data = bytes + body;
      data_size = chunk_size;
    }
    // Odd chunks are followed by a pad byte; a last odd chunk may lack it.
    p = body + chunk_size + (chunk_size & 1);
  }
  if (!have_format || !data) return false;

  const uint32_t frames = data_size / format.block_align;  // a partial last frame is dropped
  if (frames == 0) return false;
  sound.channels = format.channels;
  sound.rate = int32_t(format.rate);
  if (format.tag == kFormatPcm && format.bits <= 16) {
    sound.bits = format.bits;
    sound.data.assign(data, data + size_t(frames) * format.block_align);
    return true;
  }
  sound.bits = 16;
  const size_t samples = size_t(frames) * format.channels;
  const int step = format.bits / 8;
  sound.data.resize(samples * 2);
  for (size_t i = 0; i < samples; ++i) {
    const uint16_t v = uint16_t(sample_to_16(format, data + i * step));
    sound.data[2 * i] = uint8_t(v & 0xFF);
    sound.data[2 * i + 1] = uint8_t(v >> 8);
  }
  return true;
}
