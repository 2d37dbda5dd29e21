// kit browse: shows one of the engine's file choosers (run mode 15) on a
// folder and prints the path chosen, or an empty line when the user
// cancelled. Without --kind it is the list browser on every file; with
// --kind K the picture browser of that kind.
// Depends on kit_common.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "frontend/kit_common.h"

namespace kit {

namespace {

constexpr long kBrowseMode = 15;

bool is_folder(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int kit_browse(const Args& args) {
  // --kind is this command's own option; the rest are the host options.
  Args rest;
  long kind = 0;
  bool pictures = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--kind") {
      rest.push_back(args[i]);
      continue;
    }
    if (i + 1 >= args.size() || !whole_number(args[i + 1], -7, 12, kind))
      return usage_error("option --kind needs a number from -7 to 12");
    pictures = true;
    ++i;
  }
  Args pos;
  HostOptions host;
  if (const int e = parse_host_options(rest, pos, host); e >= 0) return e;
  if (pos.size() > 1) return usage_error("browse takes at most one FOLDER");
  std::string folder = pos.empty() ? current_folder() : absolute(pos[0]);
  if (!is_folder(folder)) {
    std::fprintf(stderr, "kit: the folder %s does not exist\n", folder.c_str());
    return 1;
  }
  if (folder.back() != '/') folder += '/';

  Launch launch;
  launch.kit = kit_folder();
  launch.engine = launch.kit + "glimmer";
  launch.project = folder;  // an engine given a folder as its project starts with an empty one
  if (::access(launch.engine.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "kit: the engine %s is missing\n", launch.engine.c_str());
    return 1;
  }
  HostIniGuard host_ini;
  if (!host_ini.recover(launch.kit)) return 1;
  // runmode.ini: the folder, the mode, then the current element, the kind and
  // whether the picture browser is wanted.
  const std::string runmode = folder + "\r\n" + std::to_string(kBrowseMode) + "\r\n0\r\n" + std::to_string(kind) +
                              "\r\n" + (pictures ? "1" : "0") + "\r\n";
  if (!write_file(launch.kit + "runmode.ini", runmode)) {
    std::fprintf(stderr, "kit: cannot write %srunmode.ini\n", launch.kit.c_str());
    return 1;
  }
  ::mkdir((launch.kit + "temp").c_str(), 0755);
  if (host.any && !host_ini.install(launch.kit, host_ini_text(host))) return 1;
  const std::string result_file = launch.kit + "temp/browse.txt";
  std::remove(result_file.c_str());

  return chosen_path_task(launch, host_ini, result_file, "file browser");
}

}  // namespace kit
