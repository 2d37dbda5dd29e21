// Shared set-up of the fuzz targets.
#include "fuzz_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/core.h"
#include "core/work_areas.h"

// Builds process-wide state on first use and keeps it between runs, with statics guarding against
// a second set-up. fuzz_folder_once builds on fuzz_scratch_folder, whose path stays in g_scratch
// for the exit handler to remove.
void fuzz_init_once() {
  static bool done = false;
  if (done) return;
  done = true;
  if (!work_areas_init()) std::abort();
}

namespace {
int quiet_message(const TextValue&, const TextValue&) { return 1; }

std::string g_scratch;

void remove_scratch() {
  // The error_code overload reports a failed removal here instead of throwing during exit.
  std::error_code ignored;
  if (!g_scratch.empty()) std::filesystem::remove_all(g_scratch, ignored);
}

std::string temp_root() {
  struct stat st;
  if (::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
  const char* t = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  return t && *t ? t : "/tmp";
}
}  // namespace

const std::string& fuzz_scratch_folder() {
  static bool tried = false;
  if (tried) return g_scratch;
  tried = true;
  std::string tmpl = temp_root() + "/glimmer-fuzz-XXXXXX";
  // mkdtemp replaces the X's inside tmpl, so tmpl then holds the real name. After a failure
  // g_scratch stays empty, and tried prevents another attempt.
  if (!mkdtemp(tmpl.data())) return g_scratch;
  g_scratch = tmpl + "/";
  std::atexit(remove_scratch);
  return g_scratch;
}

const std::string& fuzz_folder_once() {
  static std::string folder;
  if (!folder.empty()) return folder;
  const std::string& scratch = fuzz_scratch_folder();
  if (scratch.empty()) return folder;
  folder = scratch;
  mkdir((folder + "brains").c_str(), 0755);
  text_assign(file_state.base_folder, folder);
  text_assign(file_state.data_folder, folder);
  set_message_box_hook(quiet_message);
  return folder;
}

bool fuzz_write_file(const std::string& path, const uint8_t* data, size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  for (size_t done = 0; done < size && ok;) {
    // A write may take fewer bytes than asked, so the next one resumes at done; 0 or -1 ends the
    // loop as a failure.
    const ssize_t n = ::write(fd, data + done, size - done);
    ok = n > 0;
    if (ok) done += size_t(n);
  }
  // close comes first so that the descriptor is released even after a failed write.
  return ::close(fd) == 0 && ok;
}
