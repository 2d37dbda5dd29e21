// Files of stand-alone builds: scrambled and unscrambled copies, the name
// mapping of packed resources, and deleting the files that match a pattern.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/files.h"
#include "scene/scene.h"
#include "support/test_support.h"

namespace {

using test_support::file_present;
using test_support::read_file;
using test_support::temp_folder;
using test_support::write_file;

// Copied with memcpy because the string's bytes need not be aligned for a uint32_t. The index
// counts words, so i = 2 reads bytes 8 to 11, and the caller keeps i below size / 4.
uint32_t word_at(const std::string& s, size_t i) {
  uint32_t w;
  std::memcpy(&w, s.data() + 4 * i, 4);
  return w;
}

TEST(ResourceFiles, ScrambleRotatesWordsAndUnscrambleRestoresThem) {
  const std::string dir = temp_folder();
  std::string plain;
  for (int i = 0; i < 40; ++i) plain += char(i * 37 + 1);
  plain += "xyz";  // trailing bytes beyond whole words
  write_file(dir + "a.bin", plain);
  scrambled_copy(make_text(dir + "a.bin"), make_text(dir + "a.pak"));
  const std::string packed = read_file(dir + "a.pak");
  ASSERT_EQ(packed.size(), plain.size());
  // 43 bytes / 4 gives 10 whole words, bytes 0 to 39; the three bytes left over are compared after
  // the loop.
  for (size_t i = 0; i < plain.size() / 4; ++i) {
    const uint32_t x = word_at(plain, i) ^ kScrambleKey;
    // The key goes in before the rotation left by 17 (17 + 15 = 32, so no bit is lost). Undoing it
    // takes the reverse order: rotate right by 17, then XOR.
    EXPECT_EQ(word_at(packed, i), (x << 17) | (x >> 15)) << i;
  }
  EXPECT_EQ(packed.substr(40), "xyz");
  EXPECT_NE(packed.substr(0, 40), plain.substr(0, 40));
  unscrambled_copy(make_text(dir + "a.pak"), make_text(dir + "b.bin"));
  EXPECT_EQ(read_file(dir + "b.bin"), plain);

  // Short files are copied as they are; a missing source creates nothing.
  write_file(dir + "s.bin", "ab");
  scrambled_copy(make_text(dir + "s.bin"), make_text(dir + "s.pak"));
  EXPECT_EQ(read_file(dir + "s.pak"), "ab");
  scrambled_copy(make_text(dir + "none.bin"), make_text(dir + "none.pak"));
  EXPECT_FALSE(file_present(dir + "none.pak"));
  // Bit 31 alone goes round the word's end to bit 16, while bit 0 moves to bit 17.
  for (uint32_t w : {0u, 1u, 0xFFFFFFFFu, 0x80000000u, 0x12345678u}) EXPECT_EQ(unscramble_word(scramble_word(w)), w);
}

TEST(ResourceFiles, PackedResourcesAreUnscrambledIntoTheExtractionFile) {
  const std::string dir = temp_folder();
  write_file(dir + "plain.pcx", "PICTURE DATA");
  scrambled_copy(make_text(dir + "plain.pcx"), make_text(dir + "packed.pcx"));
  // The extraction name is global state, so it is put back at the end; EXPECT rather than ASSERT
  // lets a failed check still reach that line.
  const TextValue saved = file_state.extraction_file;
  text_assign(file_state.extraction_file, dir + "temp.tmp");
  // With the flag set the mapping writes the unscrambled file and returns its name; with it clear
  // the name comes back unchanged.
  scene_load.resources_packed = true;
  EXPECT_EQ(text_string(map_resource_name(make_text(dir + "packed.pcx"))), dir + "temp.tmp");
  EXPECT_EQ(read_file(dir + "temp.tmp"), "PICTURE DATA");
  scene_load.resources_packed = false;
  EXPECT_EQ(text_string(map_resource_name(make_text(dir + "packed.pcx"))), dir + "packed.pcx");
  file_state.extraction_file = saved;
}

TEST(ResourceFiles, DeleteMatchingFilesKeepsFoldersAndOtherNames) {
  const std::string dir = temp_folder();
  write_file(dir + "a.pcx", "1");
  // The upper-case name must match the lower-case pattern too.
  write_file(dir + "B.PCX", "2");
  write_file(dir + "c.bmp", "3");
  // This name fits the pattern but lies one folder down, so it must survive.
  write_file(dir + "sub/d.pcx", "4");
  delete_matching_files(make_text(dir), make_text("*.pcx"));
  EXPECT_FALSE(file_present(dir + "a.pcx"));
  EXPECT_FALSE(file_present(dir + "B.PCX"));
  EXPECT_TRUE(file_present(dir + "c.bmp"));
  EXPECT_TRUE(file_present(dir + "sub/d.pcx"));
  // A folder with nothing to delete ends too.
  delete_matching_files(make_text(dir), make_text("*.pcx"));
  delete_matching_files(make_text(dir + "missing/"), make_text("*.*"));
}

}  // namespace
