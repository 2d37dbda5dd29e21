// Files and paths: line reading, case-insensitive paths, listings, safe writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "core/files.h"
#include "support/test_support.h"

using test_support::read_file;
using test_support::temp_folder;
using test_support::write_file;

namespace {
TextValue T(const std::string& v) { return make_text(v); }

struct Line {
  std::string text;
  bool eof;
};
// Reads count lines through file slot 0, then walks the same bytes with next_line and expects
// equal text and flags, so each case covers both readers. The lines from the file are returned for
// the caller to compare.
std::vector<Line> read_lines(const std::string& path, int count) {
  std::vector<Line> out;
  EXPECT_EQ(open_read(0, T(path)), 1);
  select_input(0);
  for (int i = 0; i < count; ++i) {
    TextValue& l = line_input();
    // The text and the flag are copied at once, because the next line_input call sets end_of_file
    // anew and may reuse the line it returned.
    out.push_back({text_string(l), file_state.end_of_file});
  }
  deselect_input();
  file_close(0);
  // The reader of lines held in memory gives the same lines and flags.
  const std::string bytes = read_file(path);
  LineCursor c{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0};
  for (int i = 0; i < count; ++i) {
    TextValue l;
    const bool eof = next_line(c, l);
    EXPECT_EQ(text_string(l), out[size_t(i)].text) << path << " line " << i;
    EXPECT_EQ(eof, out[size_t(i)].eof) << path << " line " << i;
  }
  return out;
}
}  // namespace

// Only a CR directly followed by an LF ends a line; a lone CR or LF stays in the text. In
// "x\r\r\ny\r" the first CR belongs to the line "x\r" and the last one to "y\r". An unterminated
// last line already carries the end flag, and a read past it gives an empty line with the flag
// set. After a final CR LF one empty line with the flag follows.
TEST(LineInput, CrLfLoneLfMissingLastLineAndEmptyFile) {
  const std::string dir = temp_folder();
  const struct {
    std::string bytes;
    std::vector<Line> want;
  } cases[] = {
      {"abc\r\ndef", {{"abc", false}, {"def", true}, {"", true}}},
      {"a\nb\r\n", {{"a\nb", false}, {"", true}}},
      {"", {{"", true}}},
      {"x\r\r\ny\r", {{"x\r", false}, {"y\r", true}}},
      {"\r\n\r\n\n\r", {{"", false}, {"", false}, {"\n\r", true}, {"", true}}},
  };
  int k = 0;
  for (const auto& c : cases) {
    // k moves on here, so the files are numbered from 0 but the failure messages from 1.
    const std::string p = dir + "f" + std::to_string(k++) + ".txt";
    write_file(p, c.bytes);
    const auto got = read_lines(p, int(c.want.size()));
    for (size_t i = 0; i < c.want.size(); ++i) {
      EXPECT_EQ(got[i].text, c.want[i].text) << "case " << k << " line " << i;
      EXPECT_EQ(got[i].eof, c.want[i].eof) << "case " << k << " line " << i;
    }
  }
}

TEST(LineInput, OverlongLineKeepsItsFirst1020BytesAndSkipsTheRest) {
  const std::string dir = temp_folder();
  // Of the 1500 bytes 1020 are kept and 480 dropped up to the CR LF, so the second read starts
  // cleanly at "next".
  write_file(dir + "long.txt", std::string(1500, 'q') + "\r\nnext\r\n");
  const auto got = read_lines(dir + "long.txt", 2);
  EXPECT_EQ(got[0].text, std::string(1020, 'q'));
  EXPECT_FALSE(got[0].eof);
  EXPECT_EQ(got[1].text, "next");
}

TEST(Paths, BackslashesAndCaseInsensitiveComponents) {
  const std::string dir = temp_folder();
  write_file(dir + "Sprites/Ship.PCX", "x");
  // A file that is found gives -1 here and a missing one 0, whereas file_size uses -1 for a
  // missing file.
  EXPECT_EQ(file_exists(T(dir + "sprites\\ship.pcx")), -1);
  EXPECT_EQ(file_size(T(dir + "SPRITES/ship.pcx")), 1);
  EXPECT_EQ(resolve_path(dir + "sprites\\ship.pcx"), dir + "Sprites/Ship.PCX");
  EXPECT_EQ(file_exists(T(dir + "sprites/none.pcx")), 0);
  EXPECT_EQ(file_exists(T("")), 0);
  EXPECT_EQ(file_exists(T(dir + "sprites")), 0);  // a folder is not a file
  EXPECT_EQ(file_size(T(dir + "nothing")), -1);
}

