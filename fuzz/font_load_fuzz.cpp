// Fuzzes the font loader with arbitrary files, then measures and writes text
// with whatever was loaded (at a point, centred, in a box): no crash, no read
// or write outside the font's bitmap or the canvas.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz_support.h"
#include "scene/scene.h"
#include "ui/ui.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_init_once();
  static bool canvas_ready = (canvas_init(), true);
  (void)canvas_ready;
  const bool small = size && (data[0] & 1);
  font_load_bytes(data, uint32_t(size), small);
  // The text: the last bytes of the input, so every character code is tried.
  const size_t n = size < 200 ? size : 200;
  const TextValue text = make_text(std::string_view(reinterpret_cast<const char*>(data + size - n), n));
  text_colour_set(255);
  const int32_t w = text_width(text);
  if (w < 0 || w > 65535) std::abort();
  write_text_at(text, int32_t(w % 700) - 30, 470);
  write_text_centred(text, 320, 240);
  write_text_box(text, 10, 10, 10 + int32_t(size % 400), 300);
  line_height();
  return 0;
}
