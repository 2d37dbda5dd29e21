// Helpers of the kit tests: a kit folder of a test's own (the programs, the
// default files and the demo), shell commands with a timeout, the files a
// run leaves, and the golden files beside these tests.
#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace kit_test {

struct Result {
  int status;
  std::string output;
};

// Runs a shell command with its output collected, inside a timeout so that
// nothing can hang the suite. Sound goes to no device.
inline Result run(const std::string& command, int seconds) {
  const std::string full = "ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null timeout -k 5 " +
                           std::to_string(seconds) + " bash -c '" + command + "' 2>&1";
  FILE* p = ::popen(full.c_str(), "r");
  if (!p) return {-1, ""};
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int st = ::pclose(p);
  return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}

inline bool have(const char* tool) { return run(std::string("command -v ") + tool, 10).status == 0; }

// A copy of the built kit folder. Settings an earlier run left behind
// (quality, display mode, task) are not copied: the run starts from the
// kit's own state.
inline std::string kit_copy() {
  namespace fs = std::filesystem;
  const std::string dir = test_support::temp_folder();
  fs::copy(test_support::kit_folder(), dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  for (const char* left : {"quality.dat", "dsplmode.dat", "runmode.ini", "host.ini", "temp/wasok.dat",
                           "temp/demolaps.txt", "temp/globvars.dat"})
    fs::remove(dir + left);
  return dir;
}

inline std::string tests_folder() { return std::string(GLIMMER_KIT_TESTS_DIR) + "/"; }
inline std::string golden(const std::string& name) { return tests_folder() + "golden/" + name; }
inline bool updating_golden() {
  const char* update = std::getenv("GLIMMER_UPDATE_GOLDEN");
  return update && *update == '1';
}

// The lines of a text file written with CR LF (or LF).
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
    start = end + 1;
  }
  return out;
}

// Field n (from 1) of a "|" or "/" separated text; empty when missing.
inline std::string field(const std::string& text, int n, char separator = '|') {
  size_t start = 0;
  for (int k = 1; k < n; ++k) {
    start = text.find(separator, start);
    if (start == std::string::npos) return "";
    ++start;
  }
  const size_t end = text.find(separator, start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The lines of a message log that are not status notices: message boxes
// and system messages.
inline std::string boxes_in(const std::string& log) {
  std::string out;
  for (const std::string& line : lines_of(log))
    if (line.rfind("notice", 0) != 0) out += line + "\n";
  return out;
}

}  // namespace kit_test
