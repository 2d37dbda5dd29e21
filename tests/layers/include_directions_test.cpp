// Calls go one way: a folder of src/ includes its own headers and those of
// the layers below it, never one of its own layer or above. The table below
// is the one place where the order of the layers is written down
// (docs/architecture.md draws it); a lower layer that must call up declares a
// hook table instead of including the upper header.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each folder of src/ (the platform layers one by one) and its layer, from
// the bottom up. Folders of one layer do not include each other.
const std::map<std::string, int> kLayers = {
    {"platform/host", 0},
    {"platform/display", 1},
    {"platform/raster", 1},
    {"platform/xfile", 1},
    {"platform/audio", 1},
    {"platform/netio", 1},
    {"platform/rm", 2},
    {"platform/video", 2},
    {"core", 3},
    {"ui", 4},
    {"scene", 5},
    {"simulation", 6},
    {"brain", 7},
    {"project", 8},
    {"tools", 9},
    {"build", 9},
    {"net", 9},
    {"app", 10},
    {"frontend", 10},
};

// The folder of a path below src/: its first part, or its first two below platform/.
std::string folder_of(const std::string& relative) {
  const size_t slash = relative.find('/');
  if (slash == std::string::npos) return "";
  std::string first = relative.substr(0, slash);
  if (first != "platform") return first;
  const size_t second = relative.find('/', slash + 1);
  return second == std::string::npos ? first : relative.substr(0, second);
}

struct Include {
  std::string file;  // below src/
  int line;
  std::string target;  // as written
};

// The target of a line «#include "target"» (blanks allowed around "#"), or
// false for any other line. Read by hand: std::regex draws false warnings
// from the compiler in the sanitizer build.
bool quoted_include(const std::string& line, std::string& target) {
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos || line[i] != '#') return false;
  i = line.find_first_not_of(" \t", i + 1);
  if (i == std::string::npos || line.compare(i, 7, "include") != 0) return false;
  i = line.find_first_not_of(" \t", i + 7);
  if (i == std::string::npos || line[i] != '"') return false;
  const size_t end = line.find('"', i + 1);
  if (end == std::string::npos || end == i + 1) return false;
  target = line.substr(i + 1, end - i - 1);
  return true;
}

std::vector<Include> includes_of_tree(const fs::path& root) {
  std::vector<Include> out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    const std::string relative = fs::relative(entry.path(), root).generic_string();
    std::ifstream in(entry.path());
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
      std::string target;
      if (quoted_include(text, target)) out.push_back({relative, line, target});
    }
  }
  return out;
}

// Why an include breaks the direction, or "" when it keeps it.
std::string fault_of(const Include& inc) {
  const std::string from = folder_of(inc.file);
  const auto from_layer = kLayers.find(from);
  if (from_layer == kLayers.end()) return "its folder " + from + " has no layer in the table";
  // A bare name is the folder's own: a header beside the file or one the
  // build writes for the folder.
  if (inc.target.find('/') == std::string::npos) return "";
  const std::string to = folder_of(inc.target);
  if (to == from) return "";
  const auto to_layer = kLayers.find(to);
  if (to_layer == kLayers.end()) return to + " has no layer in the table";
  if (to_layer->second < from_layer->second) return "";
  return from + " (layer " + std::to_string(from_layer->second) + ") may not include " + to + " (layer " +
         std::to_string(to_layer->second) + ")";
}

TEST(IncludeDirections, EveryIncludeOfTheTreePointsDown) {
  const fs::path root = GLIMMER_SOURCE_TREE;
  const std::vector<Include> includes = includes_of_tree(root);
  ASSERT_GT(includes.size(), 100u) << "the source tree was not found at " << root;
  for (const Include& inc : includes) {
    const std::string fault = fault_of(inc);
    EXPECT_EQ(fault, "") << "src/" << inc.file << ":" << inc.line << " includes \"" << inc.target << "\"";
  }
}

TEST(IncludeDirections, TheCheckRefusesWhatBreaksTheDirection) {
  const struct {
    const char* file;
    const char* target;
    bool kept;
  } cases[] = {
      {"scene/a.cpp", "ui/ui.h", true},
      {"scene/a.cpp", "scene/scene.h", true},
      {"ui/a.cpp", "scene/scene.h", false},
      {"simulation/a.cpp", "brain/brain.h", false},
      {"brain/a.cpp", "simulation/simulation.h", true},
      {"tools/a.cpp", "project/project.h", true},
      {"tools/a.cpp", "net/net.h", false},
      {"platform/rm/a.cpp", "platform/raster/raster.h", true},
      {"platform/raster/a.cpp", "platform/rm/rm.h", false},
      {"platform/host/a.cpp", "core/core.h", false},
      {"widgets/a.cpp", "core/core.h", false},
      {"ui/text.cpp", "ui_local.h", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fault_of({c.file, 1, c.target}).empty(), c.kept) << c.file << " -> " << c.target;
}

}  // namespace
