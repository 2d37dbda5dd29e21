// The dispatcher's loading before a task and its saving after one, given to
// it through its task table. Depends on core's dispatcher and the project
// and configuration files of this folder.
#include "core/dispatcher.h"
#include "core/element_record.h"
#include "project/project_file.h"
#include "project/settings_files.h"

void project_tasks_fill(DispatcherTasks& tasks) {
  tasks.configuration_load = kelpo_ini_load;
  tasks.configuration_save = [] { kelpo_ini_save(); };
  tasks.project_load = [](const TextValue& path) { project_load(path); };
  tasks.project_save = [](const TextValue& path) { project_save(path); };
  tasks.start_of_run_variation = [](bool on) { elements.start_of_run_variation = on; };
  tasks.last_element_index = [] { return elements.last; };
  tasks.current_element_set = [](int32_t index) {
    if (index < 0) index = 0;
    if (index > kMaxElements - 1) index = kMaxElements - 1;
    elements.current = index;
  };
}
