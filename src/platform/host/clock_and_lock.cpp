// The monotonic counter and the single-instance lock. The lock is a file
// locked with flock in the user's runtime folder, named after the window
// caption and the display, so that one engine runs per desktop as with a
// window class, while engines on other displays (parallel tests) do not meet.
// Depends on POSIX only.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/host/host_local.h"

uint64_t host_counter() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

namespace {
int g_lock_fd = -1;

std::string runtime_folder() {
  const char* r = std::getenv("XDG_RUNTIME_DIR");
  if (r && *r && ::access(r, W_OK) == 0) return r;
  return "/tmp";
}

// FNV-1a, enough to turn any caption and display name into a file name.
uint64_t name_hash(std::string_view a, std::string_view b) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](std::string_view s) {
    for (unsigned char c : s) {
      h ^= c;
      h *= 1099511628211ull;
    }
  };
  mix(a);
  h ^= 0xFF;
  h *= 1099511628211ull;
  mix(b);
  return h;
}
}  // namespace

std::string instance_lock_path(std::string_view caption, std::string_view display) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(name_hash(caption, display)));
  return runtime_folder() + "/glimmer-" + std::to_string(::getuid()) + "-" + hex + ".lock";
}

bool instance_lock_acquire(std::string_view caption) {
  if (g_lock_fd >= 0) return true;
  const char* d = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  std::string display = d ? d : "";
  if (w) display += std::string("|") + w;
  const std::string path = instance_lock_path(caption, display);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return true;  // no place for a lock: do not keep the engine from starting
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  g_lock_fd = fd;
  return true;
}

void instance_lock_release() {
  if (g_lock_fd < 0) return;
  ::flock(g_lock_fd, LOCK_UN);
  ::close(g_lock_fd);
  g_lock_fd = -1;
}
