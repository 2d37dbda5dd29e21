// The configuration files exchanged with the front-end, all in the base
// folder: runmode.ini (the task), quality.dat (the display quality word),
// dsplmode.dat (the display mode and what the machine offers) and host.ini
// (this platform's window and automation settings).
// Depends on files and text values, and on the host layer's settings.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/text_value.h"
#include "platform/host/host.h"

// runmode.ini: project path, run mode, and three parameters, one per line;
// the front-end's new-project task adds the new project's name.
struct RunModeFile {
  bool present;
  TextValue project;     // line 1
  int32_t mode;          // line 2; 0 without the file
  int32_t parameter[3];  // lines 3 to 5; parameter 1 is the current element
  TextValue name;        // line 6, empty when missing: the name a new project takes
};
// Reads base folder + "runmode.ini" into config_state.runmode; a missing
// line reads as empty text or 0. False (mode 0) when the file is missing.
bool runmode_read();

// If base folder + "quality.dat" exists: its 4 bytes become the quality word
// and the file is deleted.
void quality_read_and_delete();
// Writes the quality word to base folder + "quality.dat".
void quality_write();

// Display mode codes: 1 640 x 480, 4 800 x 600, 16 1024 x 768 at 16 bits;
// 2, 8 and 32 the same sizes at 32 bits.
// Width and height of a mode code (640 x 480 for anything unknown).
void display_mode_size(int32_t code, int32_t& width, int32_t& height);
// The display mode choice: offered is the mask of 16-bit modes the machine
// offers (1, 4, 16); the availability mask is 1 plus those. The wanted code
// comes from dsplmode.dat, is forced to 1 by every run mode but 0 and 1, and
// is halved until offered; dsplmode.dat is written back for modes 0 and 1.
// Sets display_mode_code and display_mode_mask and returns the code.
int32_t display_mode_choose(uint32_t offered);

// What the configuration files gave the engine for this start.
struct ConfigState {
  RunModeFile runmode{};
  // The display quality word: device, display, filtering, fog, dithering,
  // specularity, textures, 3D background, sound and mixing quality bits.
  uint32_t quality_word = 0;
  // The chosen display mode code and the availability mask.
  int32_t display_mode_code = 1;
  uint32_t display_mode_mask = 1;
};
extern ConfigState config_state;

// host.ini: [display] and [automation] settings.
struct HostIni {
  bool present = false;
  HostConfig host;                   // mode, scale, integer scaling, input script
  std::string capture;               // folder for captured frames ("" = none)
  std::vector<int32_t> capture_tics; // tics after which the front buffer is captured
  int32_t max_tics = 0;              // > 0: Escape is typed at that tic
  std::string messages;              // message log file ("" = none)
  int answer = 1;                    // default answer: 1 first, 2 second, 0 typed in the window
  std::string keys;                  // typed-key log file ("" = none)
  std::string record;                // the run's input is recorded here as an input script ("" = none)
  bool virtual_clock = false;        // every reading of the tick clock advances it by one tick
  int draw_threads = 0;              // threads the rasteriser draws on; 0 = the cores, at most 8
  std::string error;                 // the first line that could not be understood
};
// Parses the text of host.ini; relative paths are made relative to folder.
// Unknown sections and keys are ignored; a bad value is named in error and
// leaves the default.
void host_ini_parse(std::string_view text, const std::string& folder, HostIni& ini);
// Reads base folder + "host.ini" (defaults when it is missing).
HostIni host_ini_read();
