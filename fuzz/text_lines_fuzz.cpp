// Fuzzes line reading and the field operations on arbitrary bytes: no crash,
// no text value longer than its capacity, the pool left as found.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/files.h"
#include "core/text_value.h"
#include "fuzz_support.h"

// Writes the input to a scratch file, reads it back through input 0 for at most 64 lines, and runs
// the field operations on each line with separators and field numbers drawn from the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_init_once();
  static const std::string path = fuzz_scratch_folder() + "lines.txt";
  if (!fuzz_write_file(path, data, size)) return 0;
  const int pool = text_pool_in_use();
  TextValue p = make_text(path);
  if (!open_read(0, p)) return 0;
  select_input(0);
  TextValue* line = text_take();
  TextValue* prev = text_take();
  for (int i = 0; i < 64; ++i) {
    text_copy(*line, line_input());
    // Taken right after the read, but acted on only at the end of the round, so the final line is
    // tested too.
    const bool eof = file_state.end_of_file;
    if (line->len > kTextCapacity) std::abort();
    const uint8_t sep = size ? data[i % size] : '|';
    // Ranges from -8 to 247, so zero and negative field numbers occur: a byte of 3 gives -5, and
    // empty input gives -7.
    const int32_t n = int32_t(size ? data[(i * 7) % size] : 1) - 8;
    if (field_get(*line, n, sep).len > kTextCapacity) std::abort();
    // The previous round's result is the value put in, so text can grow from line to line.
    text_copy(*prev, field_set(*line, n, *prev, sep));
    if (prev->len > kTextCapacity) std::abort();
    field_count(*line, sep);
    text_to_thousandths(*line);
    text_replace(*line, *prev, *line);
    text_repeat(*line, n);
    if (text_values.result->len > kTextCapacity) std::abort();
    if (eof) break;
  }
  text_release(prev);
  text_release(line);
  deselect_input();
  file_close(0);
  if (text_pool_in_use() != pool) std::abort();
  return 0;
}
