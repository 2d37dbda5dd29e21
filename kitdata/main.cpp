// The kit-data writer's entry: kitdata KIT_FOLDER writes every default file.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kitdata/kitdata.h"

namespace kitdata {
namespace {
// main sets this, with its final slash, before any writer runs; paths are formed by plain
// concatenation.
std::string g_kit;
struct Writer {
  const char* name;
  WriterFn fn;
};
// The list is a local static so that it exists at the first call. Registrations are static objects
// in several source files, whose initialisation order is not fixed.
std::vector<Writer>& writers() {
  static std::vector<Writer> w;
  return w;
}
}  // namespace

WriterRegistration::WriterRegistration(const char* name, WriterFn fn) { writers().push_back({name, fn}); }

const std::string& kit_folder() { return g_kit; }

// Creates each prefix that ends before a slash, then the whole path: "out/" with "data" makes
// "out", then "out/data". Starting at 1 skips the empty prefix of an absolute path.
void make_folder(std::string_view relative_path) {
  std::string path = g_kit + std::string(relative_path);
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      std::string part = path.substr(0, i);
      // EEXIST is accepted because writers share folders and the kit may be written again.
      if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "kitdata: cannot create folder %s: %s\n", part.c_str(), std::strerror(errno));
        std::exit(1);
      }
    }
  }
}

void write_file(std::string_view relative_path, const Bytes& bytes) {
  const size_t slash = relative_path.rfind('/');
  if (slash != std::string_view::npos) make_folder(relative_path.substr(0, slash));
  const std::string path = g_kit + std::string(relative_path);
  // The bytes go to a temporary name and are renamed when complete, so a failed write does not
  // leave a partial file under the final name.
  const std::string temp = path + ".writing";
  FILE* f = std::fopen(temp.c_str(), "wb");
  bool ok = f && (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
  // Buffered data may reach the disk only at close, so a failing fclose counts as a failed write.
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "kitdata: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

void write_text(std::string_view relative_path, std::string_view text) {
  write_file(relative_path, Bytes(text.begin(), text.end()));
}

void put_u8(Bytes& b, uint32_t v) { b.push_back(uint8_t(v)); }
void put_u16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
// The low half goes first: 0x00012345 is stored as 45 23 01 00.
void put_u32(Bytes& b, uint32_t v) {
  put_u16(b, v & 0xFFFF);
  put_u16(b, v >> 16);
}
void put_f32(Bytes& b, float v) {
  uint32_t u;
  // Copies the bit pattern rather than converting the value, so 1.0f is stored as 00 00 80 3F.
  std::memcpy(&u, &v, 4);
  put_u32(b, u);
}

}  // namespace kitdata

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kitdata KIT_FOLDER\n");
    return 2;
  }
  kitdata::g_kit = argv[1];
  if (kitdata::g_kit.empty() || kitdata::g_kit.back() != '/') kitdata::g_kit += '/';
  kitdata::make_folder("");
  auto& w = kitdata::writers();
  // Sorts by the names' characters, since registration order is not dependable and some writers
  // read files that earlier ones produced.
  std::sort(w.begin(), w.end(), [](const auto& a, const auto& b) { return std::strcmp(a.name, b.name) < 0; });
  for (const auto& writer : w) writer.fn();
  return 0;
}
