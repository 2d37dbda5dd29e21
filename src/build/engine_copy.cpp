// The engine program as the builder copies it: the window name field
// replaced and the editors' gate between the two code exclusion markers set
// to zero, so the copy is the player only; and the test of that gate.
// Depends on core start-up (the built-in window name).
#include <unistd.h>

#include <climits>
#include <cstring>

#include "build/build.h"
#include "core/startup.h"

namespace {

// The editors' gate: non-zero bytes between two copies of the exclusion
// marker (an instruction sequence that changes nothing: inc eax, dec eax,
// add eax 3, sub eax 3). The builder zeroes everything between the first
// two markers in the copied program; a copy whose gate reads zero runs no
// editor. The marker is found in the program by its bytes here, read at run
// time, so no other copy of them exists for the search to stop at.
struct EditorGate {
  uint8_t open[8];
  uint8_t gate[16];
  uint8_t close[8];
};
static_assert(sizeof(EditorGate) == 32);

__attribute__((used)) volatile EditorGate g_editor_gate = {
    {0x40, 0x48, 0x83, 0xC0, 0x03, 0x83, 0xE8, 0x03},
    {'e', 'd', 'i', 't', 'o', 'r', 's', ' ', 'i', 'n', 'c', 'l', 'u', 'd', 'e', 'd'},
    {0x40, 0x48, 0x83, 0xC0, 0x03, 0x83, 0xE8, 0x03},
};

std::string exclusion_marker() {
  std::string m(8, '\0');
  for (int i = 0; i < 8; ++i) m[size_t(i)] = char(g_editor_gate.open[i]);
  return m;
}

}  // namespace

std::string window_name_field(std::string_view name) {
  std::string field(name.substr(0, size_t(kWindowNameField)));
  field.resize(size_t(kWindowNameField), ' ');
  return field;
}

bool engine_copy_patch(std::string& bytes, std::string_view window_name) {
  const std::string marker = exclusion_marker();
  const size_t first = bytes.find(marker);
  if (first == std::string::npos) return false;
  const size_t second = bytes.find(marker, first + marker.size());
  if (second == std::string::npos) return false;

  const std::string_view built_in(kWindowCaption, size_t(kWindowNameField));
  const std::string name = window_name_field(window_name);
  for (size_t at = bytes.find(built_in); at != std::string::npos; at = bytes.find(built_in, at + name.size()))
    bytes.replace(at, name.size(), name);

  std::memset(bytes.data() + first + marker.size(), 0, second - first - marker.size());
  return true;
}

bool player_copy() {
  for (int i = 0; i < 16; ++i)
    if (g_editor_gate.gate[i] != 0) return false;
  return true;
}

std::string engine_program_file() {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, size_t(n)) : std::string();
}
