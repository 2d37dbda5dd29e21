// kit build: makes the self-executable builder's working list from the
// projects given, runs the builder headless in the kit folder, and copies
// or packs the stand-alone folder it made. Each project's brains are first
// checked with kit check, whose report is printed.
// Depends on POSIX and tar; the engine and kit check are programs beside it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kit_files.h"

using namespace kit_files;

namespace {

constexpr int kListEntries = 500;
constexpr int kGameTitleLine = 17;
const char kBuiltMessage[] = "message: The stand-alone version of the multi-project is in ";

int usage(const std::string& why) {
  std::fprintf(stderr,
               "kit: %s\n\nusage: kit build PROJECT... [--name WINDOW_NAME] [--out DIR] [--tar FILE.tar.gz]\n",
               why.c_str());
  return 2;
}

std::string three_digits(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%03d", n);
  return buf;
}

// The lines of a CR LF (or LF) text.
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

// Files of the kit folder that the build changes for its run and puts back.
struct KeptFile {
  std::string path;
  bool kept = false;
  bool keep() {
    if (::access(path.c_str(), F_OK) != 0) return true;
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

int kit_build(const std::vector<std::string>& args) {
  std::vector<std::string> projects;
  std::string name, out, tar;
  bool have_name = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--name" || a == "--out" || a == "--tar") {
      if (i + 1 >= args.size()) return usage("option " + a + " needs a value");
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
      return usage("unknown option " + a);
    } else {
      projects.push_back(a);
    }
  }
  if (projects.empty()) return usage("build takes at least one PROJECT");
  if (int(projects.size()) > kListEntries) return usage("a game has at most 500 projects");
  if (name.find_first_of("\r\n") != std::string::npos) return usage("the window name is one line");
  if (!out.empty() && !folder_empty_or_missing(out)) {
    std::fprintf(stderr, "kit: %s is not an empty folder; the game is not copied over other files\n", out.c_str());
    return 1;
  }

  const std::string kit = kit_folder();
  const std::string engine = kit + "glimmer";
  if (::access(engine.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "kit: the engine %s is missing\n", engine.c_str());
    return 1;
  }
  // The list names projects as the engine reads them: "./" + a path in the
  // kit folder, or an absolute path.
  std::vector<std::string> stored;
  for (const std::string& p : projects) {
    if (is_file(kit + p)) {
      stored.push_back("./" + p);
    } else if (is_file(p)) {
      stored.push_back(absolute(p));
    } else {
      std::fprintf(stderr, "kit: the project %s does not exist (looked in %s and in the current folder)\n",
                   p.c_str(), kit.c_str());
      return 1;
    }
  }

  // Brains first: a project whose brains fail is left out of the build.
  std::vector<bool> compiles;
  for (size_t k = 0; k < projects.size(); ++k) {
    std::string report;
    const int status = run_program("", {kit + "kit", "check", projects[k]}, &report);
    compiles.push_back(succeeded(status));
    if (!compiles.back()) {
      std::printf("%s (sub-project %s):\n%s", projects[k].c_str(), three_digits(int(k) + 1).c_str(),
                  report.c_str());
      std::printf("kit: %s is left out of the game\n", projects[k].c_str());
    }
  }

  // The working list, the window name and the builder's run, each in a file
  // of the kit folder that is put back afterwards.
  ::mkdir((kit + "temp").c_str(), 0755);
  KeptFile list{kit + "data/multilev.ini"}, paths{kit + "data/curpaths.ini"}, host{kit + "host.ini"};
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
    if (i < int(stored.size()))
      entries += "./images/wait_.pcx|./images/anykey_.pcx|" + stored[size_t(i)] + "|1|\r\n";
    else
      entries += "./images/wait_.pcx|./images/anykey_.pcx|./projects/myprj/default_.prj|0|\r\n";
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
  bool ok = write_file(input, "20 key x\n");
  const std::string host_text = "[display]\r\nmode = headless\r\n[automation]\r\ninput = " + input +
                                "\r\nmessages = " + log + "\r\nanswer = first\r\n";
  const std::string runmode = stored[0] + "\r\n6\r\n0\r\n0\r\n0\r\n";
  if (ok) ok = list.keep() && host.keep() && (!have_name || paths.keep());
  if (ok) ok = write_file(list.path, entries) && write_file(host.path, host_text) &&
               (!have_name || write_file(paths.path, curpaths)) && write_file(kit + "runmode.ini", runmode);
  int status = -1;
  if (ok) status = run_program(kit, {engine});
  list.restore();
  host.restore();
  if (have_name) paths.restore();
  std::string messages;
  read_file(log, messages);
  std::remove(input.c_str());
  std::remove(log.c_str());
  if (!ok) {
    std::fprintf(stderr, "kit: cannot prepare the build in %s\n", kit.c_str());
    return 1;
  }

  const std::string folder = kit + "kelpoexe/";
  bool built = messages.find(kBuiltMessage) != std::string::npos && succeeded(status) &&
               is_file(folder + "kelpoexe");
  if (!built) {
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
    const int packed = run_program(parent, {"tar", "-czf", part, leaf});
    if (!succeeded(packed) || std::rename(part.c_str(), tar.c_str()) != 0) {
      std::remove(part.c_str());
      std::fprintf(stderr, "kit: %s could not be written\n", tar.c_str());
      return 1;
    }
    std::printf("kit: packed %s into %s\n", result.c_str(), tar.c_str());
  }
  std::printf("kit: the game is in %s\n", result.c_str());
  return every ? 0 : 1;
}
