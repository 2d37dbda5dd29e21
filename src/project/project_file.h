// Project files (.prj: records, the settings line and the embedded brains),
// collision files (.col: the channel table and the nine scene settings), the
// brains' working copies, and the scene settings the project carries.
// Depends on core files, text values, user messages and configuration.
#pragma once
#include <cstdint>

#include "core/text_value.h"
#include "scene/scene_settings.h"

constexpr uint32_t kCollisionFileSize = 65536;
constexpr uint32_t kCollisionSettingsOffset = 65024;  // nine words over row 254

// The scene settings of the open project (SceneSettings, scene_settings) are
// the scene's; loading fills them and saving writes them.

// The collision file also carries the display quality word (core's
// config_state.quality_word): a non-zero word replaces it when a project is
// loaded. In the stand-alone player (core's dispatcher_state.standalone_player)
// loading shows no status panel and the working copies lie directly in the
// base folder.

// The 16-bit display pixel (RGB565) of a 0xFFRRGGBB colour.
uint16_t colour_to_pixel(uint32_t colour);

// Working copies: base folder + "brains/" (omitted in the player) + 8
// upper-case hex digits of this counter + ".bra". The counter starts at 1
// with each launch and grows by one per name.
TextValue& working_copy_name();  // the next name (R)
// The counter the next name takes.
void working_copy_counter_set(uint32_t next);

// The project path with its last three characters replaced by "col" (R).
TextValue& collision_file_path(const TextValue& project_path);

// Reads a collision file into the collision table and applies its nine
// scene settings; a missing file changes nothing.
void collision_file_load(const TextValue& path);

// Loads a project into the element table, its brains into fresh working
// copies and its collision file into the collision table and the scene
// settings. A missing file gives the default one-camera project (result 0);
// a loaded file gives 1. The description goes to
// settings_files.kelpo_ini.description.
int project_load(const TextValue& path);

// Writes the project file and the collision file, each through a temporary
// file renamed over the old one. A file that cannot be written keeps its old
// contents and the user is told. A brain holding "@" (which would end its
// section early) is saved whole beside the project as <project>_<k>.brn and
// the record names that file; the user is told. Returns 1 when both files
// were written.
int project_save(const TextValue& path);
