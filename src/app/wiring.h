// The engine program's wiring of the subsystems into start-up and the
// dispatcher, one routine per area.
#pragma once
#include "core/dispatcher.h"
#include "core/startup.h"

void wire_display(StartupHooks& hooks);
// The brains' play statements and the video window.
void wire_video();
