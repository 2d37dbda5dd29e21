// Fuzzes PCX decoding in the three palette modes into a destination of
// exactly the capacity given, then the scaled copy onto the canvas: no
// crash, no read or write outside the buffers, results within the capacity.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_support.h"
#include "ui/ui.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_init_once();
  static bool canvas_ready = (canvas_init(), true);
  (void)canvas_ready;
  if (size > kPcxFileLimit) return 0;
  const uint32_t capacity = size ? 1 + uint32_t(data[size - 1]) * 97 : 1;
  for (int32_t mode = 0; mode < 3; ++mode) {
    std::vector<uint8_t> out(capacity);
    const int32_t n = pcx_decode(data, uint32_t(size), out.data(), mode, capacity);
    if (n < 1 || int64_t(ui_state.pcx_width) * ui_state.pcx_height != n) std::abort();
    const uint32_t appended = mode == kPcxPixelTable ? 512 : mode == kPcxPalette ? 768 : 0;
    if (n > 1 && uint64_t(n) + appended > capacity) std::abort();
    if (n > 1) pcx_scale_blit(out.data(), ui_state.pcx_width, ui_state.pcx_height, -7, 470, 20 + (n & 31), 490);
  }
  return 0;
}
