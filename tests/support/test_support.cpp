// Shared helpers of the test programs.
#include "support/test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace test_support {
namespace {
// Gives tests their folders, links and plain file access. temp_folder records each folder it makes
// in this list, and the static Cleanup object deletes the recorded ones when the program exits
// normally. The list is allocated and not freed, so it is still valid in that destructor whatever
// the order of static destruction.
std::vector<std::string>& made_folders() {
  static auto* v = new std::vector<std::string>;  // outlives the cleanup below
  return *v;
}
struct Cleanup {
  ~Cleanup() {
    // With an error code, a folder that cannot be removed raises no exception from the destructor
    // and does not keep the others from being tried.
    std::error_code ec;
    for (auto& f : made_folders()) std::filesystem::remove_all(f, ec);
  }
} g_cleanup;
}  // namespace

std::string temp_folder() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "glimmer-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs a writable, zero-terminated buffer.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  if (!::mkdtemp(buf.data())) return "";
  std::string dir(buf.data());
  made_folders().push_back(dir);
  return dir + "/";
}

std::string assets_folder() {
  std::string dir = GLIMMER_ASSETS_DIR;
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "";
  return dir + "/";
}

std::string kit_folder() { return std::string(GLIMMER_KIT_DIR) + "/"; }

std::string kit_data_view() {
  const std::string folder = temp_folder() + "data/";
  std::filesystem::create_directories(folder);
  for (const auto& entry : std::filesystem::directory_iterator(kit_folder() + "data")) {
    if (!entry.is_regular_file() || entry.path().extension() == ".tmp" || entry.path().filename() == "crashed.txt")
      continue;
    std::error_code ec;
    std::filesystem::create_symlink(entry.path(), folder + entry.path().filename().string(), ec);
  }
  return folder;
}
std::string fixtures_folder() { return std::string(GLIMMER_FIXTURES_DIR) + "/"; }

void write_file(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}

// A missing file reads as an empty string, just like an empty one; file_present tells the two
// apart.
std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool file_present(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace test_support
