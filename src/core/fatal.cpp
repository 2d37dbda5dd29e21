// Stopping the engine on a programming error.
#include "core/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace {
StopMessageHook g_stop_hook = nullptr;
}

void set_stop_message_hook(StopMessageHook hook) { g_stop_hook = hook; }

void engine_stop(const char* why) {
  std::fprintf(stderr, "Engine stopped: %s\n", why);
  std::fflush(stderr);
  if (g_stop_hook) {
    StopMessageHook hook = g_stop_hook;
    g_stop_hook = nullptr;  // a fault inside the box must not recurse
    hook(why);
  }
  std::abort();
}
