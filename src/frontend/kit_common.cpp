// What every kit command shares: files, host options, host.ini keeping,
// the engine's launch with signals passed on, and the message log.
// Depends on POSIX (Linux) and, for placing brain errors at their lines,
// the project linter.
#include "frontend/kit_common.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/kit_lint.h"

namespace kit {

// Hands back 2 so that a command can return the call itself as its exit status: 2 stands for a
// wrong command line, 1 for work that failed.
int usage_error(const std::string& why) {
  std::fprintf(stderr, "kit: %s\n\n%s", why.c_str(), kUsage);
  return 2;
}

// Uses lstat, so a symbolic link whose target is gone still counts as present. The guards rely on
// that, since a rename would replace such a link.
bool exists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// Follows symbolic links, unlike exists: a link to a regular file passes, a folder does not.
bool is_file(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The result ends in a slash, so callers append names directly: a program at /opt/kit/kit gives
// "/opt/kit/". readlink writes no terminating zero, which is why the string is built from the
// returned length.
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

// An empty path stays empty, so an option that was not given still reads as not given. Relative
// paths have to be resolved here because the engine runs in the kit folder, not in the user's.
std::string absolute(const std::string& p) { return p.empty() || p[0] == '/' ? p : current_folder() + p; }

// Writes a file beside the target, syncs it and renames it into place, so a failure at any step
// leaves the old file as it was. The rename gives path a new file instead of overwriting the old
// bytes, and keep_copy's hard link depends on this.
bool write_file(const std::string& path, const std::string& bytes) {
  const std::string temp = path + ".kit";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fflush(f) != 0 || ::fsync(::fileno(f)) != 0) ok = false;
  if (std::fclose(f) != 0) ok = false;
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) std::remove(temp.c_str());
  return ok;
}

// When the file cannot be opened, out keeps its former content; after a read error it may hold the
// first part of the file, so check the result before using it.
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

// The whole text must be used up: with the range 1 to 16, "16" passes, while "16x" stops strtol at
// the x and fails. v may be changed even when the result is false.
bool whole_number(const std::string& s, long lo, long hi, long& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  v = std::strtol(s.c_str(), &end, 10);
  return errno == 0 && *end == 0 && v >= lo && v <= hi;
}

// Takes both line endings: "a\r\nb\n" gives "a" and "b". A final newline adds no empty last line,
// but empty lines in between are kept, so positions in the result match lines in the file.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
    start = end + 1;
  }
  return out;
}

// ---------------------------------------------------------------------------
// Host options and host.ini

int parse_host_options(const Args& args, Args& pos, HostOptions& host) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the value whatever it looks like, even one that begins with "--",
    // and moves i past it. It also sets host.any, by which kit_check notices host options it does
    // not accept.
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
      // A missing script is a failure with its own message and status 1, not a usage error. If the
      // value itself was missing, ok is already false and the common check below reports it.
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
  // -1 means that parsing went well and the command goes on; callers return any value from 0 up as
  // their exit status.
  return -1;
}

// This text is also what written_by_kit compares with, so after a change to it, a file left by a
// kit with the former text would be taken for the user's own.
const char kHostIniMark[] = "; written by kit for one run; your own host.ini is kept as host.ini.kept meanwhile";

// Only options that were set get a line. The tests look for empty text, not for zero, so a
// max_tics of "0" is still written out.
std::string host_ini_text(const HostOptions& o) {
  std::string t = std::string(kHostIniMark) + "\r\n[display]\r\n";
  if (!o.display_mode.empty()) t += "mode = " + o.display_mode + "\r\n";
  if (!o.scale.empty()) t += "scale = " + o.scale + "\r\n";
  if (o.integer_scaling) t += "integer_scaling = 1\r\n";
  if (!o.place.empty()) t += "place = " + o.place + "\r\n";
  t += "[automation]\r\n";
  if (!o.input.empty()) t += "input = " + o.input + "\r\n";
  if (!o.capture.empty()) t += "capture = " + o.capture + "\r\n";
  if (!o.capture_tics.empty()) t += "capture_tics = " + o.capture_tics + "\r\n";
  if (!o.max_tics.empty()) t += "max_tics = " + o.max_tics + "\r\n";
  if (!o.messages.empty()) t += "messages = " + o.messages + "\r\n";
  if (!o.answer.empty()) t += "answer = " + o.answer + "\r\n";
  if (!o.keys.empty()) t += "keys = " + o.keys + "\r\n";
  if (!o.record.empty()) t += "record = " + o.record + "\r\n";
  if (o.virtual_clock) t += "clock = virtual\r\n";
  return t;
}

