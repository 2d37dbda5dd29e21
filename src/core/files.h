// Files and paths: numbered files with a selected input and output, CR LF
// lines, whole-block reads, folder listings, and the engine's folders.
//
// Paths are texts as stored in projects ("temp\wasok.dat", "./sounds/a.wav"):
// every open goes through resolve_path, which turns "\" into "/" and, when the
// exact path does not exist, matches each component case-insensitively.
//
// Lines: a line ends with CR LF; a lone CR or LF is ordinary text. A line
// longer than 1020 bytes keeps its first 1020 bytes and the rest of that line
// is skipped.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/text_value.h"

constexpr int kFileNumbers = 8;

// The engine's folders, set by start-up, and the end-of-file flag of the
// current input.
struct FileState {
  TextValue base_folder{0, {}};      // working directory, ends in "/"
  TextValue data_folder{0, {}};      // base folder + "data/", or the base folder in the player
  TextValue extraction_file{0, {}};  // data folder + "temp.tmp"
  bool end_of_file = false;
};
extern FileState file_state;

// The one routine that turns a stored path into a path of this system.
std::string resolve_path(std::string_view path);
// Turns "\" into "/" and every "./" that is not the end of "../" into the
// base folder. A text the base folder would make longer than a text value
// holds keeps its "./" forms.
void expand_base_folder_forms(TextValue& t);

int open_read(int n, const TextValue& path);
int open_write(int n, const TextValue& path);
// Opens a temporary file beside path; file_close then renames it over path.
// A failed write or rename leaves the old file as it was.
int open_write_safe(int n, const TextValue& path);
// Closes file n. Returns 1, or 0 when buffered data could not be written or a
// safe write could not be put in place (the old file is kept then).
int file_close(int n);
// Abandons a safe write: the temporary file is removed, the old file stays.
void file_discard(int n);

void select_input(int n);
void select_output(int n);
void deselect_input();
void deselect_output();

// Next line of the current input into R; the end-of-file flag is set.
TextValue& line_input();

// Lines of bytes held in memory, read as line_input reads a file: the next
// line into out, pos moved past it; returns the end-of-file flag.
struct LineCursor {
  const uint8_t* data;
  size_t size;
  size_t pos;
};
bool next_line(LineCursor& c, TextValue& out);
// The same line as a view of the held bytes, cut at 1020 bytes like a text.
bool next_line_view(LineCursor& c, std::string_view& out);

void print_text(const TextValue& t);
void print_line(const TextValue& t);
void write_bytes(const void* data, uint32_t count);

// With no output selected, print_text hands the text to this hook (the 2D
// layer draws it at the text cursor); without a hook the text is dropped.
using PrintTextHook = void (*)(const TextValue& t);
void set_print_text_hook(PrintTextHook hook);

int read_block(const TextValue& path, uint32_t offset, uint32_t size, void* destination);
int file_exists(const TextValue& path);
// True when the path names a regular file, or nothing yet: what a brain may
// read or write. A device, a FIFO or a folder could block the engine for
// ever or be replaced by a save, so brains treat them like missing files.
bool file_usable(const TextValue& path);
int32_t file_size(const TextValue& path);
void file_delete(const TextValue& path);
void file_copy(const TextValue& source, const TextValue& destination);

TextValue& current_folder();
TextValue& path_folder(const TextValue& path);
TextValue& path_name(const TextValue& path);
TextValue& name_to_id(const TextValue& t);
// Fills list_array[1..n] with "(dir) name|0" and "name|size" entries, lower
// case and sorted; returns n, 0 for an empty folder text and -1 when the
// folder cannot be read.
int32_t list_folder(const TextValue& folder, const TextValue& pattern);

// Reads a whole file into a std::string for loaders of binary formats; false
// when it cannot be opened or is larger than max_size.
bool read_whole_file(const TextValue& path, std::string& out, uint32_t max_size);
// Reads a whole regular file, resolving its path once; false (out empty) when
// the path names no regular file, it cannot be opened or it is larger than
// max_size. A folder, device or FIFO is never opened.
bool read_regular_file(const TextValue& path, std::string& out, uint32_t max_size);
// The folder of the last file read through it, opened once: reading many
// files of one folder resolves the folder once and looks up each name in it.
struct FileFolder {
  std::string folder;    // the folder part of the path ("\" read as "/")
  std::string resolved;  // the folder found for it
  int fd = -1;           // opened for looking up names
  bool ready = false;
};
// The same answer and bytes as read_regular_file, through folder.
bool read_regular_file(const TextValue& path, std::string& out, uint32_t max_size, FileFolder& folder);
void file_folder_close(FileFolder& folder);
