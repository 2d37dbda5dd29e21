// Helpers shared by the scene set-up, the per-frame update, the render pass
// and the teardown: slot and element walks, kind tags, the display scale.
// Depends on scene/scene_graph.h and core.
#pragma once
#include <cstdint>

#include "core/element_state.h"
#include "core/resource_table.h"
#include "scene/scene_graph.h"

namespace scene_detail {

constexpr uint32_t kActiveFlags = kFlagOn | kFlagVisible;

// Bits of the display quality word read by the set-up.
constexpr uint32_t kQualityTextureFiltering = 0x8;
constexpr uint32_t kQualityFog = 0x10;
constexpr uint32_t kQualityDithering = 0x20;
constexpr uint32_t kQualitySpecular = 0x40;
constexpr uint32_t kQualityHighTextures = 0x80;

inline bool active(const ElementState& e) { return (e.flags & kActiveFlags) == kActiveFlags; }

// Slots in use: resource_table.count within the table.
inline int32_t slot_count() {
  return resource_table.count < 0 ? 0 : resource_table.count > kResourceEntries ? kResourceEntries : resource_table.count;
}

// The project's last element within the 256 records; -1 for none.
int32_t last_element();

// The slot of the element's current resource, or -1.
inline int32_t current_slot(const ElementState& e) { return resource_index_of(e.current_picture); }

inline bool slot_has_tag(int32_t slot, const char* tag) {
  return slot >= 0 && slot < kResourceEntries && resource_has_tag(resource_entry(slot), tag);
}

// The display scale of the display-mode code in percent: 125 for the two
// 800 x 600 modes, 160 for the two 1024 x 768 modes, else 100.
int32_t display_scale_percent();
// v x percent / 100 with integer division (v itself at 100).
inline int32_t percent_of(int32_t v, int32_t percent) {
  return percent == 100 ? v : int32_t(int64_t(v) * percent / 100);
}

// The closeness factor within 1..100 (stored back when it was not).
int32_t closeness_checked();

}  // namespace scene_detail