namespace {

// Makes `kept` a second name of `from`'s file, or where the file system has
// no links a copy of it; never replaces a file that is already there.
bool keep_copy(const std::string& from, const std::string& kept) {
  // A link costs no copying and still keeps the old bytes: write_file later renames a new file
  // over `from`, while `kept` goes on naming the old one.
  if (::link(from.c_str(), kept.c_str()) == 0) return true;
  if (errno == EEXIST) return false;
  std::string bytes;
  if (!read_file(from, bytes)) return false;
  // O_EXCL keeps the promise made above for the copy too: if `kept` has appeared since the link
  // failed, the open fails instead of emptying it.
  const int fd = ::open(kept.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return false;
  bool ok = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) && ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  // A partial copy must not stay behind, since recover would later take it for the user's complete
  // file and put it back.
  if (!ok) ::unlink(kept.c_str());
  return ok;
}

}  // namespace

// A file that cannot be read counts as not written by kit, so the callers treat it as the user's
// and do not delete it.
bool UserFileGuard::written_by_kit(const std::string& path) const {
  std::string text;
  if (!read_file(path, text)) return false;
  return text.rfind(mark_, 0) == 0;
}

// Settles what an interrupted run left behind, before anything new is written. It may be called
// more than once: after a success no kept file remains, so a second call, such as the one in
// install, finds nothing to put back.
bool UserFileGuard::recover(const std::string& kit) {
  const std::string file = kit + name_;
  const std::string kept = file + ".kept";
  if (!exists(kept)) {
    // kit's own file from a run that was killed: it was for that run only.
    if (exists(file) && written_by_kit(file)) std::remove(file.c_str());
    return true;
  }
  // With both files present, only the mark can show that the one in place may be replaced. Without
  // it either could be the user's, so nothing is touched and the run stops.
  if (exists(file) && !written_by_kit(file)) {
    std::fprintf(stderr,
                 "kit: %s and %s are both present and neither was written by kit: %s.kept may be your "
                 "own %s kept by an interrupted run; keep the one you want and remove the other\n",
                 file.c_str(), kept.c_str(), name_, name_);
    return false;
  }
  // Only kit's own file (or none) is in the way: the kept one goes back.
  if (std::rename(kept.c_str(), file.c_str()) != 0) {
    std::fprintf(stderr, "kit: cannot put %s back as %s: %s\n", kept.c_str(), file.c_str(), std::strerror(errno));
    return false;
  }
  std::fprintf(stderr, "kit: put your %s back from %s.kept, where an interrupted run had kept it\n", name_, name_);
  return true;
}

// The order matters: recover first clears the kept name, then the user's file gets that second
// name, and only then does kit's text replace it. Stopped at any point, the user's content is
// still under one of the two names.
bool UserFileGuard::install(const std::string& kit, const std::string& text) {
  file_ = kit + name_;
  kept_ = file_ + ".kept";
  if (!recover(kit)) return false;
  if (exists(file_) && !written_by_kit(file_)) {
    if (!keep_copy(file_, kept_)) {
      std::fprintf(stderr, "kit: cannot keep %s as %s\n", file_.c_str(), kept_.c_str());
      return false;
    }
    kept_user_file_ = true;
  }
  // The user's file stays under its kept name while kit's replaces it.
  if (!write_file(file_, std::string(mark_) + "\r\n" + text)) {
    std::fprintf(stderr, "kit: cannot write %s\n", file_.c_str());
    if (kept_user_file_) {
      // The file is still the user's: only the second name goes.
      ::unlink(kept_.c_str());
      kept_user_file_ = false;
    }
    return false;
  }
  // Set only once the new file is in place, so restore does nothing after an install that failed.
  installed_ = true;
  return true;
}

