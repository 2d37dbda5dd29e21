// The run and play statements: a command line started as a new process
// without a shell (run waits for it, the window still handling its messages),
// and videos through the video layer's hooks.
// Depends on core (host input, files) and POSIX process creation.
#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <string>

#include "brain_runtime_local.h"
#include "core/files.h"
#include "core/automation.h"
#include "core/host_input.h"

extern char** environ;

namespace {

constexpr int kMaxArguments = 64;
constexpr int kTaskSlots = 16;

// Processes started by run_task, reaped once they end.
pid_t g_tasks[kTaskSlots];
int g_task_count = 0;

void remember_task(pid_t pid) { g_tasks[g_task_count++] = pid; }

// A free slot for one more run_task: the ended ones are reaped first. With
// every slot taken the program is not started, and an automated run's
// message log says so.
bool task_slot_free(std::string_view command_line) {
  if (g_task_count == kTaskSlots) brain_runtime_local::tasks_reap();
  if (g_task_count < kTaskSlots) return true;
  if (automation_logging())
    automation_log("run_task: " + std::string(command_line) + ": " + std::to_string(kTaskSlots) +
                   " programs started by brains still run; not started");
  return false;
}

void short_sleep() {
  timespec t{0, 5 * 1000 * 1000};
  nanosleep(&t, nullptr);
}

// The child starts with no signals blocked and the usual dispositions, not
// with whatever the engine's libraries set up for themselves.
void spawn_attributes(posix_spawnattr_t& attr) {
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGCHLD, SIGHUP, SIGQUIT}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

}  // namespace

namespace brain_runtime_local {

bool tasks_running() { return g_task_count > 0; }

void tasks_reap() {
  int kept = 0;
  for (int i = 0; i < g_task_count; ++i) {
    int status = 0;
    const pid_t r = waitpid(g_tasks[i], &status, WNOHANG);
    if (r == 0 || (r < 0 && errno == EINTR)) g_tasks[kept++] = g_tasks[i];
  }
  g_task_count = kept;
}

}  // namespace brain_runtime_local

int command_line_split(std::string_view line, std::string* args, int max_args) {
  int n = 0;
  size_t i = 0;
  while (i < line.size() && n < max_args) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string& arg = args[n++];
    arg.clear();
    bool quoted = false;
    for (; i < line.size(); ++i) {
      const char c = line[i];
      if (c == '"') {
        quoted = !quoted;
      } else if (!quoted && (c == ' ' || c == '\t')) {
        break;
      } else {
        arg += c;
      }
    }
  }
  return n;
}

bool run_command_line(std::string_view command_line, bool wait) {
  std::string args[kMaxArguments];
  const int n = command_line_split(command_line, args, kMaxArguments);
  if (n == 0 || args[0].empty()) return false;
  if (!wait && !task_slot_free(command_line)) return false;
  // A program named with a path may be written the way projects store
  // paths ("tools\edit"); a bare name is looked up on the PATH.
  std::string program = args[0];
  if (program.find_first_of("/\\") != std::string::npos) program = resolve_path(program);
  char* argv[kMaxArguments + 1];
  for (int k = 0; k < n; ++k) argv[k] = args[k].data();
  argv[0] = program.data();
  argv[n] = nullptr;
  posix_spawnattr_t attr;
  spawn_attributes(attr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, program.c_str(), nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return false;
  pump_messages();
  if (!wait) {
    remember_task(pid);
    return true;
  }
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) break;
    pump_messages();
    short_sleep();
  }
  pump_messages();
  brain_stop_watch_restart();
  return true;
}

void video_play(const TextValue& file, bool background) {
  const BrainRuntimeHooks& h = brain_runtime_hooks;
  if (file.len <= 0 || !h.video_start) return;
  if (!file_exists(file) || !file_usable(file)) {
    if (automation_logging())
      automation_log("video: " + text_string(file) + ": the file does not exist or is no regular file; nothing played");
    return;
  }
  if (h.video_stop) h.video_stop();
  wait_mouse_release();
  flush_input();
  if (!h.video_start(file, background, brain_runtime().video)) return;
  if (background) return;
  for (;;) {
    pump_messages();
    joystick_poll(1);
    joystick_poll(2);
    if (!h.video_playing || !h.video_playing() || any_input_held()) break;
    short_sleep();
  }
  if (h.video_stop) h.video_stop();
  // The time the video took is not caught up by the run loop afterwards.
  if (h.next_tic_reset) h.next_tic_reset();
  brain_stop_watch_restart();
}

namespace routines {

int32_t run_program(int32_t literal, int32_t background, int32_t, int32_t, int32_t) {
  TextValue line;
  if (brain_runtime_local::string_literal(literal, line)) run_command_line(text_view(line), background == 0);
  return 0;
}

int32_t play_video(int32_t literal, int32_t background, int32_t, int32_t, int32_t) {
  TextValue file;
  if (brain_runtime_local::string_literal(literal, file)) video_play(file, background != 0);
  return 0;
}

}  // namespace routines
