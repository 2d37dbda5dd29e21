// Ending from outside: SIGINT, SIGTERM and SIGHUP ask the engine to end, as
// a click on the window's close button does. The first one is noted and
// handed on as a close request by host_gather_events; a later one, at least
// a second after the first, ends the process at once for a task that does
// not listen. A terminal's Ctrl+C reaches both kit and the engine, and kit
// passes it on as well: the two arrive together and count as one.
// Depends on POSIX only.
#include <time.h>

#include <csignal>

#include "platform/host/host_local.h"

namespace {

volatile sig_atomic_t g_signalled = 0;
bool g_reported = false;
timespec g_first{};

void on_end_signal(int sig) {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  if (!g_signalled) {
    g_first = now;
    g_signalled = sig;
    return;
  }
  const long long ms = (now.tv_sec - g_first.tv_sec) * 1000ll + (now.tv_nsec - g_first.tv_nsec) / 1000000;
  if (ms < 1000) return;
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

}  // namespace

void host_end_signals_install() {
  g_signalled = 0;
  g_reported = false;
  struct sigaction sa {};
  sa.sa_handler = on_end_signal;
  sigemptyset(&sa.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(s, &sa, nullptr);
  // A log or a pipe whose reader went away is not a reason to stop half-way.
  ::signal(SIGPIPE, SIG_IGN);
}

void host_end_signal_events() {
  if (!g_signalled || g_reported) return;
  g_reported = true;
  host_queue_push({HostEventKind::close_request, 0, 0});
}

bool host_end_signalled() { return g_signalled != 0; }