// Does nothing unless an install succeeded, and nothing the second time, so callers can run it on
// every path; kit_build calls it even when its preparation failed.
void UserFileGuard::restore() {
  if (!installed_) return;
  installed_ = false;
  if (kept_user_file_) {
    if (std::rename(kept_.c_str(), file_.c_str()) != 0)
      std::fprintf(stderr, "kit: cannot put %s back as %s: %s\n", kept_.c_str(), file_.c_str(), std::strerror(errno));
    kept_user_file_ = false;
  } else if (written_by_kit(file_)) {
    // There was no user file before the run, so kit's own goes. The mark is checked again so that
    // a file someone else put there during the run stays.
    std::remove(file_.c_str());
  }
}

HostIniGuard::HostIniGuard() : UserFileGuard("host.ini", kHostIniMark) {}

bool HostIniGuard::install(const std::string& kit, const std::string& text) {
  // host_ini_text already starts with the mark line.
  const size_t mark = std::strlen(kHostIniMark);
  // The base class writes the mark line itself, so the one from host_ini_text is cut off together
  // with its line end; otherwise the file would start with the mark twice. Text without the mark
  // passes through whole.
  const bool marked = text.compare(0, mark, kHostIniMark) == 0;
  size_t body = marked ? mark : 0;
  if (marked && text.compare(body, 2, "\r\n") == 0) body += 2;
  return UserFileGuard::install(kit, text.substr(body));
}

// ---------------------------------------------------------------------------
// The launch

bool launch_prepare(const std::string& project, Launch& out) {
  out.kit = kit_folder();
  out.engine = out.kit + "glimmer";
  if (::access(out.engine.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "kit: the engine %s is missing\n", out.engine.c_str());
    return false;
  }
  out.project = project;
  // The user's own spelling is kept for the linter and its findings, since project may become an
  // absolute path below.
  out.given = project;
  // The kit folder is tried first, so a project there wins over one of the same name in the
  // current folder. Its path stays relative, which works because the engine is started in the kit
  // folder; a project found elsewhere needs an absolute path.
  if (!is_file(out.kit + project)) {
    if (!is_file(project)) {
      std::fprintf(stderr, "kit: the project %s does not exist (looked in %s and in the current folder)\n",
                   project.c_str(), out.kit.c_str());
      return false;
    }
    out.project = absolute(project);
  }
  return true;
}

// Writes one value per line: kit_check's mode 1 and element 0 give the project, "1", "0", "0",
// "0". The name makes a sixth line only when there is one. The temp folder is made here as well,
// and kit_check creates its message log in it afterwards.
bool runmode_write(const Launch& l, long mode, long element, const std::string& name) {
  std::string text =
      l.project + "\r\n" + std::to_string(mode) + "\r\n" + std::to_string(element) + "\r\n0\r\n0\r\n";
  if (!name.empty()) text += name + "\r\n";
  if (!write_file(l.kit + "runmode.ini", text)) {
    std::fprintf(stderr, "kit: cannot write %srunmode.ini\n", l.kit.c_str());
    return false;
  }
  ::mkdir((l.kit + "temp").c_str(), 0755);
  return true;
}

