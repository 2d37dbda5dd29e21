// kit projects: the project browser (run mode 19) over the resource kits of
// projects/, thirty projects a page; prints the path of the project chosen,
// or an empty line when the user left it. The kit and page shown last are
// kept in data/kelpo.ini for the next time.
// Depends on kit_common.
#include <cstdio>
#include <string>

#include "frontend/kit_common.h"

namespace kit {

int kit_projects(const Args& args) {
  Args pos;
  HostOptions host;
  if (const int e = parse_host_options(args, pos, host); e >= 0) return e;
  if (!pos.empty()) return usage_error("projects takes no PROJECT");
  Launch launch;
  // The browser needs no project of its own: the kit's template is loaded.
  if (!launch_prepare("projects/myprj/default_.prj", launch)) return 1;
  HostIniGuard host_ini;
  if (!host_ini.recover(launch.kit)) return 1;
  if (!runmode_write(launch, 19, 0)) return 1;
  if (host.any && !host_ini.install(launch.kit, host_ini_text(host))) return 1;
  const std::string result_file = launch.kit + "temp/project.txt";
  std::remove(result_file.c_str());

  const EngineResult r = engine_run(launch);
  host_ini.restore();

  BoxFindings found;
  read_engine_errors(r.errors, found);
  if (engine_end_report(r) != 0 || r.signal_received) return 1;
  if (found.task_missing) {
    std::fprintf(stderr, "kit: this engine does not have the project browser yet\n");
    return 1;
  }
  std::string chosen;
  if (!read_file(result_file, chosen)) {
    std::fprintf(stderr, "kit: the engine wrote no result (%s)\n", result_file.c_str());
    return 1;
  }
  std::remove(result_file.c_str());
  const std::vector<std::string> lines = lines_of(chosen);
  std::printf("%s\n", lines.empty() ? "" : lines[0].c_str());
  return 0;
}

}  // namespace kit
