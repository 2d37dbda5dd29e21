// kit, the engine's command-line front-end: writes runmode.ini (and host.ini
// when asked) in the kit folder, starts the engine there, waits for it, and
// reports the result from temp/wasok.dat and the engine's exit status.
// `kit check` runs a project headless for one step and reports the brain
// compiler's error boxes from the engine's message log.
// Depends on POSIX only; the engine is a separate program beside it.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The commands that have files of their own.
int kit_build(const std::vector<std::string>& args);
int kit_play(const std::vector<std::string>& args);

namespace {

const char kUsage[] =
    "usage: kit COMMAND [ARGUMENTS] [OPTIONS]\n"
    "\n"
    "Starts the Glimmer engine in the kit folder for one task and reports how it ended.\n"
    "\n"
    "commands:\n"
    "  run PROJECT                 test-run a project (run mode 1); succeeds when the run\n"
    "                              completed, that is when the engine wrote temp/wasok.dat\n"
    "  check PROJECT               compile every brain of a project, headless, and print\n"
    "                              the errors; succeeds when every brain compiled\n"
    "  mode N PROJECT [ELEMENT]    start the engine in run mode N (0 to 14) on a project,\n"
    "                              with ELEMENT (default 0) as the current element\n"
    "  build PROJECT... [--name WINDOW_NAME] [--out DIR] [--tar FILE.tar.gz]\n"
    "                              make the stand-alone game of the projects (the first\n"
    "                              one starts it) in kelpoexe/ of the kit folder, or DIR\n"
    "  play DIR                    play a stand-alone game folder\n"
    "  help, --help                this text\n"
    "\n"
    "PROJECT is a path relative to the kit folder (projects/demo/demo.prj) or to the\n"
    "current folder.\n"
    "\n"
    "options of run and mode (written to host.ini in the kit folder for this run only):\n"
    "  --window | --fullscreen | --headless   how the engine shows itself\n"
    "  --scale fit|N              window size as a multiple of the picture\n"
    "  --integer-scaling          only whole multiples of the picture\n"
    "  --input FILE               input script (headless runs)\n"
    "  --capture FOLDER           captured frames go here as PNG\n"
    "  --capture-tics LIST        tics after which a frame is captured, e.g. 10,60\n"
    "  --max-tics N               a test run ends after N steps, as Escape would end it\n"
    "  --messages FILE            every message box is appended to FILE with its answer\n"
    "  --answer first|second|key  the answer when the input script gives none\n"
    "  --keys FILE                every key the engine takes is appended to FILE\n"
    "  --virtual-clock            every reading of the tick clock advances it one tick\n"
    "\n"
    "check takes no options: it always runs headless with a message log of its own.\n"
    "\n"
    "exit status: 0 when the task completed (for check: every brain compiled), 1 when\n"
    "it did not, 2 for a usage error.\n";

int usage_error(const std::string& why) {
  std::fprintf(stderr, "kit: %s\n\n%s", why.c_str(), kUsage);
  return 2;
}

bool exists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

bool is_file(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string kit_folder() {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "./";
  std::string p(buf, size_t(n));
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? "./" : p.substr(0, slash + 1);
}

std::string current_folder() {
  char buf[PATH_MAX];
  if (!::getcwd(buf, sizeof buf)) return "./";
  std::string s(buf);
  if (s.back() != '/') s += '/';
  return s;
}

std::string absolute(const std::string& p) { return p.empty() || p[0] == '/' ? p : current_folder() + p; }

// Writes a file beside its final name and renames it into place.
bool write_file(const std::string& path, const std::string& bytes) {
  const std::string temp = path + ".kit";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0) ok = false;
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) std::remove(temp.c_str());
  return ok;
}

bool whole_number(const std::string& s, long lo, long hi, long& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  v = std::strtol(s.c_str(), &end, 10);
  return errno == 0 && *end == 0 && v >= lo && v <= hi;
}

struct HostOptions {
  bool any = false;
  std::string display_mode, scale, input, capture, capture_tics, max_tics, messages, answer, keys;
  bool integer_scaling = false;
  bool virtual_clock = false;
};

std::string host_ini_text(const HostOptions& o) {
  std::string t = "[display]\r\n";
  if (!o.display_mode.empty()) t += "mode = " + o.display_mode + "\r\n";
  if (!o.scale.empty()) t += "scale = " + o.scale + "\r\n";
  if (o.integer_scaling) t += "integer_scaling = 1\r\n";
  t += "[automation]\r\n";
  if (!o.input.empty()) t += "input = " + o.input + "\r\n";
  if (!o.capture.empty()) t += "capture = " + o.capture + "\r\n";
  if (!o.capture_tics.empty()) t += "capture_tics = " + o.capture_tics + "\r\n";
  if (!o.max_tics.empty()) t += "max_tics = " + o.max_tics + "\r\n";
  if (!o.messages.empty()) t += "messages = " + o.messages + "\r\n";
  if (!o.answer.empty()) t += "answer = " + o.answer + "\r\n";
  if (!o.keys.empty()) t += "keys = " + o.keys + "\r\n";
  if (o.virtual_clock) t += "clock = virtual\r\n";
  return t;
}

