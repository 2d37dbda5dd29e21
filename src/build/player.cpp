// The stand-alone multi-project player: the loop over the sub-projects that
// the brains' exit codes name, the globals carried through globvars.dat, the
// loading and completion pictures, saved positions and their resuming, and
// the end picture.
// Depends on core, ui, scene, brain and project.
#include <cstdio>
#include <cstring>
#include <string>

#include "brain/brain.h"
#include "build/build.h"
#include "core/arena.h"
#include "core/config_files.h"
#include "core/dispatcher.h"
#include "core/files.h"
#include "core/host_input.h"
#include "core/user_messages.h"
#include "project/project.h"
#include "scene/scene.h"
#include "scene/sound.h"
#include "ui/ui.h"

namespace {

// What passes from one sub-project to the next besides globvars.dat.
struct PlayerState {
  int32_t current = 0;    // the sub-project being played
  bool restore = false;   // the next project resumes a saved position
  int32_t slot = 0;       // the save slot it resumes
  std::string completion; // this project's completion picture, empty for none
};
PlayerState g_player;

std::string base() { return std::string(text_view(file_state.base_folder)); }
TextValue text(const std::string& s) { return make_text(s); }

std::string three_digits(int32_t n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%03d", int(n));
  return buf;
}

std::string saved_position_file(int32_t slot) { return base() + "curr" + std::to_string(slot) + ".dat"; }

// A picture named by multilev.ini: without a line there the name is the
// bare base folder, which names no picture.
bool names_picture(const std::string& picture) { return !picture.empty() && picture.back() != '/'; }

// Unscrambles a packed picture into the extraction file and shows it; a
// missing one shows the 1 x 1 picture.
void show_packed_picture(const std::string& picture) {
  if (names_picture(picture)) {
    pcx_show(map_resource_name(text(picture)));
  } else {
    file_delete(file_state.extraction_file);
    pcx_show(file_state.extraction_file);
  }
}

// 8192 bytes of globals from globvars.dat; the reset left them zero when the
// file is missing.
void globals_from_file() {
  read_block(text(base() + "globvars.dat"), 0, kSavedPositionGlobals, brain_runtime().globals);
}

void globals_to_file() {
  TextValue path = text(base() + "globvars.dat");
  if (!open_write_safe(1, path)) return;
  select_output(1);
  write_bytes(brain_runtime().globals, kSavedPositionGlobals);
  deselect_output();
  file_close(1);
}

// Between the compile and the start: the brains' working copies removed, the
// completion picture shown (or the saved position put back).
void after_compile() {
  delete_matching_files(file_state.base_folder, make_text("*.bra"));
  if (!g_player.restore && !g_player.completion.empty()) {
    std::string name = text_string(path_name(text(g_player.completion)));
    for (char& c : name)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (name != "default_.pcx" && names_picture(g_player.completion) && file_exists(text(g_player.completion))) {
      show_packed_picture(g_player.completion);
      wait_press();
    }
  }
  brain_runtime().exit_code = kExitContinue;
  file_delete(file_state.extraction_file);
  if (!g_player.restore) return;

  g_player.restore = false;
  std::string saved;
  if (!read_whole_file(text(saved_position_file(g_player.slot)), saved, kSavedPositionSize) ||
      saved.size() < kSavedPositionSize)
    return;
  SavedPositionHead head;
  std::memcpy(&head, saved.data(), sizeof head);
  // The records come back whole, except that each element keeps the entry
  // of the brain this run compiled.
  uint32_t entries[kElements];
  for (int32_t i = 0; i < kElements; ++i) entries[i] = element_state(i).brain_entry;
  std::memcpy(area_base(Area::element_states), saved.data() + kSavedPositionHeader, kSavedPositionRecords);
  for (int32_t i = 0; i <= elements.last && i < kElements; ++i) element_state(i).brain_entry = entries[i];
  for (int32_t i = elements.last + 1; i < kElements; ++i) element_state(i).brain_entry = entries[i];
  std::memcpy(brain_runtime().globals, saved.data() + kSavedPositionHeader + kSavedPositionRecords,
              kSavedPositionGlobals);
  tic_counter = 10000;
  if (head.listener >= 0 && head.listener < kElements) sound_listener_set(head.listener);
}

const PlayerRunSteps kPlayerSteps{globals_from_file, after_compile};

// The level file unscrambled into the extraction file looks like a project:
// its first line is a comment or the element count.
bool level_file_sound() {
  uint8_t head[1] = {0};
  if (read_block(file_state.extraction_file, 0, 1, head) != 0) return false;
  return head[0] == ';' || (head[0] >= '0' && head[0] <= '9');
}

void player_save(int32_t n) { save_position(text(saved_position_file(n)), g_player.current); }

}  // namespace

