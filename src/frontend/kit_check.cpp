// kit check: the project linter's findings, then a headless run of one step
// whose message log gives the brain compiler's errors, each placed at its
// line in the project file (or the brain's own file).
// Depends on kit_common and kit_lint.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frontend/kit_common.h"
#include "frontend/kit_lint.h"

namespace kit {

int kit_check(const Args& given) {
  Args args, pos;
  bool fix = false;
  for (const std::string& a : given) {
    if (a == "--fix") fix = true;
    else args.push_back(a);
  }
  HostOptions host;
  if (const int e = parse_host_options(args, pos, host); e >= 0) return e;
  if (pos.size() != 1) return usage_error("check takes one PROJECT");
  if (host.any) return usage_error("check takes no options but --fix");
  Launch launch;
  if (!launch_prepare(pos[0], launch)) return 1;
  const std::string project_path = launch.project[0] == '/' ? launch.project : launch.kit + launch.project;
  const ProjectLint lint = lint_project(pos[0], project_path, launch.kit, fix);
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

  std::vector<Finding> findings = lint.findings;
  for (const std::string& box : found.errors) findings.push_back(brain_error_finding(lint, pos[0], box));
  // The project file first, then the other files, each in line order.
  std::stable_sort(findings.begin(), findings.end(), [&](const Finding& a, const Finding& b) {
    const bool pa = a.file == pos[0], pb = b.file == pos[0];
    if (pa != pb) return pa;
    if (a.file != b.file) return a.file < b.file;
    return a.line < b.line;
  });
  size_t errors = 0, warnings = 0;
  for (const Finding& f : findings) {
    std::printf("%s\n", finding_text(f).c_str());
    (f.error ? errors : warnings) += 1;
  }
  if (engine_end_report(r) != 0) return 1;
  if (!found.compiled) {
    std::fprintf(stderr, "kit: the engine ended before the brains were compiled\n");
    return 1;
  }
  const size_t n = found.errors.size();
  if (n == 0) std::printf("kit: every brain compiled\n");
  else std::printf("kit: %zu %s\n", n, n == 1 ? "brain has errors" : "brains have errors");
  if (errors + warnings > n)
    std::printf("kit: %zu %s, %zu %s\n", errors, errors == 1 ? "error" : "errors", warnings,
                warnings == 1 ? "warning" : "warnings");
  return errors > 0 ? 1 : 0;
}

}  // namespace kit
