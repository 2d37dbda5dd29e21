// The shared part of the kit commands: the options every command that
// starts the engine takes, the kit folder and file helpers, and the start of
// the engine for one task. Each command lives in kit_<command>.cpp.
// Depends on POSIX only.
#pragma once
#include <string>
#include <vector>

namespace kit {

// Options written to host.ini for one run.
struct HostOptions {
  bool any = false;
  std::string display_mode, scale, input, capture, capture_tics, max_tics, messages, answer, keys;
  bool integer_scaling = false;
  bool virtual_clock = false;
};

// A command's arguments after its name: the positional ones, the host
// options, and --from PROJECT (kit new only).
struct KitArgs {
  std::vector<std::string> pos;
  HostOptions host;
  std::string from;
};

// One launch of the engine: the lines of runmode.ini and how kit reports it.
struct EngineTask {
  std::string project;  // relative to the kit folder or to the current folder
  long mode = 1;
  long element = 0;
  std::string name;     // runmode.ini line 6 (the new project's name), or empty
  bool check = false;   // kit check: headless, one step, brain errors reported
};

// The usage text of `kit help`.
extern const char kUsage[];
// A decimal whole number from lo to hi.
bool whole_number(const std::string& s, long lo, long hi, long& v);
// Prints "kit: WHY" and the usage text to the error output; returns 2.
int usage_error(const std::string& why);
bool exists(const std::string& path);
bool is_file(const std::string& path);
// The folder of the kit program, ending in "/".
std::string kit_folder();
// A path relative to the current folder made absolute.
std::string absolute(const std::string& path);
// Writes a file beside its final name and renames it into place.
bool write_file(const std::string& path, const std::string& bytes);
bool read_file(const std::string& path, std::string& out);
// The project path as the engine reads it (relative to the kit folder when
// the project is there, else absolute), or empty with the reason printed.
std::string project_for_engine(const std::string& project);
// Writes runmode.ini (and host.ini for the run), starts the engine in the
// kit folder and waits for it. Returns the exit status kit ends with: 0 when
// the task completed, 1 when it did not.
int engine_task(const EngineTask& task, HostOptions host);

int kit_collisions(const KitArgs& args);
int kit_scancodes(const KitArgs& args);
int kit_track(const KitArgs& args);
int kit_new(const KitArgs& args);

}  // namespace kit
