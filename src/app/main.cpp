// The engine's entry: fills the dispatcher's task table with the tasks that
// exist and runs start-up. The engine takes no command line; its task comes
// from runmode.ini in the working folder.
// Depends on core (start-up and dispatcher) and the subsystems whose tasks it names.
#include <unistd.h>

#include <string>

#include "app/wiring.h"
#include "brain/brain.h"
#include "build/build.h"
#include "net/net.h"
#include "project/project.h"
#include "scene/sound.h"
#include "simulation/simulation.h"
#include "tools/tools.h"
#include "ui/ui.h"

namespace {

// Each run mode's task, the loading and saving around it, and the start-up
// steps of the subsystems above core go here as they are built. A slot left
// empty makes the dispatcher say that the task is not available yet.
void fill_tasks(DispatcherTasks& tasks, StartupHooks& hooks) {
  project_tasks_fill(tasks);
  tasks.brain_runtime_reset = brain_runtime_reset;
  // pause and save silence the sound while they wait and give it back after.
  brain_runtime_hooks.sound_silence = sound_silence;
  brain_runtime_hooks.sound_unsilence = sound_unsilence;
  track_tasks_fill(tasks);
  run_loop_tasks_fill(tasks);
  build_tasks_fill(tasks);
  builder_project_browser = project_browser;
  tools_tasks_fill(tasks);
  tasks.task[16] = text_editor_task;
  wire_display(hooks);
  wire_video();
  wire_file_browser(tasks);
  network_hooks_fill(hooks);
}

// The stand-alone copy of the engine is the player only: every other task
// is closed, and it works in its own folder, wherever that folder was moved
// and whatever folder it was started from.
void player_copy_setup(DispatcherTasks& tasks) {
  for (int mode = 1; mode < kRunModes; ++mode) tasks.task[mode] = nullptr;
  const std::string program = engine_program_file();
  const size_t slash = program.rfind('/');
  if (slash != std::string::npos && ::chdir(program.substr(0, slash + 1).c_str()) != 0) {
    // Started from elsewhere and its folder cannot be entered: the working
    // folder stays, and the player reports the sub-project it cannot find.
  }
}

}  // namespace

int main() {
  fill_tasks(dispatcher_tasks, startup_hooks);
  if (player_copy()) player_copy_setup(dispatcher_tasks);
  return engine_start();
}
