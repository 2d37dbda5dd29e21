// Fuzzes the RIFF WAVE reader on arbitrary bytes: no crash, no read past
// the input (an exactly sized copy), and an accepted sound is consistent.
// fuzz-libs: glimmer_platform_audio
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/audio/wave_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> copy(data, data + size);
  WaveSound sound;
  if (!wave_read(copy.empty() ? nullptr : copy.data(), copy.size(), sound)) {
    if (!sound.data.empty() || sound.channels != 0) std::abort();
    return 0;
  }
  if (sound.channels != 1 && sound.channels != 2) std::abort();
  if (sound.bits != 8 && sound.bits != 16) std::abort();
  if (sound.rate <= 0) std::abort();
  const size_t frame = size_t(sound.channels) * size_t(sound.bits / 8);
  if (sound.data.empty() || sound.data.size() % frame != 0) std::abort();
  // Samples never outnumber the input's bytes (wider formats shrink).
  if (sound.data.size() > size) std::abort();
  return 0;
}