TEST(Paths, ReadingThroughAFolderGivesWhatTheWholePathGives) {
  const std::string dir = temp_folder();
  write_file(dir + "Brains/Car.BRN", "car");
  write_file(dir + "Brains/tree.brn", "tree");
  write_file(dir + "Brains/big.brn", std::string(100, 'b'));
  write_file(dir + "other/a.brn", "a");
  ::mkdir((dir + "Brains/folder.brn").c_str(), 0755);
  // Opening a pipe for reading normally blocks until a writer opens it, and none does here: a
  // reader that did not turn pipes away would hang the test.
  ASSERT_EQ(::mkfifo((dir + "Brains/pipe.brn").c_str(), 0644), 0);
  // In this order, so that the folder is kept, changed and found again.
  const struct {
    std::string path;
    bool read;
    std::string bytes;
  } cases[] = {
      {"brains/car.brn", true, "car"},      {"Brains/tree.brn", true, "tree"},  {"BRAINS\\TREE.BRN", true, "tree"},
      {"Brains/none.brn", false, ""},       {"Brains/folder.brn", false, ""},   {"Brains/pipe.brn", false, ""},
      {"Brains/big.brn", false, ""},        {"other/a.brn", true, "a"},         {"Brains/", false, ""},
      {"Brains/../other/A.brn", true, "a"}, {"missing/a.brn", false, ""},       {"Brains/Car.BRN", true, "car"},
  };
  // One folder object serves all the cases, so what it keeps from one path must not leak into the
  // next. The last case comes back to the first file after visits to another folder and a missing
  // one.
  FileFolder folder;
  for (const auto& c : cases) {
    std::string whole, through;
    // The limit is 64 bytes. The 100-byte big.brn is refused outright and leaves the text empty,
    // rather than giving its first 64 bytes.
    const bool whole_read = read_regular_file(T(dir + c.path), whole, 64);
    EXPECT_EQ(read_regular_file(T(dir + c.path), through, 64, folder), c.read) << c.path;
    EXPECT_EQ(whole_read, c.read) << c.path;
    EXPECT_EQ(through, c.bytes) << c.path;
    EXPECT_EQ(whole, c.bytes) << c.path;
  }
  file_folder_close(folder);
  EXPECT_EQ(folder.fd, -1);
}

TEST(Paths, FolderNameAndId) {
  const struct {
    const char *path, *folder, *name;
  } cases[] = {{"cameras/default_.03d", "cameras/", "default_.03d"},
               {"x/", "x/", ""},
               {"abc", "", "abc"},
               {"c:\\a\\b.x", "c:\\a\\", "b.x"}};
  // Both kinds of slash separate, and the folder keeps its last one, so folder and name joined
  // give the path again.
  for (const auto& c : cases) {
    EXPECT_EQ(text_string(path_folder(T(c.path))), c.folder) << c.path;
    EXPECT_EQ(text_string(path_name(T(c.path))), c.name) << c.path;
  }
  // The blanks, the hyphen and the brackets drop out, leaving "MyCar2new"; the result is cut to
  // eight characters, which loses the "w".
  EXPECT_EQ(text_string(name_to_id(T("My Car-2 (new)"))), "MyCar2ne");
  const std::string cf = text_string(current_folder());
  ASSERT_FALSE(cf.empty());
  EXPECT_EQ(cf.back(), '/');
  EXPECT_EQ(cf.find("//"), std::string::npos);
}

TEST(Files, WriteReadBlockCopyDelete) {
  const std::string dir = temp_folder();
  ASSERT_EQ(open_write(1, T(dir + "out.txt")), 1);
  select_output(1);
  print_line(T("one"));
  print_text(T("two"));
  write_bytes("!!", 2);
  deselect_output();
  EXPECT_EQ(file_close(1), 1);
  // print_line adds CR LF, while print_text and write_bytes add nothing.
  EXPECT_EQ(read_file(dir + "out.txt"), "one\r\ntwo!!");
  char buf[4] = {'.', '.', '.', '.'};
  // Offset 5 skips "one" and its CR LF. Exactly three bytes arrive, so the fourth keeps its dot.
  EXPECT_EQ(read_block(T(dir + "out.txt"), 5, 3, buf), 0);
  EXPECT_EQ(std::string(buf, 4), "two.");
  EXPECT_EQ(read_block(T(dir + "missing"), 0, 3, buf), -1);
  EXPECT_EQ(read_block(T(""), 0, 3, buf), -1);
  // The failed reads above must leave the caller's buffer as it was.
  EXPECT_EQ(std::string(buf, 4), "two.");
  file_copy(T(dir + "out.txt"), T(dir + "copy.txt"));
  EXPECT_EQ(read_file(dir + "copy.txt"), "one\r\ntwo!!");
  file_copy(T(dir + "missing"), T(dir + "never.txt"));
  EXPECT_FALSE(test_support::file_present(dir + "never.txt"));
  file_delete(T(dir + "copy.txt"));
  EXPECT_FALSE(test_support::file_present(dir + "copy.txt"));
}

