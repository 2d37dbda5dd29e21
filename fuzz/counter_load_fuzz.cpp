// Fuzzes the picture loaders of element resources with arbitrary files: the
// counter (with its bounded fallback when the kit's default is absent), the
// flat shape, the sprite and the frame picture, then draws the counter and
// the sprite: no crash, no read or write outside the buffers.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/element_state.h"
#include "core/files.h"
#include "core/resource_table.h"
#include "fuzz_support.h"
#include "scene/scene.h"
#include "ui/ui.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_init_once();
  static std::string path = [] {
    canvas_init();
    // An empty base folder: the kit's defaults are missing, so every
    // fallback must end by itself.
    text_assign(file_state.base_folder, "/nonexistent-kit/");
    return fuzz_scratch_folder() + "picture.pcx";
  }();
  if (!fuzz_write_file(path, data, size)) return 0;
  const TextValue file = make_text(path);

  resource_slots_reset();
  load_counter(file, 0);
  load_flat_shape(file, 1, size ? data[0] & 1 : 0);
  load_sprite(file, 2);
  // A frame is a whole 640 x 480 screen encoded and drawn, far the largest
  // work of a run. A file the picture reader refuses gives the same empty
  // frame whatever its bytes, so that frame is made once; every picture the
  // reader takes is made into a frame and drawn.
  static bool empty_frame_done = false;
  int32_t w, h;
  const bool frame = pcx_dimensions(file, w, h) || !empty_frame_done;
  if (frame) {
    empty_frame_done = true;
    load_frame(file, 3);
  }

  static std::vector<uint16_t> screen(640 * 480);
  const Surface s{reinterpret_cast<uint8_t*>(screen.data()), 1280, 640, 480};
  ElementState& e = element_state(0);
  e = ElementState{};
  e.current_picture = resource_addr(0);
  e.flags = kFlagOn | kFlagVisible;
  e.position[0] = size ? data[size - 1] : 0;
  e.position[1] = 10;
  e.credits = int32_t(size * 7919);
  e.dimension[0] = 1000;
  CounterState c;
  if (counter_state_of(e, c)) draw_counter(c, s);
  e.current_picture = resource_addr(2);
  e.dimension[0] = -5;
  e.dimension[2] = 700;
  e.dimension[3] = 500;
  draw_span_sprite(0, s);
  if (frame) draw_frame_picture(3, s, 1);
  return 0;
}
