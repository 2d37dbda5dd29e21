// Checked field writes, numeric field reads and the base-folder forms of
// stored paths, shared by the record and file code of this folder.
// Depends on core text values and the base folder.
#include <cstring>

#include "core/files.h"
#include "project/project_local.h"

namespace project_detail {

int32_t field_thousandths(const TextValue& list, int32_t n, uint8_t sep) {
  // text_to_thousandths reads its argument twice, so it gets its own copy
  // rather than the shared result value.
  TextValue* t = text_take();
  text_copy(*t, field_get(list, n, sep));
  const int32_t v = text_to_thousandths(*t);
  text_release(t);
  return v;
}

int64_t field_set_length(const TextValue& list, int32_t n, int32_t new_len, uint8_t sep) {
  const int32_t len = text_len(list) < 0 ? 0 : text_len(list);
  int32_t i = 0, seps = 0;
  while (seps < n - 1 && i < len) {
    if (list.bytes[i] == sep) ++seps;
    ++i;
  }
  int64_t out = i + int64_t(n - 1 - seps) + new_len;
  if (seps == n - 1) {
    int32_t j = i;
    while (j < len && list.bytes[j] != sep) ++j;
    out += len - j;
  }
  return out;
}

bool field_put(TextValue& list, int32_t n, const TextValue& text, uint8_t sep) {
  if (n <= 0) return false;
  if (field_set_length(list, n, text_len(text), sep) > kTextCapacity) return false;
  text_copy(list, field_set(list, n, text, sep));
  return true;
}

void expand_stored_paths(TextValue& t) {
  for (int32_t i = 0; i < t.len; ++i)
    if (t.bytes[i] == '\\') t.bytes[i] = '/';
  const std::string_view base = text_view(base_folder);
  const std::string_view src = text_view(t);
  if (base.empty()) return;
  uint8_t out[kTextCapacity];
  int32_t n = 0;
  for (size_t i = 0; i < src.size(); ++i) {
    const bool dot_slash = src[i] == '.' && i + 1 < src.size() && src[i + 1] == '/' && (i == 0 || src[i - 1] != '.');
    if (dot_slash) {
      if (n + int32_t(base.size()) > kTextCapacity) return;  // keep the "./" forms
      std::memcpy(out + n, base.data(), base.size());
      n += int32_t(base.size());
      ++i;
    } else {
      if (n >= kTextCapacity) return;
      out[n++] = uint8_t(src[i]);
    }
  }
  std::memcpy(t.bytes, out, size_t(n));
  t.len = n;
}

void shorten_stored_paths(TextValue& t) {
  // A base folder of "/" alone would turn every slash into "./".
  if (base_folder.len <= 1) return;
  TextValue* dot = text_take();
  text_assign(*dot, "./");
  text_copy(t, text_replace(t, base_folder, *dot));
  text_release(dot);
}

bool ends_with_ignoring_case(const TextValue& t, std::string_view tail) {
  const std::string_view v = text_view(t);
  if (v.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    char a = v[v.size() - tail.size() + i];
    if (a >= 'A' && a <= 'Z') a = char(a + 32);
    if (a != tail[i]) return false;
  }
  return true;
}

}  // namespace project_detail
