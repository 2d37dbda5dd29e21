// kit run and kit mode, and the launch every command of one engine task
// uses: one task of the engine on a project, with host.ini written for the
// run when host options are given. The result is honest:
// brain compile errors are printed and fail the command, as does a task this
// engine does not have and a test run that did not complete.
// Depends on kit_common (and kit_watch for --watch).
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "frontend/kit_common.h"
#include "frontend/kit_network.h"

namespace kit {

namespace {

}  // namespace

long file_size(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? long(st.st_size) : 0;
}

int task_result_report(const EngineResult& r, const Launch& launch, const HostOptions& host, long log_start,
                       long mode, const std::string& wasok) {
  BoxFindings found;
  if (!host.messages.empty()) {
    std::string log;
    if (read_file(host.messages, log)) found = read_message_log(log.substr(size_t(log_start) <= log.size() ? size_t(log_start) : 0));
  }
  read_engine_errors(r.errors, found);
  int code = brain_errors_report(found, launch);
  // Ended from outside: the task did not complete as asked.
  if (engine_end_report(r) != 0 || r.signal_received) return 1;
  if (found.task_missing) {
    std::fprintf(stderr, "kit: this engine does not have the task of run mode %ld yet\n", mode);
    return 1;
  }
  if (mode == 1) {
    if (!is_file(wasok)) {
      std::fprintf(stderr, "kit: the test run did not complete (no temp/wasok.dat)\n");
      return 1;
    }
    if (code == 0) std::printf("kit: the test run completed\n");
  }
  std::fflush(stdout);
  return code;
}

int engine_task(const std::string& project, long mode, long element, const HostOptions& given,
                const std::string& name, KitNetwork* network, bool watch) {
  Launch launch;
  if (!launch_prepare(project, launch)) return 1;
  HostIniGuard host_ini;
  if (!host_ini.recover(launch.kit)) return 1;
  // A netmode.ini kit wrote for a run that was killed would make this one a
  // network game: it goes, and a kept one of the user's comes back.
  UserFileGuard netmode("netmode.ini", kNetmodeMark);
  if (!netmode.recover(launch.kit)) return 1;
  if (!runmode_write(launch, mode, element, name)) return 1;
  HostOptions host = given;
  if (watch && host.display_mode != "headless") {
    // Each run's window opens where the last one was, at its size.
    host.place = "temp/kit-watch-place.txt";
    host.any = true;
    std::remove((launch.kit + host.place).c_str());
  }
  if (host.any && !host_ini.install(launch.kit, host_ini_text(host))) return 1;
  // netmode.ini for this run: the session kit was asked for.
  if (network && (network->host || network->join) && !netmode.install(launch.kit, kit_network_text(*network)))
    return 1;
  const std::string wasok = launch.kit + "temp/wasok.dat";
  if (watch) {
    const int code = run_watching(launch, host, mode, wasok);
    host_ini.restore();
    netmode.restore();
    return code;
  }
  const long log_start = host.messages.empty() ? 0 : file_size(host.messages);
  std::remove(wasok.c_str());

  const EngineResult r = engine_run(launch);
  host_ini.restore();
  netmode.restore();
  const int code = task_result_report(r, launch, host, log_start, mode, wasok);
  if (!host.record.empty() && is_file(wasok) && is_file(host.record))
    std::printf("kit: the run's input is in %s; replay it with: kit run %s --headless --virtual-clock --input %s\n",
                host.record.c_str(), launch.given.c_str(), host.record.c_str());
  return code;
}

int kit_run(const Args& args) {
  Args rest, pos;
  KitNetwork network;
  bool watch = false;
  std::string record;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string error;
    const int taken = kit_network_option(args, i, network, error);
    if (taken < 0) return usage_error(error);
    if (taken > 0) continue;
    if (args[i] == "--watch") {
      watch = true;
    } else if (args[i] == "--record") {
      if (i + 1 >= args.size()) return usage_error("option --record needs a FILE");
      record = absolute(args[++i]);
    } else {
      rest.push_back(args[i]);
    }
  }
  HostOptions host;
  if (const int e = parse_host_options(rest, pos, host); e >= 0) return e;
  if (pos.size() != 1) return usage_error("run takes one PROJECT");
  // Each run of --watch would write over the recording of the one before.
  if (watch && !record.empty()) return usage_error("--record records one run: it does not go with --watch");
  if (!record.empty()) {
    host.record = record;
    host.any = true;
  }
  return engine_task(pos[0], 1, 0, host, "", &network, watch);
}

int kit_mode(const Args& args) {
  Args pos;
  HostOptions host;
  if (const int e = parse_host_options(args, pos, host); e >= 0) return e;
  long mode = 0, element = 0;
  if (pos.size() < 2 || pos.size() > 3) return usage_error("mode takes N PROJECT [ELEMENT]");
  if (!whole_number(pos[0], 0, 14, mode)) return usage_error("the run mode is a number from 0 to 14");
  if (pos.size() == 3 && !whole_number(pos[2], 0, 255, element))
    return usage_error("the element is a number from 0 to 255");
  return engine_task(pos[1], mode, element, host);
}

}  // namespace kit
