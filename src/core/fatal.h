// Stopping the engine on a programming error, with a clear message.
#pragma once

// Shows the reason (system message box when a host window exists, stderr
// always) and ends the process. Used only for faults of the engine itself,
// never for bad input.
[[noreturn]] void engine_stop(const char* why);

// The host layer installs the box that shows the reason before the process ends.
using StopMessageHook = void (*)(const char* why);
void set_stop_message_hook(StopMessageHook hook);
