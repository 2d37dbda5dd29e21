// Private helpers shared by the sources of the tools: the end of one pass of
// a tool's loop and the file moves of the animation tools.
// Depends on core (automation, input, files, text values).
#pragma once
#include <cstdint>

#include "core/text_value.h"

namespace tools_detail {

// The end of one pass of a tool's loop: lets time pass. False when no more
// input can come (a headless script that has ended and every typed key
// taken), so the tool ends as Escape would end it instead of waiting for
// ever.
bool tool_wait();

// Copies source to destination and removes the source only when the copy
// holds as many bytes as the source. False (the source kept) otherwise.
bool move_file(const TextValue& source, const TextValue& destination);

// Copies source to destination through a safe write (a temporary file
// renamed over the destination): a failed copy leaves the destination as it
// was. False when the source cannot be read or the copy fails.
bool copy_file_safe(const TextValue& source, const TextValue& destination);

// "k" written with three digits ("002") (in R).
TextValue& three_digits(int32_t k);

}  // namespace tools_detail
