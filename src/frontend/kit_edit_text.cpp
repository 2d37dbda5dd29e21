// kit edit-text: the engine's text editor (run mode 16) on one text file,
// or, with --view, the same file shown read-only. The file is named relative
// to the current folder; the engine writes it back with CR LF line ends.
// Depends on kit_common.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "frontend/kit_common.h"

namespace kit {

namespace {

constexpr long kTextEditorMode = 16;
// The end of every message the editor gives for a file it did not open
// (too long, unreadable, no room in its work area).
constexpr const char kRefused[] = "was left as it was.";

}  // namespace

int kit_edit_text(const Args& args) {
  Args rest;
  bool view = false;
  for (const std::string& a : args) {
    if (a == "--view") view = true;
    else rest.push_back(a);
  }
  Args pos;
  HostOptions host;
  if (const int e = parse_host_options(rest, pos, host); e >= 0) return e;
  if (pos.size() != 1) return usage_error("edit-text takes one FILE");

  Launch launch;
  launch.kit = kit_folder();
  launch.engine = launch.kit + "glimmer";
  if (::access(launch.engine.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "kit: the engine %s is missing\n", launch.engine.c_str());
    return 1;
  }
  launch.project = absolute(pos[0]);
  if (exists(launch.project) && !is_file(launch.project)) {
    std::fprintf(stderr, "kit: %s is not a file\n", pos[0].c_str());
    return 1;
  }
  if (view && !is_file(launch.project)) {
    std::fprintf(stderr, "kit: the file %s does not exist\n", pos[0].c_str());
    return 1;
  }

  HostIniGuard host_ini;
  if (!host_ini.recover(launch.kit)) return 1;
  // runmode.ini: the file, the run mode, no element, and 1 on the fourth
  // line for view only.
  const std::string runmode = launch.project + "\r\n" + std::to_string(kTextEditorMode) + "\r\n0\r\n" +
                              (view ? "1" : "0") + "\r\n0\r\n";
  if (!write_file(launch.kit + "runmode.ini", runmode)) {
    std::fprintf(stderr, "kit: cannot write %srunmode.ini\n", launch.kit.c_str());
    return 1;
  }
  if (host.any && !host_ini.install(launch.kit, host_ini_text(host))) return 1;
  std::string log_before;
  if (!host.messages.empty()) read_file(host.messages, log_before);

  const EngineResult r = engine_run(launch);
  host_ini.restore();

  std::string log;
  if (!host.messages.empty() && read_file(host.messages, log)) log = log.substr(std::min(log_before.size(), log.size()));
  BoxFindings found;
  read_engine_errors(r.errors, found);
  if (engine_end_report(r) != 0 || r.signal_received) return 1;
  if (found.task_missing) {
    std::fprintf(stderr, "kit: this engine does not have the text editor yet\n");
    return 1;
  }
  if (r.errors.find(kRefused) != std::string::npos || log.find(kRefused) != std::string::npos) {
    std::fprintf(stderr, "kit: the text editor did not open %s; it was left as it was\n", pos[0].c_str());
    return 1;
  }
  return 0;
}

}  // namespace kit
