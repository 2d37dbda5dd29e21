// kit build: makes the self-executable builder's working list from the
// projects given, runs the builder headless in the kit folder, and copies
// or packs the stand-alone folder it made. Each project's brains are first
// checked as kit check checks them, and its report is printed.
// Depends on kit_common and tar; the engine is a program beside kit.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/kit_common.h"

namespace kit {

int kit_check(const Args& args);

namespace {

constexpr int kListEntries = 500;
constexpr int kGameTitleLine = 17;
const char kBuiltMessage[] = "message: The stand-alone version of the multi-project is in ";

std::string three_digits(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%03d", n);
  return buf;
}

// Starts a program (searched on the PATH) in folder and waits; true when it
// exited with status 0.
bool run_in(const std::string& folder, const Args& argv) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A file of the kit folder that the build replaces for its run and puts back.
struct KeptFile {
  std::string path;
  bool kept = false;
  bool keep() {
    if (!exists(path)) return true;
    // A kept copy an interrupted build left is the user's file: never
    // renamed over.
    if (exists(path + ".kept")) {
      std::fprintf(stderr, "kit: %s.kept is in the way: an interrupted build kept your %s there; put it back or "
                   "remove it\n", path.c_str(), path.c_str());
      return false;
    }
    kept = std::rename(path.c_str(), (path + ".kept").c_str()) == 0;
    return kept;
  }
  void restore() {
    std::remove(path.c_str());
    if (kept) std::rename((path + ".kept").c_str(), path.c_str());
    kept = false;
  }
};

bool folder_empty_or_missing(const std::string& dir) {
  std::error_code ec;
  if (!std::filesystem::exists(dir, ec)) return true;
  return std::filesystem::is_directory(dir, ec) && std::filesystem::is_empty(dir, ec);
}

// Copies the stand-alone folder to out: into a fresh folder beside it, then
// renamed into place, so out is either complete or not there.
bool copy_folder(const std::string& from, const std::string& out) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::string target = out;
  while (target.size() > 1 && target.back() == '/') target.pop_back();
  const std::string temp = target + ".kit-part";
  fs::remove_all(temp, ec);
  fs::copy(from, temp, fs::copy_options::recursive, ec);
  if (ec) {
    fs::remove_all(temp, ec);
    return false;
  }
  if (fs::exists(target, ec)) fs::remove(target, ec);  // empty, as checked before
  fs::rename(temp, target, ec);
  if (ec) {
    fs::remove_all(temp, ec);
    return false;
  }
  return true;
}

}  // namespace

