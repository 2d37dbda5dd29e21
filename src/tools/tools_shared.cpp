// The helpers shared by the tools: the loop pass end and the checked file
// move. Depends on core (automation, input, files, text values).
#include <cstdio>
#include <string>

#include "core/automation.h"
#include "core/files.h"
#include "core/host_input.h"
#include "tools/tools_local.h"

namespace tools_detail {

namespace {

// A copy that reports whether every byte reached the destination.
bool copy_checked(const std::string& from, const std::string& to) {
  FILE* in = std::fopen(from.c_str(), "rb");
  if (!in) return false;
  FILE* out = std::fopen(to.c_str(), "wb");
  if (!out) {
    std::fclose(in);
    return false;
  }
  bool ok = true;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0)
    if (std::fwrite(buf, 1, n, out) != n) {
      ok = false;
      break;
    }
  if (std::ferror(in)) ok = false;
  std::fclose(in);
  if (std::fclose(out) != 0) ok = false;
  return ok;
}

std::string folder_of(const std::string& p) {
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

}  // namespace

bool tool_wait() {
  if (input_wait()) return true;
  return !key_ring_empty();
}

bool move_file(const TextValue& source, const TextValue& destination) {
  if (!file_exists(source)) return false;
  const std::string from = resolve_path(text_view(source));
  std::string to = resolve_path(text_view(destination));
  // Paths are matched without regard to case, so a name that differs from
  // the source only in case finds the source itself: copying it onto itself
  // and deleting it would lose it. The file is renamed in its folder instead.
  if (from == to) {
    if (text_equal(source, destination)) return true;
    std::string name(text_view(destination));
    for (char& c : name)
      if (c == '\\') c = '/';
    name = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
    to = folder_of(from) + name;
    return std::rename(from.c_str(), to.c_str()) == 0;
  }
  FILE* before = std::fopen(to.c_str(), "rb");
  const bool existed = before != nullptr;
  if (before) std::fclose(before);
  if (!copy_checked(from, to)) {
    if (!existed) std::remove(to.c_str());  // no half copy left behind
    return false;
  }
  if (std::remove(from.c_str()) != 0) return false;
  return true;
}

bool copy_file_safe(const TextValue& source, const TextValue& destination) {
  std::string bytes;
  if (!read_whole_file(source, bytes, 64u << 20)) return false;
  if (!open_write_safe(7, destination)) return false;
  select_output(7);
  write_bytes(bytes.data(), uint32_t(bytes.size()));
  deselect_output();
  return file_close(7) == 1;
}

TextValue& three_digits(int32_t k) {
  char b[16];
  std::snprintf(b, sizeof b, "%03d", int(k));
  text_assign(*text_values.result, b);
  return *text_values.result;
}

}  // namespace tools_detail
