// The engine program's wiring of the subsystems into start-up and the
// dispatcher, one routine per area.
#pragma once
#include "core/dispatcher.h"
#include "core/startup.h"

void wire_display(StartupHooks& hooks);
// The brains' play statements and the video window.
void wire_video();
// The file browser's previews and the "file browser" task (run mode 15).
void wire_file_browser(DispatcherTasks& tasks);