bool read_file(const std::string& path, std::string& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  out.clear();
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// The notice the engine shows while a test run compiles its brains: the
// message boxes logged between it and its close are the compiler's.
const char kCompilingNotice[] = "notice: Compiling brains, please wait...";
const char kBrainError[] = "' brain ERROR!|";

struct CheckLog {
  bool compiled = false;            // the compiling notice opened and closed
  std::vector<std::string> errors;  // box texts: "'NAME' brain ERROR!|..."
};

// Reads a message log (three lines per box, CR LF) for the brain error
// boxes shown while the brains were compiled.
CheckLog read_check_log(const std::string& log) {
  CheckLog out;
  bool compiling = false;
  std::string text;  // the box whose buttons line comes next
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == kCompilingNotice) {
      compiling = true;
    } else if (compiling && line == "notice closed") {
      compiling = false;
      out.compiled = true;
    } else if (compiling && line.rfind("message: ", 0) == 0) {
      text = line.substr(9);
    } else if (compiling && line.rfind("buttons: ", 0) == 0) {
      const size_t mark = text.find(kBrainError, 1);
      if (line == "buttons:  OK " && text.size() > 1 && text[0] == '\'' && mark != std::string::npos)
        out.errors.push_back(text);
      text.clear();
    }
  }
  return out;
}

// A brain error box as lines: the element's name, then the line that failed
// ("line N: TEXT", from the compiler's "TEXT (N)|" in front of the message)
// and the message. The line's text may itself hold "|", so the context ends
// at the first " (N)|"; without one, each "|" starts a line of its own.
std::string brain_error_report(const std::string& box) {
  const size_t mark = box.find(kBrainError, 1);
  std::string out = box.substr(0, mark + 1) + " brain:\n";
  std::string rest = box.substr(mark + std::strlen(kBrainError));
  for (size_t open = rest.find(" ("); open != std::string::npos; open = rest.find(" (", open + 1)) {
    const size_t close = rest.find_first_not_of("0123456789", open + 2);
    if (close == open + 2 || close == std::string::npos || rest.compare(close, 2, ")|") != 0) continue;
    out += "  line " + rest.substr(open + 2, close - open - 2) + ": " + rest.substr(0, open) + "\n";
    rest.erase(0, close + 2);
    break;
  }
  for (size_t i = 0;;) {
    const size_t bar = rest.find('|', i);
    out += "  " + rest.substr(i, bar == std::string::npos ? std::string::npos : bar - i) + "\n";
    if (bar == std::string::npos) break;
    i = bar + 1;
  }
  return out;
}