TEST(Files, PrintWithoutOutputGoesToTheHook) {
  // The text is static so that the hook, a lambda without captures, can reach it. It is cleared
  // first in case the test runs more than once in one process.
  static std::string seen;
  seen.clear();
  set_print_text_hook([](const TextValue& t) { seen += text_string(t); });
  deselect_output();
  print_text(T("hello"));
  set_print_text_hook(nullptr);
  // With neither an output nor a hook, the text is dropped without an error.
  print_text(T("dropped"));
  EXPECT_EQ(seen, "hello");
}

TEST(Files, SafeWriteKeepsTheOldFileUntilTheNewOneIsComplete) {
  const std::string dir = temp_folder();
  write_file(dir + "p.prj", "old");
  ASSERT_EQ(open_write_safe(0, T(dir + "p.prj")), 1);
  select_output(0);
  print_text(T("new"));
  EXPECT_EQ(read_file(dir + "p.prj"), "old");  // not yet replaced
  // Discarding gives up the new text; the target is replaced only when file_close succeeds, as the
  // second round shows.
  file_discard(0);
  EXPECT_EQ(read_file(dir + "p.prj"), "old");
  ASSERT_EQ(open_write_safe(0, T(dir + "p.prj")), 1);
  select_output(0);
  print_text(T("new"));
  EXPECT_EQ(file_close(0), 1);
  EXPECT_EQ(read_file(dir + "p.prj"), "new");
  // A target that cannot be replaced (a folder in its place) keeps it and reports 0.
  ::mkdir((dir + "d.prj").c_str(), 0755);
  write_file(dir + "d.prj/inner", "x");
  // The open succeeds although a folder stands at the target's path; the failure appears only at
  // the close, so callers have to check what file_close returns.
  ASSERT_EQ(open_write_safe(0, T(dir + "d.prj")), 1);
  select_output(0);
  print_text(T("new"));
  EXPECT_EQ(file_close(0), 0);
  EXPECT_EQ(read_file(dir + "d.prj/inner"), "x");
  // The failed close also has to clear away the working file beside the target.
  EXPECT_FALSE(test_support::file_present(dir + "d.prj.saving"));
}

TEST(ListFolder, FoldersFirstThenMatchingFilesLowerCaseAndSorted) {
  const std::string dir = temp_folder();
  write_file(dir + "Zeta.BMP", "12345");
  write_file(dir + "alpha.bmp", "1");
  write_file(dir + "photo.ppm", "12");
  write_file(dir + "notes.txt", "1");
  write_file(dir + "Sub/x", "");
  write_file(dir + "9lives/x", "");
  // A pattern for .bmp lists .ppm pictures as well, but not notes.txt: two folders and three files
  // make 5.
  const int n = list_folder(T(dir), T("*.bmp"));
  ASSERT_EQ(n, 5);
  const char* want[] = {"(dir) 9lives|0", "(dir) sub|0", "alpha.bmp|1", "photo.ppm|2", "zeta.bmp|5"};
  // Entries start at index 1 and read name, bar, size; folders carry the size 0.
  for (int i = 0; i < n; ++i) EXPECT_EQ(text_string(text_values.list_array[i + 1]), want[i]);
  // An empty folder name gives 0 entries, while a missing folder or a file used as one gives -1.
  EXPECT_EQ(list_folder(T(""), T("*.*")), 0);
  EXPECT_EQ(list_folder(T(dir + "missing/"), T("*.*")), -1);
  EXPECT_EQ(list_folder(T(dir + "notes.txt/"), T("*.*")), -1);
}

TEST(ListFolder, StopsAt511Entries) {
  const std::string dir = temp_folder();
  for (int i = 0; i < 530; ++i) write_file(dir + "f" + std::to_string(i) + ".txt", "");
  // Of the 530 files 511 are kept, at indexes 1 to 511, and the entry after them has to stay
  // empty.
  EXPECT_EQ(list_folder(T(dir), T("*.txt")), 511);
  EXPECT_EQ(text_values.list_array[512].len, 0);
}
