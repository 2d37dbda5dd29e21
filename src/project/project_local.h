// Helpers shared by the project sources: checked field writes, numeric field
// reads, and the base-folder forms of stored paths. Depends on core text values.
#pragma once
#include <cstdint>
#include <string_view>

#include "core/text_value.h"

namespace project_detail {

// Field n of list read as thousandths (a missing field reads 0).
int32_t field_thousandths(const TextValue& list, int32_t n, uint8_t sep);
// Field n read in the integer form: the decimal truncated toward zero.
inline int32_t field_integer(const TextValue& list, int32_t n, uint8_t sep) {
  return field_thousandths(list, n, sep) / 1000;
}

// The length field_set would give, without building it.
int64_t field_set_length(const TextValue& list, int32_t n, int32_t new_len, uint8_t sep);
// list := field_set(list, n, text, sep) when the result fits in 1020 bytes;
// false (list unchanged) otherwise.
bool field_put(TextValue& list, int32_t n, const TextValue& text, uint8_t sep);

// "\" -> "/" and "./" -> base folder, as stored paths are read. A "./" that
// belongs to "../" stays. When the expanded text would not fit in 1020
// bytes, the "./" forms are kept (they name the same files from the base
// folder, the working directory).
void expand_stored_paths(TextValue& t);
// Every occurrence of the base folder -> "./", as stored paths are written.
void shorten_stored_paths(TextValue& t);

bool ends_with_ignoring_case(const TextValue& t, std::string_view tail);

}  // namespace project_detail