// Starts the engine in the kit folder and returns its wait status, or -1.
int run_engine(const std::string& kit, const std::string& engine) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (::chdir(kit.c_str()) != 0) ::_exit(127);
    char* argv[] = {const_cast<char*>(engine.c_str()), nullptr};
    ::execv(engine.c_str(), argv);
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage_error("no command given");
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
  if (args[0] == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (args[0] == "build") return kit_build(args);
  if (args[0] == "play") return kit_play(args);

  // Positional arguments and options.
  std::vector<std::string> pos;
  HostOptions host;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      host.any = true;
      return true;
    };
    if (a.rfind("--", 0) != 0) {
      pos.push_back(a);
      continue;
    }
    bool ok = true;
    long n = 0;
    if (a == "--window" || a == "--fullscreen" || a == "--headless") {
      host.display_mode = a.substr(2);
      host.any = true;
    } else if (a == "--integer-scaling") {
      host.integer_scaling = host.any = true;
    } else if (a == "--virtual-clock") {
      host.virtual_clock = host.any = true;
    } else if (a == "--scale") {
      ok = value(host.scale) && (host.scale == "fit" || whole_number(host.scale, 1, 16, n));
    } else if (a == "--input") {
      ok = value(host.input);
      host.input = absolute(host.input);
      if (ok && !is_file(host.input)) {
        std::fprintf(stderr, "kit: the input script %s does not exist\n", host.input.c_str());
        return 1;
      }
    } else if (a == "--capture") {
      ok = value(host.capture);
      host.capture = absolute(host.capture);
    } else if (a == "--capture-tics") {
      ok = value(host.capture_tics);
    } else if (a == "--max-tics") {
      ok = value(host.max_tics) && whole_number(host.max_tics, 0, 1000000000, n);
    } else if (a == "--messages") {
      ok = value(host.messages);
      host.messages = absolute(host.messages);
    } else if (a == "--keys") {
      ok = value(host.keys);
      host.keys = absolute(host.keys);
    } else if (a == "--answer") {
      ok = value(host.answer) && (host.answer == "first" || host.answer == "second" || host.answer == "key");
    } else {
      return usage_error("unknown option " + a);
    }
    if (!ok) return usage_error("option " + a + " needs a valid value");
  }

  long mode = 1, element = 0;
  std::string project;
  const bool check = args[0] == "check";
  if (args[0] == "run") {
    if (pos.size() != 1) return usage_error("run takes one PROJECT");
    project = pos[0];
  } else if (check) {
    if (pos.size() != 1) return usage_error("check takes one PROJECT");
    if (host.any) return usage_error("check takes no options");
    project = pos[0];
  } else if (args[0] == "mode") {
    if (pos.size() < 2 || pos.size() > 3) return usage_error("mode takes N PROJECT [ELEMENT]");
    if (!whole_number(pos[0], 0, 14, mode)) return usage_error("the run mode is a number from 0 to 14");
    project = pos[1];
    if (pos.size() == 3 && !whole_number(pos[2], 0, 255, element))
      return usage_error("the element is a number from 0 to 255");
  } else {
    return usage_error("unknown command " + args[0]);
  }

  const std::string kit = kit_folder();
  const std::string engine = kit + "glimmer";
  if (::access(engine.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "kit: the engine %s is missing\n", engine.c_str());
    return 1;
  }
  // The engine reads the project path relative to the kit folder.
  std::string stored = project;
  if (!is_file(kit + project)) {
    if (!is_file(project)) {
      std::fprintf(stderr, "kit: the project %s does not exist (looked in %s and in the current folder)\n",
                   project.c_str(), kit.c_str());
      return 1;
    }
    stored = absolute(project);
  }

  const std::string runmode = stored + "\r\n" + std::to_string(mode) + "\r\n" + std::to_string(element) + "\r\n0\r\n0\r\n";
  if (!write_file(kit + "runmode.ini", runmode)) {
    std::fprintf(stderr, "kit: cannot write %srunmode.ini\n", kit.c_str());
    return 1;
  }
  ::mkdir((kit + "temp").c_str(), 0755);
  // A check is a test run (run mode 1, which never saves the project)
  // without a window whose message boxes go to a log of its own and are
  // answered at once. The brains are compiled while the run is prepared,
  // before its first step; a test run counts its tics by steps, so Escape
  // typed at tic 1 ends it after that step (a tic limit of 0 is no limit).
  std::string check_log;  // relative to the kit folder, as the engine reads it
  if (check) {
    std::string name = kit + "temp/kit-check-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
      std::fprintf(stderr, "kit: cannot make a message log in %stemp\n", kit.c_str());
      return 1;
    }
    ::close(fd);
    check_log = name.substr(kit.size());
    host.any = true;
    host.display_mode = "headless";
    host.max_tics = "1";
    host.messages = check_log;
    host.answer = "first";
  }
  // host.ini for this run only: a host.ini of the user's is kept aside and
  // put back afterwards.
  const std::string host_ini = kit + "host.ini";
  const std::string kept = kit + "host.ini.kept";
  bool kept_user_file = false;
  if (host.any) {
    if (exists(host_ini)) {
      if (std::rename(host_ini.c_str(), kept.c_str()) != 0) {
        std::fprintf(stderr, "kit: cannot set aside %s\n", host_ini.c_str());
        return 1;
      }
      kept_user_file = true;
    }
    if (!write_file(host_ini, host_ini_text(host))) {
      std::fprintf(stderr, "kit: cannot write %s\n", host_ini.c_str());
      if (kept_user_file) std::rename(kept.c_str(), host_ini.c_str());
      if (check) std::remove((kit + check_log).c_str());
      return 1;
    }
  }
  const std::string wasok = kit + "temp/wasok.dat";
  std::remove(wasok.c_str());

  const int status = run_engine(kit, engine);

  if (host.any) {
    std::remove(host_ini.c_str());
    if (kept_user_file) std::rename(kept.c_str(), host_ini.c_str());
  }
  CheckLog found;
  if (check) {
    std::string log;
    const bool read = read_file(kit + check_log, log);
    std::remove((kit + check_log).c_str());
    if (read) found = read_check_log(log);
    for (const std::string& box : found.errors) std::fputs(brain_error_report(box).c_str(), stdout);
  }
  if (status < 0) {
    std::fprintf(stderr, "kit: the engine could not be started\n");
    return 1;
  }
  if (WIFSIGNALED(status)) {
    std::fprintf(stderr, "kit: the engine was stopped by signal %d\n", WTERMSIG(status));
    return 1;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "kit: the engine ended with status %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 1;
  }
  if (check) {
    if (!found.compiled) {
      std::fprintf(stderr, "kit: the engine ended before the brains were compiled\n");
      return 1;
    }
    const size_t n = found.errors.size();
    if (n == 0) {
      std::printf("kit: every brain compiled\n");
      return 0;
    }
    std::printf("kit: %zu %s\n", n, n == 1 ? "brain has errors" : "brains have errors");
    return 1;
  }
  if (mode == 1) {
    if (!is_file(wasok)) {
      std::fprintf(stderr, "kit: the test run did not complete (no temp/wasok.dat)\n");
      return 1;
    }
    std::printf("kit: the test run completed\n");
  }
  return 0;
}