int32_t player_sub_project() { return dispatcher_state.standalone_player ? g_player.current : 0; }

void save_position(const TextValue& path, int32_t sub_project) {
  if (!open_write_safe(1, path)) return;
  select_output(1);
  const SavedPositionHead head{sub_project, sound_listener()};
  write_bytes(&head, sizeof head);
  write_bytes(area_base(Area::element_states), kSavedPositionRecords);
  write_bytes(brain_runtime().globals, kSavedPositionGlobals);
  deselect_output();
  file_close(1);
}

void run_sub_project(const TextValue& path) {
  flush_input();
  wait_mouse_release();

  std::string loading = base(), completion = base();
  if (g_player.restore) {
    loading = base() + "wait_.pcx";
    completion.clear();
  } else {
    TextValue list = text(base() + "multilev.ini");
    if (open_read(0, list)) {
      select_input(0);
      TextValue line;
      for (int32_t n = 1; n <= g_player.current; ++n) text_copy(line, line_input());
      deselect_input();
      file_close(0);
      loading += text_string(field_get(line, 1, '|'));
      completion += text_string(field_get(line, 2, '|'));
    }
  }
  g_player.completion = completion;

  canvas_clear();
  canvas_present();
  screen_clear();
  canvas_present_plain();
  show_packed_picture(loading);

  map_resource_name(path);
  if (!level_file_sound()) {
    user_message("The file " + text_string(path) + " of this game is damaged, error!", " OK ");
    file_delete(file_state.extraction_file);
    brain_runtime().exit_code = -2;
    return;
  }
  project_load(file_state.extraction_file);
  collision_file_load(collision_file_path(path));

  player_run(kPlayerSteps);
  globals_to_file();
}

void multi_project_player() {
  scene_load.resources_packed = true;
  kelpo_ini_load();
  settings_files.kelpo_ini.overlay_flag = 1;
  g_player = PlayerState{};
  int32_t current = 1;
  int32_t code = kExitContinue;
  for (;;) {
    const std::string path = base() + "level" + three_digits(current) + ".prj";
    if (!file_exists(text(path))) {
      if (current > 0)
        user_message("Sub-project " + three_digits(current) + " not found, error!", " OK ");
      break;
    }
    g_player.current = current;
    const uint32_t quality = config_state.quality_word;
    run_sub_project(text(path));
    config_state.quality_word = quality;

    code = brain_runtime().exit_code;
    if (code == kExitResume) {
      g_player.slot = resume_slot;
      SavedPositionHead head{0, 0};
      read_block(text(saved_position_file(resume_slot)), 0, sizeof head, &head);
      current = head.sub_project;
      g_player.restore = true;
      continue;
    }
    if (code == kExitContinue || code == -2 || code == -3) break;
    current = code;
  }

  if (code != -3) {
    pcx_show(text(std::string(text_view(file_state.data_folder)) + "end_.pcx"));
    wait_press();
  }
  scene_load.resources_packed = false;
}

void build_tasks_fill(DispatcherTasks& tasks) {
  tasks.task[0] = multi_project_player;
  tasks.task[6] = self_executable_editor;
  brain_runtime_hooks.player_save = player_save;
}
