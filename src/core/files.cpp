// Files and paths: the file table, line reading, safe writes, listings.
// Depends on text values and POSIX file functions.
#include "core/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

// Provides numbered file slots, line and block reading, path handling and folder listings on top
// of POSIX calls. An open function fills a slot, select_input or select_output makes it the target
// of the line and print functions, and file_close or file_discard empties it and drops the
// selection. A safe write goes to a temporary file that replaces the target only when file_close
// finds no error. Functions that open or test a path first pass it through a lookup that ignores
// letter case, so names written with other capitals still find their file. Text results are
// returned in the shared text_values.result.
FileState file_state{};

namespace {

// One slot of the file table; a null fp means the slot is free. The failed flag stays set until
// the slot is reset, so one lost write is enough to make file_close report failure and, for a safe
// write, keep the old target.
struct OpenFile {
  FILE* fp = nullptr;
  bool failed = false;     // a write failed
  std::string safe_target; // non-empty for a safe write: the path to replace
  std::string temp_path;
};

OpenFile g_files[kFileNumbers];
// The selected slots, or -1 for none. A selected slot has an open file, because closing or
// discarding it clears the selection; line_input and the print functions use fp on that basis.
int g_input = -1;
int g_output = -1;
PrintTextHook g_print_hook = nullptr;

bool valid_number(int n) { return n >= 0 && n < kFileNumbers; }

bool exists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

// Folds only the letters A to Z. Other bytes, such as those of UTF-8 characters, must be equal.
bool iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// Case-insensitive wildcard match with "*" and "?"; "*.*" matches every name.
bool wild_match(std::string_view pat, std::string_view name) {
  // "*.*" needs its own case because the general matching below would require a dot in the name.
  if (pat == "*.*" || pat == "*") return true;
  // star is the position of the latest "*" and mark the place in the name up to which it has
  // consumed. On a mismatch the star takes one more character and matching resumes after it. With
  // "*.bmp" and "a.b.bmp", the try at the first dot fails at "m", and the star grows until the
  // second dot matches.
  size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  auto low = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
  while (n < name.size()) {
    if (p < pat.size() && (pat[p] == '?' || low(pat[p]) == low(name[n]))) {
      ++p;
      ++n;
    } else if (p < pat.size() && pat[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  return p == pat.size();
}

bool write_raw(OpenFile& f, const void* data, size_t n) {
  if (!f.fp) return false;
  if (n && std::fwrite(data, 1, n, f.fp) != n) f.failed = true;
  return !f.failed;
}

}  // namespace

// Replaces "./" by the base folder wherever it occurs in the text, not just at the start, so a
// whole record can be passed. With base "/game/", "a|./b.wav" becomes "a|/game/b.wav". The slash
// of "./" is consumed too, so the base has to end in one.
void expand_base_folder_forms(TextValue& t) {
  for (int32_t i = 0; i < t.len; ++i)
    if (t.bytes[i] == '\\') t.bytes[i] = '/';
  const std::string_view base = text_view(file_state.base_folder);
  const std::string_view src = text_view(t);
  if (base.empty()) return;
  // src is a view of t itself, so the output is built apart and copied back only when complete. If
  // it would not fit, t keeps its text with just the backslashes changed.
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

// Returns the path as it is spelled on disk where a match is found. A component without a match is
// kept as given, so the result may name a file that does not exist yet, which the write functions
// need in order to create one.
std::string resolve_path(std::string_view path) {
  std::string p(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  // An exact match wins, so folders are scanned only when the path as written is not there.
  if (p.empty() || exists(p)) return p;
  // Walk the components, matching each one that does not exist exactly.
  std::string out;
  size_t i = 0;
  if (p[0] == '/') {
    out = "/";
    i = 1;
  }
  // The test is <= so that a path ending in "/" gets one more round with an empty component, which
  // adds nothing and ends the walk.
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    std::string comp = p.substr(i, j - i);
    const bool last = j >= p.size();
    if (!comp.empty()) {
      std::string candidate = out + comp;
      if (!exists(candidate) && comp != "." && comp != "..") {
        DIR* d = opendir(out.empty() ? "." : out.c_str());
        if (d) {
          while (dirent* e = readdir(d)) {
            // If several names differ only in letter case, the first one readdir delivers is
            // taken, and that order is not defined.
            if (iequal(e->d_name, comp)) {
              candidate = out + e->d_name;
              break;
            }
          }
          closedir(d);
        }
      }
      out = candidate;
    }
    if (!last) out += '/';
    i = j + 1;
  }
  return out;
}

int open_read(int n, const TextValue& path) {
  if (!valid_number(n) || path.len <= 0) return 0;
  // The slot is emptied before the new path is tried, so a failed open also leaves it closed. The
  // same holds for the two write functions.
  file_discard(n);
  const std::string p = resolve_path(text_view(path));
  struct stat st;
  // Folders are refused explicitly because fopen in read mode can succeed on a folder and fail
  // only at the first read.
  if (::stat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return 0;
  FILE* fp = std::fopen(p.c_str(), "rb");
  if (!fp) return 0;
  g_files[n] = OpenFile{};
  g_files[n].fp = fp;
  return 1;
}

int open_write(int n, const TextValue& path) {
  if (!valid_number(n) || path.len <= 0) return 0;
  file_discard(n);
  const std::string p = resolve_path(text_view(path));
  // Opening truncates an existing file at once, so its old content is gone even if later writes
  // fail. open_write_safe avoids that.
  FILE* fp = std::fopen(p.c_str(), "w+b");
  if (!fp) return 0;
  g_files[n] = OpenFile{};
  g_files[n].fp = fp;
  return 1;
}

int open_write_safe(int n, const TextValue& path) {
  if (!valid_number(n) || path.len <= 0) return 0;
  file_discard(n);
  const std::string p = resolve_path(text_view(path));
  // The temporary file lies beside the target, since rename can replace a file only within one
  // file system.
  std::string temp = p + ".saving";
  FILE* fp = std::fopen(temp.c_str(), "w+b");
  if (!fp) return 0;
  g_files[n] = OpenFile{};
  g_files[n].fp = fp;
  g_files[n].safe_target = p;
  g_files[n].temp_path = temp;
  return 1;
}

// Returns 1 only if the writes, the flush and the close all succeeded, and for a safe write also
// the sync and the rename. The slot is free afterwards in either case.
int file_close(int n) {
  if (!valid_number(n) || !g_files[n].fp) return 0;
  OpenFile& f = g_files[n];
  if (g_input == n) g_input = -1;
  if (g_output == n) g_output = -1;
  bool ok = !f.failed;
  if (std::fflush(f.fp) != 0) ok = false;
  // The data must be on disk before the rename; otherwise a crash could leave the target name
  // pointing at incomplete content.
  if (!f.safe_target.empty() && ok && ::fsync(fileno(f.fp)) != 0) ok = false;
  if (std::fclose(f.fp) != 0) ok = false;
  f.fp = nullptr;
  if (!f.safe_target.empty()) {
    if (ok && std::rename(f.temp_path.c_str(), f.safe_target.c_str()) != 0) ok = false;
    // After a failure the temporary file is removed and the previous target stays untouched.
    if (!ok) std::remove(f.temp_path.c_str());
  }
  f = OpenFile{};
  return ok ? 1 : 0;
}

// Drops a file without committing it: a safe write loses its temporary file and leaves the target
// alone. A file from open_write keeps what was already written.
void file_discard(int n) {
  if (!valid_number(n) || !g_files[n].fp) return;
  OpenFile& f = g_files[n];
  if (g_input == n) g_input = -1;
  if (g_output == n) g_output = -1;
  std::fclose(f.fp);
  if (!f.temp_path.empty()) std::remove(f.temp_path.c_str());
  f = OpenFile{};
}

// Selecting a number that is invalid or not open deselects instead, so a previous selection does
// not stay active.
void select_input(int n) { g_input = valid_number(n) && g_files[n].fp ? n : -1; }
void select_output(int n) { g_output = valid_number(n) && g_files[n].fp ? n : -1; }
void deselect_input() { g_input = -1; }
void deselect_output() { g_output = -1; }

TextValue& line_input() {
  TextValue& r = *text_values.result;
  r.len = 0;
  // Stays true unless a CR LF is found, so it is also true when no input is selected. For the
  // content "a", CR LF, "b", the first call returns "a" with false and the second returns "b" with
  // true.
  file_state.end_of_file = true;
  if (g_input < 0) return r;
  FILE* fp = g_files[g_input].fp;
  for (;;) {
    int c = getc_unlocked(fp);
    if (c == EOF) {
      file_state.end_of_file = true;
      return r;
    }
    if (c == '\r') {
      int d = getc_unlocked(fp);
      if (d == '\n') {
        file_state.end_of_file = false;
        return r;
      }
      // A CR without LF is text. The character after it goes back to the stream because it may be
      // the CR of a real line end, as in CR CR LF.
      if (d != EOF) ungetc(d, fp);
    }
    // Bytes beyond the capacity are read and dropped, so the next call still starts at the next
    // line.
    if (r.len < kTextCapacity) r.bytes[r.len++] = uint8_t(c);
  }
}

// Returns true when out is the last line, the counterpart of end_of_file in line_input. The view
// points into the cursor's data, so it is valid only while that data is. Data ending in CR LF
// gives one more, empty line with true.
bool next_line_view(LineCursor& c, std::string_view& out) {
  // The line runs to the first CR LF pair; a CR or LF on its own is text.
  const uint8_t* const begin = c.data + c.pos;
  const uint8_t* const end = c.data + c.size;
  const uint8_t* at = begin;
  const uint8_t* stop = end;
  while (at < end) {
    const void* cr = std::memchr(at, '\r', size_t(end - at));
    if (!cr) break;
    at = static_cast<const uint8_t*>(cr);
    if (at + 1 < end && at[1] == '\n') {
      stop = at;
      break;
    }
    ++at;
  }
  const size_t len = size_t(stop - begin);
  out = std::string_view(reinterpret_cast<const char*>(begin), len < size_t(kTextCapacity) ? len : size_t(kTextCapacity));
  if (stop == end) {
    c.pos = c.size;
    return true;
  }
  // Advances by the full length, not the shortened length of the view, plus 2 for CR LF.
  c.pos += len + 2;
  return false;
}

bool next_line(LineCursor& c, TextValue& out) {
  std::string_view line;
  const bool last = next_line_view(c, line);
  out.len = int32_t(line.size());
  if (out.len > 0) std::memcpy(out.bytes, line.data(), line.size());
  return last;
}

void set_print_text_hook(PrintTextHook hook) { g_print_hook = hook; }

void print_text(const TextValue& t) {
  if (g_output < 0) {
    if (g_print_hook) g_print_hook(t);
    return;
  }
  write_raw(g_files[g_output], t.bytes, size_t(text_view(t).size()));
}

void print_line(const TextValue& t) {
  if (g_output < 0) {
    if (g_print_hook) g_print_hook(t);
    return;
  }
  write_raw(g_files[g_output], t.bytes, size_t(text_view(t).size()));
  write_raw(g_files[g_output], "\r\n", 2);
}

// Raw bytes have no fallback to the print hook; without a selected output they are dropped.
void write_bytes(const void* data, uint32_t count) {
  if (g_output < 0) return;
  write_raw(g_files[g_output], data, count);
}

// Returns -1 only when the path is empty or the file cannot be opened. A short read still gives 0,
// and the bytes of destination beyond the data read are not filled.
int read_block(const TextValue& path, uint32_t offset, uint32_t size, void* destination) {
  if (path.len <= 0) return -1;
  const std::string p = resolve_path(text_view(path));
  FILE* fp = std::fopen(p.c_str(), "rb");
  if (!fp) return -1;
  if (std::fseek(fp, long(offset), SEEK_SET) == 0 && size) {
    size_t got = std::fread(destination, 1, size, fp);
    (void)got;
  }
  std::fclose(fp);
  return 0;
}

// True is -1 here, not 1, so compare with 0. Folders and files without read permission count as
// absent.
int file_exists(const TextValue& path) {
  if (path.len <= 0) return 0;
  const std::string p = resolve_path(text_view(path));
  struct stat st;
  if (::stat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return 0;
  return ::access(p.c_str(), R_OK) == 0 ? -1 : 0;
}

bool file_usable(const TextValue& path) {
  if (path.len <= 0) return false;
  const std::string p = resolve_path(text_view(path));
  struct stat st;
  // A name that does not exist is accepted because it can still be created; any other stat error,
  // such as a denied folder, is not.
  if (::stat(p.c_str(), &st) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode);
}

int32_t file_size(const TextValue& path) {
  if (path.len <= 0) return -1;
  const std::string p = resolve_path(text_view(path));
  struct stat st;
  if (::stat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  // Larger files report INT32_MAX, and -1 is kept for a missing file or a folder, so 0 means an
  // empty file.
  return st.st_size > INT32_MAX ? INT32_MAX : int32_t(st.st_size);
}

void file_delete(const TextValue& path) {
  if (path.len <= 0) return;
  const std::string p = resolve_path(text_view(path));
  ::unlink(p.c_str());
}

void file_copy(const TextValue& source, const TextValue& destination) {
  if (source.len <= 0 || destination.len <= 0) return;
  const std::string s = resolve_path(text_view(source));
  // The source is opened first, so a missing source does not truncate the destination.
  FILE* in = std::fopen(s.c_str(), "rb");
  if (!in) return;
  const std::string d = resolve_path(text_view(destination));
  FILE* out = std::fopen(d.c_str(), "wb");
  if (out) {
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0)
      if (std::fwrite(buf, 1, n, out) != n) break;
    std::fclose(out);
  }
  std::fclose(in);
}

TextValue& current_folder() {
  TextValue& r = *text_values.result;
  char buf[kTextCapacity + 1];
  if (!::getcwd(buf, sizeof buf)) buf[0] = 0;
  std::string s(buf);
  for (char& c : s)
    if (c == '\\') c = '/';
  if (s.empty() || s.back() != '/') s += '/';
  text_assign(r, s);
  return r;
}

TextValue& path_folder(const TextValue& path) {
  const std::string_view v = text_view(path);
  // A colon also ends the folder part, so "c:a.bmp" splits into "c:" and "a.bmp". path_name cuts
  // at the same place, so the two results joined give the path again.
  const size_t k = v.find_last_of("\\/:");
  // path may be the shared result text itself, so the part is built in a scratch text before the
  // result is written.
  TextValue* out = text_take();
  if (k != std::string_view::npos) text_assign(*out, v.substr(0, k + 1));
  text_copy(*text_values.result, *out);
  text_release(out);
  return *text_values.result;
}

TextValue& path_name(const TextValue& path) {
  const std::string_view v = text_view(path);
  const size_t k = v.find_last_of("\\/:");
  TextValue* out = text_take();
  text_assign(*out, k == std::string_view::npos ? v : v.substr(k + 1));
  text_copy(*text_values.result, *out);
  text_release(out);
  return *text_values.result;
}

// Keeps the first eight ASCII letters and digits: "My file-01.txt" becomes "Myfile01".
TextValue& name_to_id(const TextValue& t) {
  std::string s;
  for (char c : text_view(t)) {
    if (s.size() == 8) break;
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) s += c;
  }
  text_assign(*text_values.result, s);
  return *text_values.result;
}

int32_t list_folder(const TextValue& folder, const TextValue& pattern) {
  // Clears all the slots so that entries of an earlier, longer listing do not remain. Entries
  // start at slot 1; slot 0 stays empty.
  for (int i = 0; i < 512; ++i) text_values.list_array[i].len = 0;
  if (folder.len <= 0) return 0;
  const std::string dir = resolve_path(text_view(folder));
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return -1;
  struct Entry {
    std::string name;
    bool is_dir;
    long long size;
  };
  std::vector<Entry> entries;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string full = dir;
    if (!full.empty() && full.back() != '/') full += '/';
    full += name;
    struct stat st;
    // Entries that cannot be examined, such as links to missing files, are left out.
    if (::stat(full.c_str(), &st) != 0) continue;
    entries.push_back({name, S_ISDIR(st.st_mode), S_ISDIR(st.st_mode) ? 0 : (long long)st.st_size});
  }
  closedir(d);
  int32_t n = 0;
  auto store = [&](const std::string& s) {
    // Entries past 511 are dropped. Folders are stored first, so files are the ones to give way.
    if (n >= 511) return;
    ++n;
    text_assign(text_values.list_array[n], s);
  };
  for (const Entry& e : entries)
    if (e.is_dir) store("(DIR) " + e.name + "|" + std::to_string(e.size));
  const std::string_view pat = text_view(pattern);
  for (const Entry& e : entries)
    if (!e.is_dir && wild_match(pat, e.name)) store(e.name + "|" + std::to_string(e.size));
  // A pattern such as "*.bmp" also lists the files matching "*.ppm".
  if (pat.size() >= 5 && pat.substr(1, 4) == ".bmp") {
    std::string ppm(pat);
    ppm.replace(1, 4, ".ppm");
    for (const Entry& e : entries)
      if (!e.is_dir && wild_match(ppm, e.name)) store(e.name + "|" + std::to_string(e.size));
  }
  // Names are stored in lower case, so they may differ from the names on disk; resolve_path finds
  // the files again. Lowering comes before the sort so that letter case does not affect the order.
  for (int32_t i = 1; i <= n; ++i) text_copy(text_values.list_array[i], text_lower(text_values.list_array[i]));
  list_sort(1, n);
  return n;
}

bool read_whole_file(const TextValue& path, std::string& out, uint32_t max_size) {
  out.clear();
  if (path.len <= 0) return false;
  const std::string p = resolve_path(text_view(path));
  FILE* fp = std::fopen(p.c_str(), "rb");
  if (!fp) return false;
  struct stat st;
  // fstat looks at the file already open, so the checks apply to the same file that is read. A
  // file above max_size is refused, not cut.
  if (::fstat(fileno(fp), &st) != 0 || S_ISDIR(st.st_mode) || uint64_t(st.st_size) > max_size) {
    std::fclose(fp);
    return false;
  }
  out.resize(size_t(st.st_size));
  const size_t got = out.empty() ? 0 : std::fread(out.data(), 1, out.size(), fp);
  // Trims the string if the file gave fewer bytes than its size promised; the call still returns
  // true.
  out.resize(got);
  std::fclose(fp);
  return true;
}

bool read_regular_file(const TextValue& path, std::string& out, uint32_t max_size) {
  out.clear();
  if (path.len <= 0) return false;
  const std::string p = resolve_path(text_view(path));
  struct stat st;
  // Tested before opening, unlike in read_whole_file, because opening a named pipe for reading can
  // block until a writer appears.
  if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) > max_size) return false;
  FILE* fp = std::fopen(p.c_str(), "rb");
  if (!fp) return false;
  out.resize(size_t(st.st_size));
  const size_t got = out.empty() ? 0 : std::fread(out.data(), 1, out.size(), fp);
  out.resize(got);
  std::fclose(fp);
  return true;
}


void file_folder_close(FileFolder& folder) {
  // AT_FDCWD and -1 are both negative, so only a descriptor that was really opened is closed.
  if (folder.fd >= 0) ::close(folder.fd);
  folder = FileFolder{};
}

// Does the same reading with a folder cached between calls, so that many files of one folder need
// its path resolved only once. The caller keeps the folder object and ends with file_folder_close
// to give back the descriptor.
bool read_regular_file(const TextValue& path, std::string& out, uint32_t max_size, FileFolder& folder) {
  out.clear();
  if (path.len <= 0) return false;
  std::string p(text_view(path));
  for (char& c : p)
    if (c == '\\') c = '/';
  const size_t slash = p.rfind('/');
  // The folder part keeps its slash: "pics/a.bmp" gives "pics/" and "a.bmp". It is a view into p,
  // so p must stay unchanged while dir is in use.
  const std::string_view dir = slash == std::string::npos ? std::string_view() : std::string_view(p).substr(0, slash + 1);
  std::string name = p.substr(slash == std::string::npos ? 0 : slash + 1);
  // A path that ends in "/" names a folder.
  if (name.empty()) return false;
  // The folder is resolved as resolve_path resolves the leading components
  // of the path: exactly when it exists, else component by component.
  if (!folder.ready || folder.folder != dir) {
    // Another folder than last time: the old descriptor is closed before the fields are replaced,
    // or it would leak.
    file_folder_close(folder);
    folder.folder = std::string(dir);
    folder.resolved = dir.empty() ? std::string() : resolve_path(dir);
    // O_PATH yields a descriptor that serves only as a starting point for fstatat and openat. It
    // cannot list the folder, which is why the search for a name in other letter case opens it
    // again by path.
    folder.fd = dir.empty() ? AT_FDCWD : ::open(folder.resolved.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    folder.ready = true;
  }
  // A folder that cannot be opened (missing, or no descriptor left) is read
  // through the whole path.
  if (folder.fd == -1) return read_regular_file(path, out, max_size);
  struct stat st;
  bool found = ::fstatat(folder.fd, name.c_str(), &st, 0) == 0;
  if (!found && name != "." && name != "..") {
    // The name matched without regard to letter case, as resolve_path does.
    if (DIR* d = opendir(folder.resolved.empty() ? "." : folder.resolved.c_str())) {
      while (dirent* e = readdir(d)) {
        if (iequal(e->d_name, name)) {
          name = e->d_name;
          break;
        }
      }
      closedir(d);
    }
    found = ::fstatat(folder.fd, name.c_str(), &st, 0) == 0;
  }
  if (!found || !S_ISREG(st.st_mode) || uint64_t(st.st_size) > max_size) return false;
  const int fd = ::openat(folder.fd, name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  out.resize(size_t(st.st_size));
  size_t got = 0;
  while (got < out.size()) {
    const ssize_t r = ::read(fd, out.data() + got, out.size() - got);
    // read may deliver less than asked or be interrupted by a signal, so the loop goes on until
    // the size is reached, the file ends or a real error occurs.
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += size_t(r);
  }
  out.resize(got);
  ::close(fd);
  return true;
}
