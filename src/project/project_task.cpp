// The dispatcher's loading before a task and its saving after one: the two
// configuration files and the project named by runmode.ini.
// Depends on the project and configuration files of this folder.
#include "core/arena.h"
#include "project/element_record.h"
#include "project/project_file.h"
#include "project/settings_files.h"

void project_task_load(const TextValue& project_path, int32_t mode, int32_t parameter1) {
  if (mode == 0) return;  // the player loads its own projects
  TextValue* path = text_take();
  text_copy(*path, project_path);
  area_clear(Area::collision_table);
  kelpo_ini_load();
  project_load(*path);
  text_release(path);
  int32_t current = parameter1;
  if ((mode == 3 || mode == 5) && current > element_last) current = element_last;
  // The editors index the element table with it: keep it inside the table.
  if (current < 0) current = 0;
  if (current > kMaxElements - 1) current = kMaxElements - 1;
  element_current = current;
}

bool run_mode_saves(int32_t mode) {
  switch (mode) {
    case 2: case 3: case 5: case 11: case 12: case 13: case 14: return true;
    default: return false;
  }
}

int project_task_save(const TextValue& project_path) {
  TextValue* path = text_take();
  text_copy(*path, project_path);
  const int settings_ok = kelpo_ini_save();
  const int project_ok = project_save(*path);
  text_release(path);
  return settings_ok && project_ok ? 1 : 0;
}
