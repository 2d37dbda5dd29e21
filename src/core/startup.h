// Start-up and shut-down of the engine: the work areas and tables, the
// configuration files, the window and display in the chosen mode, the
// dispatcher, and the exit path. The engine's main calls engine_start.
// Depends on every other part of core and on the host and display layers.
#pragma once
#include <string_view>

#include "core/text_value.h"

// The window caption: "Glimmer Demo 1.0" and 16 blanks (32 characters). The
// window title drops the blanks; the single-instance lock is keyed to it.
constexpr char kWindowCaption[] = "Glimmer Demo 1.0                ";
static_assert(sizeof(kWindowCaption) == 33);

// Steps of start-up that belong to subsystems above core. Empty slots are
// skipped.
struct StartupHooks {
  // Step 3: reset the text drawing state, decode panels.pcx, fill the
  // 4096- and 256-entry index tables.
  void (*tables_load)();
  // Step 4 (netmode.ini present): open the network session; false ends the
  // engine. network_close runs at step 12 when it was opened.
  bool (*network_open)();
  void (*network_close)();
  // After the display exists: create the scene device on its back buffer.
  // Returns null, or the reason it failed (shown to the user).
  const char* (*device_create)();
  void (*device_release)();
  // Step 9: the 2D layer's palette and pixel tables for the display.
  void (*display_2d_init)();
};
extern StartupHooks startup_hooks;

// Runs start-up steps 1 to 13 with the dispatcher in between. Returns the
// process exit code: 0 when the dispatcher ran, 1 when start-up failed (no
// window, another engine running, no display).
int engine_start();

// A system message box with the text followed by CR LF, titled with the
// caption; in automated runs it goes to the message log instead.
void engine_message(const TextValue& text);
void engine_message(std::string_view text);
