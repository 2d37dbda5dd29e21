// Automated runs, set up by host.ini: the tic count that drives the input
// script, frames captured at listed tics, the tic limit (Escape typed), the
// message log that records and answers every message box, and the
// typed-key log.
//
// Tics: the run loop calls automation_step once at the start of every step.
// In the tasks that run projects (test run, player) only those calls count,
// so tic N is step N; in the other tasks every message pump of a headless
// engine is one tic. Each try of a wait loop (for a release, a press, a
// restored window) is one tic when nothing else advanced the count.
// Depends on the host and display layers, user messages and config_files.
#pragma once
#include <cstdint>
#include <string>

#include "core/config_files.h"

// Takes the settings and installs the message-box and status-notice hooks:
// the log hooks when a message log is set or the engine is headless, the
// system message box otherwise.
void automation_start(const HostIni& ini);
// Writes a capture still due for the last tic and closes the logs.
void automation_finish();
// Writes the capture of the current tic now, when it is listed: called by a
// task that is about to clear the screen, so that the launch's last tic
// keeps the last picture drawn.
void automation_capture_now();

// Called by the run loop at the start of each step, before pumping.
void automation_step();
// From now on only automation_step counts tics (the dispatcher sets it for
// the tasks that run projects).
void automation_tics_by_steps();
// Called by the run loop just before the brains run: before each step's
// brain pass, and before the warm-up passes of a run (run_start). The input
// script's pump count for this tic, when it gives one, becomes the pump
// counter, and a recorded run notes what the brains are about to see.
void automation_brains_start(bool run_start);
// Whether the run loop's step of this tic goes without a picture: it is
// late, or the input script says the recorded run's step was. A recorded
// run notes its late steps.
bool automation_step_late(bool late);
// Called by pump_messages: one tic per pump until the run loop steps.
void automation_pump();
// One try of a wait loop. Returns false when waiting can change nothing any
// more (a headless script that has ended), so the loop gives up.
bool input_wait();

int32_t automation_tic();
// True once the tic limit of host.ini (max_tics) was reached; the player,
// which Escape does not end, ends there.
bool automation_tic_limit_reached();
// True when host.ini sets a tic limit for this launch.
bool automation_tic_limit_set();
// True when the tick clock is the virtual one (every reading one tick).
bool automation_clock_virtual();
// Called by take_key for every key taken: appended to the key log.
void automation_key_taken(uint8_t character, uint8_t scancode);

// Recording the input of a run as an input script (input_record.cpp), set up
// by host.ini's record key: started and written by automation_start and
// automation_finish, fed by the key ring, the message boxes' answers and
// automation_brains_start.
void input_record_start(const std::string& path);
void input_record_key(uint8_t character, uint8_t scancode);
void input_record_answer(int answer);
void input_record_pass(int32_t tic, bool run_start);
void input_record_late(int32_t tic);
void input_record_finish();

// The message-log line for a system message (engine_message).
void automation_log(std::string_view line);
bool automation_logging();
