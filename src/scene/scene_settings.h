// The scene settings of the open project: fog, background colour and picture,
// clip distance, the 3D background hood, closeness and the network list.
// The project files carry them; the scene set-up and the scene instructions
// read and change them. Depends on core text values.
#pragma once
#include <cstdint>

#include "core/text_value.h"

// The scene settings of the open project. The collision file carries the
// first nine; the settings line of the project file the last three.
struct SceneSettings {
  int32_t fog_start = 10240;         // position units / 1000 (metres x 512)
  int32_t fog_end = 15360;
  uint32_t background_colour = 0xFF000000u;  // 0xFFRRGGBB, also the fog colour
  uint16_t background_pixel = 0;     // background_colour as a 16-bit display pixel
  int32_t clip_distance = 30;        // metres (scene units)
  int32_t hood_top_line = 0;         // screen rows 0..479
  int32_t hood_bottom_line = 479;
  int32_t hood_kind = 0;             // 0..4
  int32_t closeness_factor = 100;    // 1..100
  TextValue background_image{0, {}};     // 3D background picture path
  int32_t background_repetitions = 1;    // a power of two
  TextValue network_sync_list{0, {}};    // "n(m),n(m),..."
};
extern SceneSettings scene_settings;
