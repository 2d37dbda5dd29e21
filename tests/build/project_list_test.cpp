// The projects list (default record, switch, list files with the base
// folder written as "./"), the flattened names of packed files, and packed
// files read back whole by the player's reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "build/build.h"
#include "core/files.h"
#include "scene/scene.h"
#include "support/test_support.h"

using test_support::read_file;
using test_support::write_file;

namespace {

class BuildFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_base_ = file_state.base_folder;
    saved_extraction_ = file_state.extraction_file;
    dir_ = test_support::temp_folder();
    std::filesystem::create_directory(dir_ + "data");
    text_assign(file_state.base_folder, dir_);
  }
  void TearDown() override {
    file_state.base_folder = saved_base_;
    file_state.extraction_file = saved_extraction_;
    scene_load.resources_packed = false;
  }
  std::string dir_;

 private:
  TextValue saved_base_, saved_extraction_;
};

std::string entry(int i) { return text_string(text_values.list_array[i]); }

}  // namespace

TEST(StandAloneName, KitSilenceKeepsItsNameEveryOtherPathIsHashed) {
  struct Case {
    std::string path, name;
  } cases[] = {
      {"./sounds/null_.wav", "null_.wav"},
      {"/home/me/kit/sounds/null_.wav", "null_.wav"},
      {"", "00000000.dat"},
      {"a", "00000061.dat"},
      {"ab", "00000C21.dat"},                  // 97 * 31 + 98
      {"\xE9", "FFFFFFE9.dat"},                // bytes count as signed
      {"./sounds/null_.wave", "AE524D79.dat"}, // only that exact file name keeps it
      {"./projects/demo/engine.wav", "D9B6C818.dat"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_string(stand_alone_name(make_text(c.path))), c.name) << c.path;
  }
  // Two spellings of one file are two names: the hash is of the path.
  EXPECT_NE(text_string(stand_alone_name(make_text("./sounds/a.wav"))),
            text_string(stand_alone_name(make_text("sounds/a.wav"))));
}

TEST_F(BuildFolder, SwitchingTwiceGivesTheSwitchBack) {
  project_list_reset();
  EXPECT_EQ(entry(0), dir_ + "images/wait_.pcx|" + dir_ + "images/anykey_.pcx|" + dir_ +
                          "projects/myprj/default_.prj|1|");
  EXPECT_EQ(text_string(field_get(text_values.list_array[1], kListSwitch, '|')), "0");
  toggle_entry(1);
  EXPECT_EQ(text_string(field_get(text_values.list_array[1], kListSwitch, '|')), "1");
  toggle_entry(1);
  EXPECT_EQ(text_string(field_get(text_values.list_array[1], kListSwitch, '|')), "0");
  // Out of the list: nothing changes, nothing breaks.
  toggle_entry(-1);
  toggle_entry(kProjectListEntries);
  EXPECT_EQ(entry(kProjectListEntries - 1), text_string(project_list_default_record()));
}

TEST_F(BuildFolder, ListFilesWriteTheBaseFolderAsDotSlashAndReadItBack) {
  project_list_reset();
  text_assign(text_values.list_array[2], dir_ + "images/a.pcx|" + dir_ + "images/default_.pcx|/elsewhere/p.prj|1|kept");
  ASSERT_EQ(save_list(make_text("")), 1);
  const std::string file = read_file(dir_ + "data/multilev.ini");
  ASSERT_FALSE(file.empty()) << "the working list is base folder + data/multilev.ini";
  EXPECT_EQ(file.find(dir_), std::string::npos);
  EXPECT_NE(file.find("./images/a.pcx|./images/default_.pcx|/elsewhere/p.prj|1|kept\r\n"), std::string::npos);
  size_t lines = 0;
  for (char c : file) lines += c == '\n';
  EXPECT_EQ(lines, size_t(kProjectListEntries));

  for (int i = 0; i < kProjectListEntries; ++i) text_values.list_array[i].len = 0;
  load_list(make_text(""));
  EXPECT_EQ(entry(2), dir_ + "images/a.pcx|" + dir_ + "images/default_.pcx|/elsewhere/p.prj|1|kept");
  EXPECT_EQ(entry(0), text_string(project_list_default_record()).replace(entry(0).size() - 2, 1, "1"));

  // A named list written elsewhere with backslashes reads with slashes.
  write_file(dir_ + "old.mlv", ".\\images\\b.pcx|x|.\\projects\\q.prj|1|\r\n");
  load_list(make_text(dir_ + "old.mlv"));
  EXPECT_EQ(entry(0), dir_ + "images/b.pcx|x|" + dir_ + "projects/q.prj|1|");
  EXPECT_EQ(entry(1), "") << "lines the file does not have are empty entries";
}

TEST_F(BuildFolder, AListThatCannotBeReadGivesTheDefaultListWithEntryOneOn) {
  load_list(make_text(dir_ + "missing.mlv"));
  const std::string record = text_string(project_list_default_record());
  EXPECT_EQ(entry(0), record.substr(0, record.size() - 2) + "1|");
  for (int i = 1; i < kProjectListEntries; ++i) ASSERT_EQ(entry(i), record) << i;
}

TEST_F(BuildFolder, PackedFilesAreScrambledInWholeWordsAndReadBackWhole) {
  // Six bytes: one whole word is scrambled, the last two bytes stay.
  const std::string plain = "ABCDEF";
  write_file(dir_ + "six.bin", plain);
  scrambled_copy(make_text(dir_ + "six.bin"), make_text(dir_ + "six.dat"));
  const std::string packed = read_file(dir_ + "six.dat");
  ASSERT_EQ(packed.size(), 6u);
  EXPECT_NE(packed.substr(0, 4), plain.substr(0, 4));
  EXPECT_EQ(packed.substr(4), "EF");

  text_assign(file_state.extraction_file, dir_ + "temp.tmp");
  scene_load.resources_packed = true;
  EXPECT_EQ(text_string(map_resource_name(make_text(dir_ + "six.dat"))), dir_ + "temp.tmp");
  EXPECT_EQ(read_file(dir_ + "temp.tmp"), plain);

  // A packed file that is missing leaves no extraction file behind, so the
  // loader takes its default instead of the file unpacked before.
  map_resource_name(make_text(dir_ + "gone.dat"));
  EXPECT_FALSE(test_support::file_present(dir_ + "temp.tmp"));
}
