// References and lifetimes of the scene library's objects, the library
// object with its search path, and colour words. Depends on rm_local.h.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "platform/rm/rm_local.h"

namespace {
// Counts references to the scene library's objects, destroys them when the last one goes, and
// finds files whatever the case of their names. The constructor and destructor of RmObject keep
// the live count, while add and release change only the object's own count. File lookup tries the
// name as given and then each search folder, walking the path one component at a time against the
// real folder entries.
int g_live_objects = 0;

// Rounds to the nearest step: 0.5 gives 127.5 + 0.5, so 128.
uint32_t channel_byte(float v) {
  if (!(v > 0)) return 0;  // also NaN
  if (v >= 1) return 255;
  return uint32_t(v * 255.0f + 0.5f);
}

bool is_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
bool is_folder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool same_name(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Matches each component of `path` in turn, case-insensitively where the
// exact name is absent. "" when some component has no match.
std::string match_components(const std::string& path) {
  if (is_file(path)) return path;
  std::string done = path.size() && path[0] == '/' ? "/" : "";
  size_t pos = done.size();
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(pos, slash - pos);
    pos = slash + 1;
    // Leading and doubled slashes give empty components, which are skipped.
    if (part.empty()) continue;
    const bool last = slash >= path.size();
    std::string exact = done + part;
    // Folders are required on the way and a regular file at the end. "Data/A.txt" finds
    // "data/a.txt" and returns the spelling on disk, which is what opening the file needs.
    if (last ? is_file(exact) : is_folder(exact)) {
      done = exact + (last ? "" : "/");
      continue;
    }
    DIR* d = ::opendir(done.empty() ? "." : done.c_str());
    if (!d) return "";
    std::string found;
    while (dirent* e = ::readdir(d)) {
      if (!same_name(part, e->d_name)) continue;
      std::string candidate = done + e->d_name;
      // The first entry of the right kind wins, in the order readdir gives them, and later
      // components are looked up only beneath it.
      if (last ? is_file(candidate) : is_folder(candidate)) {
        found = candidate;
        break;
      }
    }
    ::closedir(d);
    if (found.empty()) return "";
    done = found + (last ? "" : "/");
  }
  // A path that ends in a slash leaves a folder here and so counts as not found.
  return is_file(done) ? done : "";
}
}  // namespace

RmObject::RmObject(RmKind k) : kind(k) { ++g_live_objects; }
RmObject::~RmObject() { --g_live_objects; }

void rm_object_add_ref(RmObject* object) {
  if (object) ++object->refs;
}

void rm_object_release(RmObject* object) {
  // A release made from within a destroy callback finds the count at 0 and returns here, rather
  // than deleting the object twice.
  if (!object || object->refs <= 0) return;
  if (--object->refs > 0) return;
  // Callbacks may look at the object; it is still whole while they run.
  auto callbacks = std::move(object->destroy_callbacks);
  for (auto& [callback, argument] : callbacks)
    if (callback) callback(argument);
  delete object;
}

int rm_live_objects() { return g_live_objects; }

// rm_release clears the caller's pointer before it lets go, so a destroy callback that looks at
// that variable sees null and not a dying object.
#define RM_OBJECT_DEFINITIONS(Type)                                                     \
  void rm_release(Type*& object) {                                                      \
    Type* o = object;                                                                   \
    object = nullptr;                                                                   \
    rm_object_release(o);                                                               \
  }                                                                                     \
  Type* rm_add_ref(Type* object) {                                                      \
    rm_object_add_ref(object);                                                          \
    return object;                                                                      \
  }                                                                                     \
  int rm_ref_count(const Type* object) { return object ? object->refs : 0; }            \
  void rm_add_destroy_callback(Type* object, RmDestroyCallback callback, void* argument) { \
    if (object && callback) object->destroy_callbacks.emplace_back(callback, argument);  \
  }
RM_OBJECT_DEFINITIONS(RmContext)
RM_OBJECT_DEFINITIONS(RmFrame)
RM_OBJECT_DEFINITIONS(RmMesh)
RM_OBJECT_DEFINITIONS(RmFace)
RM_OBJECT_DEFINITIONS(RmTexture)
RM_OBJECT_DEFINITIONS(RmWrap)
RM_OBJECT_DEFINITIONS(RmLight)
RM_OBJECT_DEFINITIONS(RmMaterial)
RM_OBJECT_DEFINITIONS(RmDevice)
RM_OBJECT_DEFINITIONS(RmViewport)
RM_OBJECT_DEFINITIONS(RmAnimation)
RM_OBJECT_DEFINITIONS(RmAnimationSet)
#undef RM_OBJECT_DEFINITIONS

RmColor rm_color_rgb(float red, float green, float blue) { return rm_color_rgba(red, green, blue, 1.0f); }
// Packs alpha, red, green and blue from the top byte down: (1, 0.5, 0, 1) becomes 0xFFFF8000.
// Values outside 0 to 1 are clamped by channel_byte.
RmColor rm_color_rgba(float red, float green, float blue, float alpha) {
  return channel_byte(alpha) << 24 | channel_byte(red) << 16 | channel_byte(green) << 8 | channel_byte(blue);
}

RmContext* rm_create() { return new RmContext; }

// Replaces the whole list. "data;art" gives two folders, and empty pieces are dropped by
// rm_add_search_path.
void rm_set_search_path(RmContext* rm, const std::string& paths) {
  if (!rm) return;
  rm->search_path.clear();
  size_t pos = 0;
  while (pos <= paths.size()) {
    size_t end = paths.find_first_of(";:", pos);
    if (end == std::string::npos) end = paths.size();
    rm_add_search_path(rm, paths.substr(pos, end - pos));
    pos = end + 1;
  }
}

// Stores the folder with forward slashes and one at the end, so that rm_find_file can join names
// by plain concatenation: "art\tex" is kept as "art/tex/".
void rm_add_search_path(RmContext* rm, const std::string& folder) {
  if (!rm || folder.empty()) return;
  std::string f = folder;
  std::replace(f.begin(), f.end(), '\\', '/');
  if (f.back() != '/') f += '/';
  rm->search_path.push_back(f);
}

std::string rm_find_file(const RmContext* rm, const std::string& name) {
  if (name.empty()) return "";
  std::string n = name;
  std::replace(n.begin(), n.end(), '\\', '/');
  std::string found = match_components(n);
  // A name that starts with a slash is not tried under the search folders, and a null rm has none
  // to try.
  if (!found.empty() || !rm || n[0] == '/') return found;
  for (const std::string& folder : rm->search_path) {
    found = match_components(folder + n);
    if (!found.empty()) return found;
  }
  return "";
}
