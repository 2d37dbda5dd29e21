// kit check: runs a project headless for one step and reports the brain
// compiler's error boxes from the engine's message log.
// Depends on kit_common.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "frontend/kit_common.h"

namespace kit {

int kit_check(const Args& args) {
  Args pos;
  HostOptions host;
  if (const int e = parse_host_options(args, pos, host); e >= 0) return e;
  if (pos.size() != 1) return usage_error("check takes one PROJECT");
  if (host.any) return usage_error("check takes no options");
  Launch launch;
  if (!launch_prepare(pos[0], launch)) return 1;
  HostIniGuard host_ini;
  if (!host_ini.recover(launch.kit)) return 1;
  if (!runmode_write(launch, 1, 0)) return 1;
  // A check is a test run (run mode 1, which never saves the project)
  // without a window whose message boxes go to a log of its own and are
  // answered at once. The brains are compiled while the run is prepared,
  // before its first step; a test run counts its tics by steps, so Escape
  // typed at tic 1 ends it after that step (a tic limit of 0 is no limit).
  std::string name = launch.kit + "temp/kit-check-XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    std::fprintf(stderr, "kit: cannot make a message log in %stemp\n", launch.kit.c_str());
    return 1;
  }
  ::close(fd);
  const std::string log_path = name;
  host.display_mode = "headless";
  host.max_tics = "1";
  host.messages = log_path.substr(launch.kit.size());  // as the engine reads it
  host.answer = "first";
  if (!host_ini.install(launch.kit, host_ini_text(host))) {
    std::remove(log_path.c_str());
    return 1;
  }
  std::remove((launch.kit + "temp/wasok.dat").c_str());

  const EngineResult r = engine_run(launch);
  host_ini.restore();

  BoxFindings found;
  std::string log;
  if (read_file(log_path, log)) found = read_message_log(log);
  std::remove(log_path.c_str());
  const int errors = brain_errors_report(found);
  if (engine_end_report(r) != 0) return 1;
  if (!found.compiled) {
    std::fprintf(stderr, "kit: the engine ended before the brains were compiled\n");
    return 1;
  }
  if (errors == 0) std::printf("kit: every brain compiled\n");
  return errors;
}

}  // namespace kit
