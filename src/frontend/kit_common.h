// What every kit command shares: the kit folder and plain file helpers, the
// host options and the host.ini written for one run (the user's own kept
// safe), starting the engine with Ctrl+C forwarded to it, and reading its
// message log.
// Depends on POSIX (Linux) only; the engine is a separate program beside kit.
#pragma once
#include <string>
#include <vector>

struct KitNetwork;  // kit_network.h

namespace kit {

using Args = std::vector<std::string>;

// The usage text (kit.cpp) and a usage error: the reason, then the usage on
// the standard error output; returns exit status 2.
extern const char kUsage[];
int usage_error(const std::string& why);

bool exists(const std::string& path);
bool is_file(const std::string& path);
// The folder of the kit program (ends in "/"); the engine lives there too.
std::string kit_folder();
std::string current_folder();
std::string absolute(const std::string& path);
// Writes a file beside its final name and renames it into place.
bool write_file(const std::string& path, const std::string& bytes);
bool read_file(const std::string& path, std::string& out);
bool whole_number(const std::string& s, long lo, long hi, long& v);
// The lines of a text, CR LF or LF.
std::vector<std::string> lines_of(const std::string& text);

// Options that make kit write host.ini for a run.
struct HostOptions {
  bool any = false;
  std::string display_mode, scale, input, capture, capture_tics, max_tics, messages, answer, keys;
  std::string place;  // the window's place file, relative to the kit folder ("" = none)
  std::string record;  // the run's input is recorded here as an input script (kit run --record)
  bool integer_scaling = false;
  bool virtual_clock = false;
};

// Splits arguments into positional ones and host options. Returns -1 when
// they are fine, else the exit status (2 usage error, 1 a missing input
// script) after printing why.
int parse_host_options(const Args& args, Args& positional, HostOptions& host);
// The first line of every host.ini kit writes: it tells kit's own file from
// the user's.
extern const char kHostIniMark[];
std::string host_ini_text(const HostOptions& o);

// The engine and the project of a launch. The engine reads the project path
// relative to the kit folder; a project found only relative to the current
// folder is passed as an absolute path.
struct Launch {
  std::string kit;      // the kit folder
  std::string engine;   // kit + "glimmer"
  std::string project;  // as written to runmode.ini
  std::string given;    // as the user named it
};
// Finds both; prints why and returns false when one is missing.
bool launch_prepare(const std::string& project, Launch& out);
// name: line 6, the name a new project takes (kit new), left out when empty.
bool runmode_write(const Launch& l, long mode, long element, const std::string& name = "");

// A settings file of the kit folder that kit writes for one run (host.ini,
// netmode.ini). kit's own file starts with its mark line. A file of the
// user's is kept as NAME.kept (a kept copy is never overwritten) and put
// back afterwards; a kept copy left by an interrupted kit is put back, and a
// file of kit's own it left is removed, before anything else.
class UserFileGuard {
 public:
  UserFileGuard(const char* name, const char* mark) : name_(name), mark_(mark) {}
  // Puts back a kept copy an interrupted run left. False (after saying why)
  // when the folder holds two files of the user's and kit cannot tell which
  // one to keep.
  bool recover(const std::string& kit);
  // Keeps the user's file and writes kit's own (text after the mark line)
  // in its place.
  bool install(const std::string& kit, const std::string& text);
  // Removes kit's file and puts the user's back; safe to call twice.
  void restore();
  ~UserFileGuard() { restore(); }
  UserFileGuard(const UserFileGuard&) = delete;
  UserFileGuard& operator=(const UserFileGuard&) = delete;