int kit_build(const Args& args) {
  Args projects;
  std::string name, out, tar;
  bool have_name = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--name" || a == "--out" || a == "--tar") {
      if (i + 1 >= args.size()) return usage_error("option " + a + " needs a value");
      const std::string& v = args[++i];
      if (a == "--name") {
        name = v;
        have_name = true;
      } else if (a == "--out") {
        out = absolute(v);
      } else {
        tar = absolute(v);
      }
    } else if (a.rfind("--", 0) == 0) {
      return usage_error("unknown option " + a);
    } else {
      projects.push_back(a);
    }
  }
  if (projects.empty()) return usage_error("build takes at least one PROJECT");
  if (int(projects.size()) > kListEntries) return usage_error("a game has at most 500 projects");
  if (name.find_first_of("\r\n") != std::string::npos) return usage_error("the window name is one line");
  if (!out.empty() && !folder_empty_or_missing(out)) {
    std::fprintf(stderr, "kit: %s is not an empty folder; the game is not copied over other files\n", out.c_str());
    return 1;
  }
  // The list names projects as the engine reads them: "./" + a path in the
  // kit folder, or an absolute path.
  std::vector<Launch> launches(projects.size());
  for (size_t k = 0; k < projects.size(); ++k)
    if (!launch_prepare(projects[k], launches[k])) return 1;
  const std::string kit = launches[0].kit;

  // Brains first: a project whose brains fail is left out of the build.
  std::vector<bool> compiles;
  for (size_t k = 0; k < projects.size(); ++k) {
    std::printf("%s (sub-project %s):\n", projects[k].c_str(), three_digits(int(k) + 1).c_str());
    compiles.push_back(kit_check(Args{projects[k]}) == 0);
    if (!compiles.back()) std::printf("kit: %s is left out of the game\n", projects[k].c_str());
  }

  // The working list, the window name and the builder's run, each in a file
  // of the kit folder that is put back afterwards.
  ::mkdir((kit + "temp").c_str(), 0755);
  KeptFile list{kit + "data/multilev.ini"}, paths{kit + "data/curpaths.ini"};
  std::string curpaths;
  if (have_name) {
    // Without a curpaths.ini of the kit's, this run's file holds the name
    // only: the builder reads no other line.
    read_file(paths.path, curpaths);
    std::vector<std::string> lines = lines_of(curpaths);
    if (lines.size() < size_t(kGameTitleLine)) lines.resize(size_t(kGameTitleLine));
    lines[size_t(kGameTitleLine - 1)] = name;
    curpaths.clear();
    for (const std::string& l : lines) curpaths += l + "\r\n";
  }
  std::string entries;
  for (int i = 0; i < kListEntries; ++i) {
    if (i < int(launches.size())) {
      const std::string& p = launches[size_t(i)].project;
      entries += "./images/wait_.pcx|./images/anykey_.pcx|" + (p[0] == '/' ? p : "./" + p) + "|1|\r\n";
    } else {
      entries += "./images/wait_.pcx|./images/anykey_.pcx|./projects/myprj/default_.prj|0|\r\n";
    }
  }
  std::string input = kit + "temp/kit-build-input-XXXXXX";
  std::string log = kit + "temp/kit-build-log-XXXXXX";
  for (std::string* f : {&input, &log}) {
    const int fd = ::mkstemp(f->data());
    if (fd < 0) {
      std::fprintf(stderr, "kit: cannot make a file in %stemp\n", kit.c_str());
      return 1;
    }
    ::close(fd);
  }
  // The builder screen takes X (Create Executable) once the start-up has
  // emptied the key buffer; every box is answered with its first button.
  HostOptions host;
  host.any = true;
  host.display_mode = "headless";
  host.input = input;
  host.messages = log;
  host.answer = "first";
  HostIniGuard host_ini;
  bool ok = write_file(input, "20 key x\n") && host_ini.recover(kit) && list.keep() &&
            (!have_name || paths.keep());
  if (ok) ok = write_file(list.path, entries) && (!have_name || write_file(paths.path, curpaths)) &&
               runmode_write(launches[0], 6, 0) && host_ini.install(kit, host_ini_text(host));
  EngineResult r;
  if (ok) r = engine_run(launches[0]);
  host_ini.restore();
  list.restore();
  if (have_name) paths.restore();
  std::string messages;
  read_file(log, messages);
  std::remove(input.c_str());
  std::remove(log.c_str());
  if (!ok) {
    std::fprintf(stderr, "kit: cannot prepare the build in %s\n", kit.c_str());
    return 1;
  }
  if (engine_end_report(r) != 0) return 1;

  const std::string folder = kit + "kelpoexe/";
  if (messages.find(kBuiltMessage) == std::string::npos || !is_file(folder + "kelpoexe")) {
    for (const std::string& line : lines_of(messages))
      if (line.rfind("message: ", 0) == 0) std::fprintf(stderr, "%s\n", line.c_str());
    std::fprintf(stderr, "kit: the builder did not complete the stand-alone folder\n");
    return 1;
  }
  bool every = true;
  for (size_t k = 0; k < projects.size(); ++k) {
    const bool level = is_file(folder + "level" + three_digits(int(k) + 1) + ".prj");
    if (compiles[k] && !level) std::printf("kit: %s was not built\n", projects[k].c_str());
    every = every && compiles[k] && level;
  }

  std::string result = folder;
  if (!out.empty()) {
    if (!copy_folder(folder, out)) {
      std::fprintf(stderr, "kit: the game could not be copied to %s\n", out.c_str());
      return 1;
    }
    result = out;
  }
  if (!tar.empty()) {
    std::string dir = result;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    const size_t slash = dir.rfind('/');
    const std::string parent = dir.substr(0, slash + 1), leaf = dir.substr(slash + 1);
    const std::string part = tar + ".kit-part";
    if (!run_in(parent, {"tar", "-czf", part, leaf}) || std::rename(part.c_str(), tar.c_str()) != 0) {
      std::remove(part.c_str());
      std::fprintf(stderr, "kit: %s could not be written\n", tar.c_str());
      return 1;
    }
    std::printf("kit: packed %s into %s\n", result.c_str(), tar.c_str());
  }
  std::printf("kit: the game is in %s\n", result.c_str());
  return every ? 0 : 1;
}

}  // namespace kit
