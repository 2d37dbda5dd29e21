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

  return chosen_path_task(launch, host_ini, result_file, "project browser");
}

}  // namespace kit
