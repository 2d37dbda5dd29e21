// Helpers of the kit tests: a kit folder of a test's own (the programs, the
// default files and the demo), shell commands with a timeout, the files a
// run leaves, and the golden files beside these tests.
#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_command.h"
#include "support/test_support.h"

namespace kit_test {

using Result = test_support::CommandResult;
using test_support::kit_copy;
inline Result run(const std::string& command, int seconds) { return test_support::run_command(command, seconds); }
inline bool have(const char* tool) { return test_support::tool_available(tool); }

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
