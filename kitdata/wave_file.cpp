// The kit's WAVE writer (see wave_file.h). Standard library only.
#include "kitdata/wave_file.h"

namespace kitdata {

Bytes wave_file(const std::vector<int16_t>& samples, uint32_t rate) {
  const uint32_t data_size = uint32_t(samples.size() * 2);
  Bytes b;
  for (char c : {'R', 'I', 'F', 'F'}) put_u8(b, uint8_t(c));
  put_u32(b, 36 + data_size);
  for (char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}) put_u8(b, uint8_t(c));
  put_u32(b, 16);
  put_u16(b, 1);         // PCM
  put_u16(b, 1);         // mono
  put_u32(b, rate);
  put_u32(b, rate * 2);  // bytes per second
  put_u16(b, 2);         // block alignment
  put_u16(b, 16);        // bits per sample
  for (char c : {'d', 'a', 't', 'a'}) put_u8(b, uint8_t(c));
  put_u32(b, data_size);
  for (int16_t s : samples) put_u16(b, uint16_t(s));
  return b;
}

}  // namespace kitdata