namespace {

// Both are shared with the signal handler, hence the type. A pid of 0 means that no engine is
// running. g_signal is not cleared again, so after one signal engine_start refuses to start
// another engine.
volatile sig_atomic_t g_engine_pid = 0;
volatile sig_atomic_t g_signal = 0;

// Passes the signal on to the engine; kit itself goes on waiting for it, so
// that it can put the user's files back after it ended.
void forward_signal(int sig) {
  g_signal = sig;
  // The test against 0 is needed because kill with pid 0 would signal kit's whole process group.
  const pid_t pid = g_engine_pid;
  if (pid > 0) ::kill(pid, sig);
}

// One list serves for installing the handler, for blocking and for the reset in the child.
// engine_end_report calls anything other than the first two SIGHUP, so a new signal needs a name
// there too.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

// SA_RESTART is not set, so a signal interrupts a blocking read or waitpid with EINTR; the loops
// in engine_read and engine_finish go on after that.
void signal_forwarding_start() {
  struct sigaction sa {};
  sa.sa_handler = forward_signal;
  sigemptyset(&sa.sa_mask);
  for (int s : kSignals) ::sigaction(s, &sa, nullptr);
}

int kit_signal_received() { return g_signal; }

// After true, call engine_read until it returns false and then engine_finish, as engine_run does.
// True only means that the fork worked: if the engine cannot be executed, the child exits with
// 127, and that shows up later as its status.
bool engine_start(const Launch& l, EngineProcess& p) {
  p = EngineProcess{};
  std::fflush(nullptr);
  int pipe_fd[2];
  // Close-on-exec keeps both pipe ends out of the engine; the copy that dup2 puts on descriptor 2
  // does not carry the flag. kit closes its own write end after the fork, or engine_read would
  // never see the end of the pipe.
  if (::pipe2(pipe_fd, O_CLOEXEC) != 0) return false;
  // The engine's pid is known to the handler before any signal can reach it.
  sigset_t block, old;
  sigemptyset(&block);
  for (int s : kSignals) sigaddset(&block, s);
  ::sigprocmask(SIG_BLOCK, &block, &old);
  // A signal that came before the block had no engine to go to. None is started now, and the
  // result carries the signal so that the report can name it.
  if (g_signal) {
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
    ::close(pipe_fd[0]);
    ::close(pipe_fd[1]);
    p.result.signal_received = g_signal;
    return false;
  }
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // A kit that is killed outright still ends its engine, which then ends
    // as if asked to.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If kit died between the fork and the prctl call, its death signal would never come, so the
    // child compares its parent with the pid taken before the fork.
    if (::getppid() != parent) ::_exit(127);
    // The default actions come back before the signals are unblocked. Otherwise a pending one
    // would run the child's copy of forward_signal, where no engine pid is set, and be lost.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int s : kSignals) ::sigaction(s, &dfl, nullptr);
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
    ::dup2(pipe_fd[1], 2);
    if (::chdir(l.kit.c_str()) != 0) ::_exit(127);
    char* argv[] = {const_cast<char*>(l.engine.c_str()), nullptr};
    ::execv(l.engine.c_str(), argv);
    ::_exit(127);
  }
  ::close(pipe_fd[1]);
  if (pid < 0) {
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
    ::close(pipe_fd[0]);
    return false;
  }
  // Signals are still blocked here, so one that arrived during the fork is delivered after the
  // unblocking and finds the pid to forward to.
  g_engine_pid = pid;
  p.pid = pid;
  p.err_fd = pipe_fd[0];
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  return true;
}

