// Fuzzes reading BMP pictures for the canvas into a destination of exactly
// the capacity given: no crash, no read or write outside the buffers.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_support.h"
#include "scene/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_init_once();
  if (size > (1u << 22)) return 0;
  const uint32_t capacity = size ? 1 + uint32_t(data[0]) * 61 : 1;
  std::vector<uint8_t> out(capacity);
  int32_t w = 0, h = 0;
  const int32_t n = bmp_picture_decode(data, uint32_t(size), out.data(), capacity, w, h);
  if (n < 1 || int64_t(w) * h != n || (n > 1 && uint32_t(n) > capacity)) std::abort();
  return 0;
}
