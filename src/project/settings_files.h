// The two configuration files shared with the front-end across launches:
// curpaths.ini (current resource paths, base folder + "data/curpaths.ini")
// and kelpo.ini (editor state values, in the data folder), and the
// dispatcher's loading and saving around a task. Depends on core files and
// text values.
#pragma once
#include <cstdint>

#include "core/text_value.h"

struct DispatcherTasks;

// curpaths.ini: 23 lines, line n at settings_files.curpaths_lines[n - 1]
// (curpaths_line(n)).
constexpr int kCurpathsLines = 23;
// The lines the engine uses; the others are kept for the front-end.
enum CurpathsLine : int {
  kCurpathsBrain = 3,           // brain editor: the remembered brain path
  kCurpathsAnimation = 4,       // animation renamer
  kCurpathsProjectList = 10,    // multi-project player
  kCurpathsVisual = 11,         // explosion generator, visual editor
  kCurpathsExternalEditor = 14, // brain editor: an external editor, empty for none
  kCurpathsGameTitle = 17,      // self-executable builder: the game's title
  kCurpathsMarkerImage = 22,    // virtual editor and scene set-up
};
// kelpo.ini: 20 lines. Kept lines hold their text as read, so they are
// written back byte for byte.
struct KelpoIni {
  TextValue line1{1, {'0'}};      // kept; a test run sets "0" while it runs
  int32_t zoom_factor = 512;      // line 2: the editors' projected views
  TextValue line3{1, {'0'}};
  // lines 4-7: the text editor position, held by the editor itself
  // (text_editor_state.position)
  int32_t brain_editor[4] = {};   // lines 8-11
  TextValue line12{1, {'0'}};
  TextValue line13{1, {'0'}};
  int32_t exemode_value = 0;      // line 14: what the brain function exemode reports
  int32_t overlay_flag = 0;       // line 15: sprite clipping of the 2D overlays
  int32_t kit_index = 0;          // line 16: project browser resource kit
  int32_t kit_page = 0;           // line 17: project browser page
  TextValue line18{0, {}};        // kept text
  TextValue description{0, {}};   // line 19: description of the project last loaded
  TextValue line20{1, {'0'}};
};

// The two files as the engine holds them between loading and saving.
struct SettingsFilesState {
  TextValue curpaths_lines[kCurpathsLines] = {};
  // Set to base folder + "tracks/default_.i3d" each time curpaths.ini is read.
  TextValue track_path{0, {}};
  KelpoIni kelpo_ini{};
};
extern SettingsFilesState settings_files;
inline TextValue& curpaths_line(int n) { return settings_files.curpaths_lines[n - 1]; }

// Reads curpaths.ini; a missing file gives the defaults (base folder + the
// kit's default resource of each line).
void curpaths_load();
// Writes curpaths.ini safely; returns 1, or 0 (old file kept, user told).
int curpaths_save();
// Reads curpaths.ini, then kelpo.ini; a missing kelpo.ini sets lines 1 and 2
// to 0 and 512 and leaves the others.
void kelpo_ini_load();
// Writes curpaths.ini, then kelpo.ini; 1 when both were written.
int kelpo_ini_save();

// Fills the dispatcher's slots for the loading and saving around a task:
// kelpo.ini with curpaths.ini, the project, the start-of-run variation, the
// last element index and the current element (kept inside 0..255, since
// the editors index the element table with it).
void project_tasks_fill(DispatcherTasks& tasks);