// Handles one chunk per call; false means that the pipe has ended or failed, and engine_finish is
// due.
bool engine_read(EngineProcess& p) {
  // Everything the engine writes on its error output is shown at once and
  // kept; the pipe ends when the engine does.
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(p.err_fd, buf, sizeof buf);
    if (n > 0) {
      p.result.errors.append(buf, size_t(n));
      // A failed write is passed over: the bytes are already kept, and the pipe has to be drained
      // further or the engine would block once it is full.
      if (::write(2, buf, size_t(n)) < 0) {
      }
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

void engine_finish(EngineProcess& p) {
  if (p.err_fd >= 0) ::close(p.err_fd);
  p.err_fd = -1;
  int status = 0;
  while (::waitpid(p.pid, &status, 0) < 0) {
    if (errno != EINTR) {
      // The negative status makes engine_end_report return 1 without taking the value apart as a
      // wait status.
      status = -1;
      break;
    }
  }
  // Once waited for, the pid may be given to another process, so the handler must no longer send
  // signals to it.
  g_engine_pid = 0;
  p.result.status = status;
  p.result.signal_received = g_signal;
}

// Only asks: the caller still has to read to the end and call engine_finish. g_signal stays as it
// is, so the report does not say that a signal ended kit.
void engine_ask_to_end(const EngineProcess& p) {
  if (p.pid > 0) ::kill(p.pid, SIGTERM);
}

EngineResult engine_run(const Launch& l) {
  EngineProcess p;
  if (!engine_start(l, p)) return p.result;
  while (engine_read(p)) {
  }
  engine_finish(p);
  return p.result;
}

// Names a received signal but still returns 0 when the engine then exited with status 0; a caller
// that must stop after a signal checks signal_received itself, as chosen_path_task does.
int engine_end_report(const EngineResult& r) {
  if (r.signal_received) {
    const int s = r.signal_received;
    std::fprintf(stderr, "kit: ended by %s\n", s == SIGINT ? "SIGINT (Ctrl+C)" : s == SIGTERM ? "SIGTERM" : "SIGHUP");
  }
  if (r.status < 0) {
    if (!r.signal_received) std::fprintf(stderr, "kit: the engine could not be started\n");
    return 1;
  }
  if (WIFSIGNALED(r.status)) {
    std::fprintf(stderr, "kit: the engine was stopped by signal %d\n", WTERMSIG(r.status));
    return 1;
  }
  if (!WIFEXITED(r.status) || WEXITSTATUS(r.status) != 0) {
    std::fprintf(stderr, "kit: the engine ended with status %d\n", WIFEXITED(r.status) ? WEXITSTATUS(r.status) : -1);
    return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Message boxes

namespace {

// The notice the engine shows while a test run compiles its brains: the
// message boxes logged between it and its close are the compiler's.
const char kCompilingNotice[] = "notice: Compiling brains, please wait...";
const char kBrainError[] = "' brain ERROR!|";
const char kTaskMissing[] = "This task is not available yet:|";

// A box such as "'orc' brain ERROR!|..." with the single button " OK " passes. The search starts
// at 1 so that the opening quote cannot also serve as the closing one.
bool brain_error_box(const std::string& text, const std::string& buttons) {
  return buttons == " OK " && text.size() > 1 && text[0] == '\'' && text.find(kBrainError, 1) != std::string::npos;
}

}  // namespace

BoxFindings read_message_log(const std::string& log) {
  BoxFindings out;
  bool compiling = false;
  std::string text;  // the box whose buttons line comes next
  for (const std::string& line : lines_of(log)) {
    if (line == kCompilingNotice) {
      compiling = true;
    } else if (compiling && line == "notice closed") {
      compiling = false;
      // Set only when the notice was seen both to open and to close; kit_check uses it to tell a
      // run without brain errors from one that ended too early.
      out.compiled = true;
    } else if (line.rfind("message: ", 0) == 0) {
      text = line.substr(9);
      if (text.rfind(kTaskMissing, 0) == 0) out.task_missing = true;
    } else if (compiling && line.rfind("buttons: ", 0) == 0) {
      if (brain_error_box(text, line.substr(9))) out.errors.push_back(text);
      // Each text is used for one buttons line only, so a second such line cannot record the same
      // error again.
      text.clear();
    }
  }
  return out;
}

// The engine writes each box it answers on its own as
// "[message] TEXT [BUTTONS] -> ANSWER".
void read_engine_errors(const std::string& errors, BoxFindings& out) {
  for (const std::string& line : lines_of(errors)) {
    if (line.rfind("[message] ", 0) != 0) continue;
    // The last " [" is taken because the text may contain brackets itself. In "[message] 'orc'
    // brain ERROR!|x [ OK ] -> OK" the text starts at 10, after the prefix, and the buttons are "
    // OK ". A bracket found before position 10 belongs to a box without text, and the line is
    // skipped.
    const size_t open = line.rfind(" [");
    const size_t close = line.rfind("] -> ");
    if (open == std::string::npos || close == std::string::npos || close < open || open < 10) continue;
    const std::string text = line.substr(10, open - 10);
    const std::string buttons = line.substr(open + 2, close - open - 2);
    if (text.rfind(kTaskMissing, 0) == 0) out.task_missing = true;
    if (brain_error_box(text, buttons)) out.errors.push_back(text);
  }
}

// Prints nothing and returns 0 when there are no errors, which also saves reading the project. The
// last argument to lint_project is the fix switch, off here because this is only a report.
int brain_errors_report(const BoxFindings& found, const Launch& launch) {
  const size_t n = found.errors.size();
  if (n == 0) return 0;
  // The project is read as kit check reads it, for the line each brain
  // starts at.
  const std::string path = !launch.project.empty() && launch.project[0] == '/' ? launch.project
                                                                               : launch.kit + launch.project;
  const ProjectLint lint = lint_project(launch.given, path, launch.kit, false);
  for (const std::string& box : found.errors)
    std::printf("%s\n", finding_text(brain_error_finding(lint, launch.given, box)).c_str());
  std::printf("kit: %zu %s\n", n, n == 1 ? "brain has errors" : "brains have errors");
  return 1;
}

bool element_argument(const std::string& project, const std::string& arg, long& element) {
  // A number from 0 to 255 is taken as an index without opening the project, so an element whose
  // name is such a number can only be reached by its index.
  if (whole_number(arg, 0, 255, element)) return true;
  Launch l;
  if (!launch_prepare(project, l)) return false;
  const std::string path = !l.project.empty() && l.project[0] == '/' ? l.project : l.kit + l.project;
  std::string text;
  if (!read_file(path, text)) {
    std::fprintf(stderr, "kit: cannot read the project %s\n", path.c_str());
    return false;
  }
  // The records follow the comment lines and the element count; the first
  // line without a type (field 36) is the settings line.
  const std::vector<std::string> lines = lines_of(text);
  size_t n = 0;
  while (n < lines.size() && !lines[n].empty() && lines[n][0] == ';') ++n;
  // Steps over the element count, so that index 0 is the first record.
  ++n;
  for (long index = 0; n < lines.size() && index < 256; ++n, ++index) {
    std::vector<std::string> fields;
    size_t start = 0;
    // Splits at each bar and keeps empty fields, so "a||b" gives three; the field positions tested
    // below depend on that.
    for (;;) {
      const size_t bar = lines[n].find('|', start);
      fields.push_back(lines[n].substr(start, bar == std::string::npos ? std::string::npos : bar - start));
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
    if (fields.size() < 36 || fields[35].empty()) break;
    // With duplicate names the first record wins.
    if (fields[0] == arg) {
      element = index;
      return true;
    }
  }
  std::fprintf(stderr, "kit: the project has no element %s (give its index or its name)\n", arg.c_str());
  return false;
}

// The caller has installed host.ini and written runmode.ini before this call. The guard is
// restored straight after the run, before any of the returns below.
int chosen_path_task(const Launch& launch, HostIniGuard& host_ini, const std::string& result_file, const char* task) {
  const EngineResult r = engine_run(launch);
  host_ini.restore();

  BoxFindings found;
  read_engine_errors(r.errors, found);
  if (engine_end_report(r) != 0 || r.signal_received) return 1;
  if (found.task_missing) {
    std::fprintf(stderr, "kit: this engine does not have the %s yet\n", task);
    return 1;
  }
  std::string chosen;
  if (!read_file(result_file, chosen)) {
    std::fprintf(stderr, "kit: the engine wrote no result (%s)\n", result_file.c_str());
    return 1;
  }
  // Removed once read, so that a later run that writes nothing cannot pass this result off as its
  // own.
  std::remove(result_file.c_str());
  const std::vector<std::string> lines = lines_of(chosen);
  // Only the first line is the answer; an empty result file prints an empty line and still counts
  // as success.
  std::printf("%s\n", lines.empty() ? "" : lines[0].c_str());
  return 0;
}

}  // namespace kit
