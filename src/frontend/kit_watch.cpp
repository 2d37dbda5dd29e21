// kit run --watch: the test run is started again whenever the project, its
// collision file, a brain or a resource it names changes on disk. The
// folders of those files are watched with inotify (editors often save
// through a new file renamed into place); a burst of changes counts as one.
// The window keeps its place and size from one run to the next.
// Depends on kit_common and kit_lint; Linux (inotify).
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <time.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "frontend/kit_common.h"
#include "frontend/kit_lint.h"

namespace kit {

namespace {

constexpr int kQuietMs = 200;  // a change counts once the files were left alone this long

// The folders to watch, each with the names in it that matter.
std::map<std::string, std::set<std::string>> watched_files(const Launch& launch) {
  const std::string path = launch.project[0] == '/' ? launch.project : launch.kit + launch.project;
  const ProjectLint lint = lint_project(launch.project, path, launch.kit, false);
  std::map<std::string, std::set<std::string>> out;
  std::vector<std::string> files = lint.files;
  files.push_back(path);
  files.push_back(path.substr(0, path.size() - 3) + "col");
  for (const std::string& f : files) {
    const size_t slash = f.rfind('/');
    if (slash == std::string::npos) continue;
    out[f.substr(0, slash + 1)].insert(f.substr(slash + 1));
  }
  return out;
}

struct Watch {
  int fd = -1;
  std::map<int, std::set<std::string>> names;  // by watch descriptor
  std::map<int, std::string> folders;

  bool start(const Launch& launch) {
    stop();
    fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return false;
    for (const auto& [folder, files] : watched_files(launch)) {
      const int wd = ::inotify_add_watch(fd, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE);
      if (wd < 0) continue;
      names[wd].insert(files.begin(), files.end());
      folders[wd] = folder;
    }
    return true;
  }
  void stop() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    names.clear();
    folders.clear();
  }
  // The first watched file among the pending events, "" for none.
  std::string changed() {
    std::string first;
    alignas(inotify_event) char buf[8192];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
        at += ssize_t(sizeof(inotify_event) + e->len);
        if (!e->len) continue;
        const auto it = names.find(e->wd);
        if (it != names.end() && it->second.count(e->name) && first.empty()) first = folders[e->wd] + e->name;
      }
    }
    return first;
  }
  ~Watch() { stop(); }
};

long long now_ms() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000ll + t.tv_nsec / 1000000;
}

}  // namespace

int run_watching(const Launch& launch, const HostOptions& host, long mode, const std::string& wasok) {
  Watch watch;
  if (!watch.start(launch)) {
    std::fprintf(stderr, "kit: cannot watch the project's files (inotify)\n");
    return 1;
  }
  int code = 1;
  for (;;) {
    std::remove(wasok.c_str());
    const long log_start = host.messages.empty() ? 0 : file_size(host.messages);
    EngineProcess engine;
    if (!engine_start(launch, engine)) return engine_end_report(engine.result);
    bool running = true, restart = false;
    std::string change;
    long long last_change = 0;
    while (running || !kit_signal_received()) {
      pollfd fds[2] = {{engine.err_fd, POLLIN, 0}, {watch.fd, POLLIN, 0}};
      const int timeout = !change.empty() ? kQuietMs : -1;
      const int n = ::poll(running ? fds : fds + 1, running ? 2 : 1, timeout);
      if (n < 0 && errno != EINTR) break;
      if (kit_signal_received() && !running) break;
      if (running && (fds[0].revents & (POLLIN | POLLHUP)) && !engine_read(engine)) {
        running = false;
        engine_finish(engine);
        code = task_result_report(engine.result, launch, host, log_start, mode, wasok);
        if (kit_signal_received()) break;
        if (!restart) {
          std::printf("kit: the run ended; waiting for a change (Ctrl+C ends)\n");
          std::fflush(stdout);
        }
      }
      if (fds[1].revents & POLLIN) {
        const std::string c = watch.changed();
        if (!c.empty()) {
          change = c;
          last_change = now_ms();
        }
      }
      if (!change.empty() && now_ms() - last_change >= kQuietMs) {
        if (running && !restart) {
          // The run ends as Escape ends it; the next one starts when it is gone.
          restart = true;
          engine_ask_to_end(engine);
        } else if (!running) {
          restart = true;
          break;
        }
      }
    }
    if (kit_signal_received() || !restart) break;
    if (change.rfind(launch.kit, 0) == 0) change.erase(0, launch.kit.size());
    std::printf("kit: %s changed; starting the run again\n", change.c_str());
    std::fflush(stdout);
    watch.start(launch);  // the project may name other files now
  }
  return code;
}

}  // namespace kit
