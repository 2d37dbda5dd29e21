// Checked field writes, numeric field reads and the base-folder forms of
// stored paths, shared by the record and file code of this folder.
// Depends on core text values and the base folder.
#include <cstring>

#include "core/files.h"
#include "project/project_local.h"

namespace project_detail {

void shorten_stored_paths(TextValue& t) {
  // A base folder of "/" alone would turn every slash into "./".
  if (file_state.base_folder.len <= 1) return;
  const std::string_view base = text_view(file_state.base_folder);
  const std::string_view src = text_view(t);
  uint8_t out[kTextCapacity];
  int32_t n = 0;
  for (size_t i = 0; i < src.size();) {
    if (src.compare(i, base.size(), base) == 0 && (i == 0 || src[i - 1] != '.')) {
      out[n++] = '.';
      out[n++] = '/';
      i += base.size();
    } else {
      out[n++] = uint8_t(src[i++]);
    }
  }
  std::memcpy(t.bytes, out, size_t(n));
  t.len = n;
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
