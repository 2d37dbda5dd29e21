// RIFF WAVE files read into the sample format a static sound buffer holds:
// 8-bit unsigned or 16-bit signed PCM, mono or stereo. No other dependency.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct WaveSound {
  int32_t channels = 0;       // 1 or 2
  int32_t bits = 0;           // 8: unsigned bytes; 16: signed little-endian words
  int32_t rate = 0;           // frames per second, the file's own frequency
  std::vector<uint8_t> data;  // whole interleaved frames, never empty on success
};

// Reads a whole WAVE file held in memory. Accepted: PCM of 8 and 16 bits
// (kept as they are), PCM of 24 and 32 bits and IEEE float of 32 and 64 bits
// (converted to 16 bits), also when the format chunk is the extensible form;
// one or two channels; any rate from 1 Hz. Chunks other than "fmt " and
// "data" are skipped with their pad byte. A file that is truncated, whose
// chunk sizes run past the file or whose format is inconsistent or
// unsupported is refused: false, and `sound` is left empty. Never reads
// outside bytes[0 .. size).
bool wave_read(const uint8_t* bytes, size_t size, WaveSound& sound);
