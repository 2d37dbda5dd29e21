// kit new NAME [--from PROJECT]: a new project in a resource kit of its own,
// projects/NAME/NAME.prj, made by the engine's new-project task (run mode
// 18) from the kit's template or as a copy of PROJECT with the files of its
// folder. Runs headless unless a window is asked for.
// Depends on kit_common.
#include <cstdio>
#include <string>

#include "frontend/kit_common.h"

namespace kit {

namespace {

constexpr char kTemplate[] = "projects/myprj/default_.prj";

bool plain_name(const std::string& s) {
  if (s.empty() || s.size() > 8) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

}  // namespace

int kit_new(const Args& args) {
  // --from PROJECT is this command's own; the rest are host options.
  Args rest;
  std::string from;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--from") {
      rest.push_back(args[i]);
    } else if (i + 1 < args.size() && from.empty()) {
      from = args[++i];
    } else {
      return usage_error("option --from needs one PROJECT");
    }
  }
  Args pos;
  HostOptions host;
  if (const int e = parse_host_options(rest, pos, host); e >= 0) return e;
  if (pos.size() != 1) return usage_error("new takes one NAME");
  const std::string& name = pos[0];
  if (!plain_name(name)) return usage_error("a project NAME is 1 to 8 letters and digits");
  const std::string kit = kit_folder();
  const std::string folder = "projects/" + name + "/";
  if (exists(kit + folder)) {
    std::fprintf(stderr, "kit: %s%s already exists; nothing was changed\n", kit.c_str(), folder.c_str());
    return 1;
  }
  if (host.display_mode.empty()) {
    host.display_mode = "headless";
    host.any = true;
  }
  const int status = engine_task(from.empty() ? kTemplate : from, 18, 0, host, name);
  if (status != 0) return status;
  const std::string made = folder + name + ".prj";
  if (!is_file(kit + made)) {
    std::fprintf(stderr, "kit: the project %s was not made\n", made.c_str());
    return 1;
  }
  std::printf("kit: made %s; test-run it with: kit run %s\n", made.c_str(), made.c_str());
  return 0;
}

}  // namespace kit
