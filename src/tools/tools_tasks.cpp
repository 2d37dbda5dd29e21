// The tools' places in the dispatcher's task table.
// Depends on core (dispatcher) and the tools.
#include "core/dispatcher.h"
#include "tools/brain_tools.h"
#include "tools/tools.h"

void tools_tasks_fill(DispatcherTasks& tasks) {
  tasks.task[2] = collision_editor;
  tasks.task[3] = virtual_editor;
  tasks.task[5] = parameter_editor_task;
  tasks.task[7] = visual_editor;
  tasks.task[8] = explosion_generator;
  tasks.task[9] = animation_renamer;
  tasks.task[10] = scancode_viewer;
  tasks.task[11] = quality_settings_tool;
  tasks.task[12] = scene_settings_tool;
  tasks.task[13] = brain_editor_task;
  tasks.display_area_setup = display_area_setup;
  tasks.task[17] = save_recorded_track;
  tasks.task[18] = new_project_task;
  tasks.task[19] = project_browser_task;
  tasks.task[20] = display_configuration_task;
}
