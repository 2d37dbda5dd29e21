// Helpers shared by the project sources: checked field writes, numeric field
// reads, and the base-folder forms of stored paths. Depends on core text values.
#pragma once
#include <cstdint>
#include <string_view>

#include "core/text_value.h"

namespace project_detail {

// The checked field reads and writes are core's text operations.
using ::field_integer;
using ::field_put;
using ::field_set_length;
using ::field_thousandths;

// Every occurrence of the base folder -> "./", as stored paths are written,
// except one that follows a ".": its "./" would be the "./" of a "../" to
// the loader and stay as it is, so the base folder stays written out and the
// text loads back as it was.
void shorten_stored_paths(TextValue& t);

bool ends_with_ignoring_case(const TextValue& t, std::string_view tail);

}  // namespace project_detail