 private:
  bool written_by_kit(const std::string& path) const;
  const char* name_;
  const char* mark_;
  std::string file_, kept_;
  bool installed_ = false;
  bool kept_user_file_ = false;
};

// host.ini for one run; host_ini_text gives its text with the mark line.
class HostIniGuard : public UserFileGuard {
 public:
  HostIniGuard();
  bool install(const std::string& kit, const std::string& text);
};

// One task of the engine (kit_run.cpp): runmode.ini and host.ini for the
// run, the engine started and waited for, brain errors, a missing task and
// an incomplete test run reported. Returns kit's exit status.
// network: the session of a network run (netmode.ini for the run), or none.
// watch: the run is started again whenever one of the project's files
// changes (kit_watch.cpp), until Ctrl+C.
int engine_task(const std::string& project, long mode, long element, const HostOptions& host,
                const std::string& name = "", ::KitNetwork* network = nullptr, bool watch = false);

// A task that lets the user choose a file (the file browser, the project
// browser): the engine run, host.ini put back, and the first line of the
// result file the engine wrote printed (empty when the user cancelled).
// Returns kit's exit status; task names the task in the message of an
// engine that does not have it.
int chosen_path_task(const Launch& launch, HostIniGuard& host_ini, const std::string& result_file, const char* task);

// How the engine ended.
struct EngineResult {
  int status = -1;           // wait status, -1 when it could not be started
  int signal_received = 0;   // the SIGINT, SIGTERM or SIGHUP kit forwarded, 0 for none
  std::string errors;        // every line of the engine's standard error output
};
// Starts the engine in the kit folder and waits for it. SIGINT, SIGTERM and
// SIGHUP that reach kit meanwhile are passed on to the engine, which ends
// as if its window had been closed; kit keeps waiting for it. The engine's
// standard error output is passed through and kept.
EngineResult engine_run(const Launch& l);
// The same in steps, for a caller that waits on other things too: start,
// then read whenever err_fd is readable until it returns false (the engine
// closed its output), then finish to collect its end.
struct EngineProcess {
  int pid = -1;
  int err_fd = -1;
  EngineResult result;
};
bool engine_start(const Launch& l, EngineProcess& p);
bool engine_read(EngineProcess& p);
void engine_finish(EngineProcess& p);
// Asks the engine to end as a close request does (SIGTERM).
void engine_ask_to_end(const EngineProcess& p);
// What one run of a task gave: its brain errors printed (from its error
// output, or what it appended to the message log from log_start on), a
// missing task, an incomplete test run. Returns kit's exit status.
int task_result_report(const EngineResult& r, const Launch& launch, const HostOptions& host, long log_start,
                       long mode, const std::string& wasok);
// The size of a file, 0 when there is none.
long file_size(const std::string& path);
// Runs the task again and again, each time one of the project's files
// changed, until kit is asked to end; returns the status of the last run.
int run_watching(const Launch& launch, const HostOptions& host, long mode, const std::string& wasok);
// From now on SIGINT, SIGTERM and SIGHUP do not end kit: they are noted and
// passed on to the engine while one runs.
void signal_forwarding_start();
// The signal kit received (SIGINT, SIGTERM or SIGHUP), 0 for none.
int kit_signal_received();
// Prints how the engine ended when it did not end normally; returns 0 for a
// normal end with status 0, else 1.
int engine_end_report(const EngineResult& r);

// A message log (three lines per box) or the engine's "[message]" lines:
// the brain compiler's error boxes, and whether a task was not available.
struct BoxFindings {
  bool compiled = false;            // the compiling notice opened and closed
  bool task_missing = false;        // "This task is not available yet:|..."
  std::vector<std::string> errors;  // box texts: "'NAME' brain ERROR!|..."
};
BoxFindings read_message_log(const std::string& log);
void read_engine_errors(const std::string& errors, BoxFindings& out);
// The brain errors of a launch's project, each as kit check prints it
// ("FILE:LINE: 'NAME' brain line N: message"), and the summary line;
// returns 0 when there are none.
int brain_errors_report(const BoxFindings& found, const Launch& launch);

// ELEMENT of a command that works on one element of a project: a number
// from 0 to 255, or the name of one of the project's elements (the first of
// that name; names are matched exactly). Prints why and returns false when
// it is neither.
bool element_argument(const std::string& project, const std::string& arg, long& element);

}  // namespace kit
