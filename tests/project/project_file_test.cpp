// Project files and collision files: loading the fixtures, the saved format,
// save-then-load, the brain sections and working copies, and safe writes.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <set>
#include <string>

#include "project/project_fixture.h"

using test_support::file_present;
using test_support::fixtures_folder;
using test_support::read_file;
using test_support::write_file;

namespace {

// The search goes on behind each inserted text, so a replacement that itself holds the searched
// text is not replaced again. The searched text must not be empty, or the loop would not end.
std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
  return s;
}

// Writes the low byte first: 0x1C becomes 1C 00 00 00. The string must already reach offset + 4,
// since nothing is appended.
void put_word(std::string& bytes, size_t offset, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = char(v >> (8 * i));
}

// Builds a collision file with an empty table, which starts at byte 0, and nine words at the
// settings offset. Their order, as the tests below read it back, is fog start, fog end, background
// colour, clip distance, hood top line, hood bottom line, hood kind, quality word and closeness
// factor.
std::string collision_file(const uint32_t (&settings)[9]) {
  std::string bytes(kCollisionFileSize, '\0');
  for (int i = 0; i < 9; ++i) put_word(bytes, kCollisionSettingsOffset + 4 * i, settings[i]);
  return bytes;
}

}  // namespace

class ProjectFile : public ProjectFixture {
 protected:
  // Copies the fixture into the base folder and loads the copy, which leaves the fixtures folder
  // untouched. The load is checked with EXPECT because ASSERT needs a function returning void, so
  // a test goes on after a failed load.
  std::string load_fixture(const std::string& name) {
    const std::string path = base + name;
    write_file(path, read_file(fixtures_folder() + "projects/" + name));
    EXPECT_EQ(project_load(make_text(path)), 1);
    return path;
  }
  // Gives element e a working copy holding these bytes.
  void give_brain(int e, const std::string& bytes) {
    const std::string name = text_string(working_copy_name());
    write_file(name, bytes);
    ASSERT_EQ(record_field_put(e, kFieldBrain, make_text(name)), 1);
  }
  void expect_working_copy_name(const std::string& name) {
    // base folder + "brains/" + 8 upper-case hex digits + ".bra"
    ASSERT_EQ(name.rfind(base + "brains/", 0), 0u) << name;
    const std::string rest = name.substr(base.size() + 7);
    // Stops here on a wrong length, because substr(8) throws on a text shorter than 8 characters.
    ASSERT_EQ(rest.size(), 12u) << name;
    EXPECT_EQ(rest.substr(8), ".bra") << name;
    // The first character that is not an upper-case hex digit must be the dot at position 8, so
    // the eight before it are all such digits.
    EXPECT_EQ(rest.find_first_not_of("0123456789ABCDEF"), 8u) << name;
  }
};

TEST_F(ProjectFile, LoadsRecordsSettingsAndBrains) {
  load_fixture("basic.prj");
  EXPECT_EQ(text_string(settings_files.kelpo_ini.description), "Two cars and a light");
  ASSERT_EQ(elements.last, 3);
  EXPECT_EQ(field(0, kFieldAspect), base + "cameras/default_.03d");
  EXPECT_EQ(field(0, kFieldSound), base + "sounds/null_.wav");
  EXPECT_EQ(field(1, kFieldAspect), base + "sprites/car.pcx");  // "\" read as "/"
  EXPECT_EQ(field(3, kFieldAspect), "-");
  // Records are appended in order: the camera's reference to element 3 stays.
  EXPECT_EQ(field(0, kFieldParameters), "1/1/3/1020");
  EXPECT_EQ(record_field_value(1, kFieldPositionX), 100);  // a sprite: pixels
  EXPECT_EQ(record_field_value(2, kFieldPositionX), 768000);
  EXPECT_EQ(record_field_value(2, kFieldScaleX), 2000);

  EXPECT_EQ(text_string(scene_settings.background_image), base + "bckgrnds/sky.bmp");
  EXPECT_EQ(scene_settings.background_repetitions, 2);
  EXPECT_EQ(text_string(scene_settings.network_sync_list), "1(2),3(4)");

  // Element 2 has an empty brain and still gets a file of its own. The last brain has no line end,
  // because the fixture stops right after it.
  const char* brains[] = {"; the camera follows the car\r\nvar speed = 0\r\n", "userint laps = 3\r\n", "", "end"};
  std::set<std::string> names;
  for (int e = 0; e <= 3; ++e) {
    SCOPED_TRACE(e);
    expect_working_copy_name(field(e, kFieldBrain));
    names.insert(field(e, kFieldBrain));
    EXPECT_TRUE(file_present(field(e, kFieldBrain)));
    EXPECT_EQ(brain_of(e), brains[e]);
  }
  EXPECT_EQ(names.size(), 4u);
  EXPECT_EQ(notices(), (std::vector<std::string>{"Loading data, please wait...", ""}));
  EXPECT_TRUE(messages().empty());
}

TEST_F(ProjectFile, SavesInTheStoredForm) {
  load_fixture("basic.prj");
  ASSERT_EQ(project_save(make_text(base + "out.prj")), 1);
  const std::string saved = read_file(base + "out.prj");
  // One comment line, "./" for the base folder, "-" brains, "@2" directly
  // followed by "@3", and the last brain line now ended by CR LF.
  std::string expected = read_file(fixtures_folder() + "projects/basic.prj");
  // The expected text is made from the fixture: its first line is cut off, back slashes become
  // slashes, and a line end is added after the last brain. Comparing the whole text also fixes the
  // order of records, settings line and sections.
  expected = replace_all(expected.substr(expected.find("\r\n") + 2), "\\", "/") + "\r\n";
  EXPECT_EQ(saved, expected);
  EXPECT_NE(saved.find("\r\n@2\r\n@3\r\n"), std::string::npos);
  EXPECT_EQ(saved.find(base), std::string::npos);
  EXPECT_EQ(file_size(make_text(base + "out.col")), int32_t(kCollisionFileSize));
}

// The base folder written out after a "." (as in "..<base>") cannot be
// shortened: its "./" would read back as the "./" of a "../" and stay. Such
// texts, in a record and on the settings line, load back as they were.
TEST_F(ProjectFile, TheBaseFolderAfterADotIsSavedWrittenOut) {
  load_fixture("basic.prj");
  // The first copy of the base folder follows a dot and stays written out. The second follows "x/"
  // and is shortened as usual, so the saved text holds both forms.
  const std::string odd = ".." + base + "x/" + base + "y";
  text_copy(text_values.element_table[1], field_set(text_values.element_table[1], kFieldName, make_text(odd), '|'));
  text_assign(scene_settings.background_image, odd);
  const std::string record_before = record(1);
  ASSERT_EQ(project_save(make_text(base + "dots.prj")), 1);
  const std::string saved = read_file(base + "dots.prj");
  EXPECT_NE(saved.find(".." + base + "x/./y"), std::string::npos) << saved;
  ASSERT_EQ(project_load(make_text(base + "dots.prj")), 1);
  EXPECT_EQ(field(1, kFieldName), odd);
  EXPECT_EQ(text_string(scene_settings.background_image), odd);
}

// A text too long to take the base folder for each of its "./" keeps them
// when loaded, so a base folder written out in it comes back as "./": the
// same file in another form. From the second save on, the text stays.
TEST_F(ProjectFile, ATextTooLongToTakeTheBaseFolderStaysFromTheSecondSaveOn) {
  load_fixture("basic.prj");
  // Each "./" would grow to base.size() characters on loading. Pairs are added until that growth
  // alone passes kTextCapacity: with a base folder of 20 characters, 60 pairs would need 1200.
  std::string dots;
  while (dots.size() / 2 * base.size() <= size_t(kTextCapacity)) dots += "./";
  text_assign(scene_settings.background_image, dots + base + "sky.bmp");
  ASSERT_EQ(project_save(make_text(base + "once.prj")), 1);
  ASSERT_EQ(project_load(make_text(base + "once.prj")), 1);
  const std::string once = text_string(scene_settings.background_image);
  EXPECT_EQ(once, dots + "./sky.bmp");
  ASSERT_EQ(project_save(make_text(base + "twice.prj")), 1);
  ASSERT_EQ(project_load(make_text(base + "twice.prj")), 1);
  EXPECT_EQ(text_string(scene_settings.background_image), once);
}

TEST_F(ProjectFile, SaveThenLoadGivesTheSameProject) {
  load_fixture("basic.prj");
  // The base folder stands twice in one field, so shortening just the first copy would be noticed.
  TextValue with_twice = make_text(record(2));
  text_copy(with_twice, field_set(with_twice, kFieldName, make_text(base + "a and " + base + "b"), '|'));
  text_copy(text_values.element_table[2], with_twice);
  give_brain(3, "line one\r\nlast line");
  // The file holds whole numbers for the fog and memory holds them times 512, so a fraction would
  // not survive the round trip.
  scene_settings.fog_start = 40 << 9;
  scene_settings.fog_end = 90 << 9;
  scene_settings.background_colour = 0xFF336699u;
  scene_settings.clip_distance = 500;
  scene_settings.hood_top_line = 20;
  scene_settings.hood_bottom_line = 300;
  scene_settings.hood_kind = 3;
  scene_settings.closeness_factor = 40;
  config_state.quality_word = 0x1F5;
  // One byte for each pair of elements, at 256 * first + second. Elements 0 to 3 exist here, so
  // the three entries cover both present, both missing and one present.
  uint8_t* table = area_base(Area::collision_table);
  table[256 * 1 + 2] = 3;
  table[256 * 200 + 201] = 9;  // both elements missing: cleared on save
  table[256 * 2 + 200] = 4;    // one element present: kept

  // Taken before the save, because the load replaces the working copies. Brains are noted in the
  // form the file gives them: an empty one stays empty, others end in CR LF.
  std::vector<std::string> records, brains, names;
  for (int e = 0; e <= elements.last; ++e) {
    records.push_back(without_brain(record(e)));
    names.push_back(field(e, kFieldBrain));
    const std::string b = brain_of(e);
    brains.push_back(b.empty() || b.ends_with("\r\n") ? b : b + "\r\n");
  }
  const std::string path = base + "round.prj";
  ASSERT_EQ(project_save(make_text(path)), 1);
  const std::string saved = read_file(path);
  EXPECT_NE(saved.find("\r\n./a and ./b|"), std::string::npos) << "the base folder is written as ./ both times";
  EXPECT_EQ(saved.find(base), std::string::npos);

  // Wipes the table and the settings, so that the values compared below come from the files and
  // not from what was left in memory.
  for (int i = 0; i < kElementTableSize; ++i) text_values.element_table[i].len = 0;
  scene_settings = SceneSettings{};
  config_state.quality_word = 0;
  area_clear(Area::collision_table);
  ASSERT_EQ(project_load(make_text(path)), 1);

  ASSERT_EQ(elements.last, int32_t(records.size()) - 1);
  for (int e = 0; e <= elements.last; ++e) {
    SCOPED_TRACE(e);
    EXPECT_EQ(without_brain(record(e)), records[e]);
    EXPECT_EQ(brain_of(e), brains[e]);
    expect_working_copy_name(field(e, kFieldBrain));
    EXPECT_NE(field(e, kFieldBrain), names[e]) << "a fresh working copy";
  }
  EXPECT_EQ(text_string(settings_files.kelpo_ini.description), "Two cars and a light");
  EXPECT_EQ(text_string(scene_settings.background_image), base + "bckgrnds/sky.bmp");
  EXPECT_EQ(scene_settings.background_repetitions, 2);
  EXPECT_EQ(scene_settings.fog_start, 40 << 9);
  EXPECT_EQ(scene_settings.fog_end, 90 << 9);
  EXPECT_EQ(scene_settings.background_colour, 0xFF336699u);
  // The test sets the colour but not this value, so the load must work it out from the colour.
  EXPECT_EQ(scene_settings.background_pixel, colour_to_pixel(0xFF336699u));
  EXPECT_EQ(scene_settings.clip_distance, 500);
  EXPECT_EQ(scene_settings.hood_top_line, 20);
  EXPECT_EQ(scene_settings.hood_bottom_line, 300);
  EXPECT_EQ(scene_settings.hood_kind, 3);
  EXPECT_EQ(scene_settings.closeness_factor, 40);
  EXPECT_EQ(config_state.quality_word, 0x1F5u);
  EXPECT_EQ(table[256 * 1 + 2], 3);
  EXPECT_EQ(table[256 * 200 + 201], 0);
  EXPECT_EQ(table[256 * 2 + 200], 4);
  EXPECT_TRUE(messages().empty());
}

// The line after the records is taken as the settings line whatever it holds, so "@0" ends up as
// the background image and the repetitions read 1. The brain behind that marker is loaded all the
// same.
TEST_F(ProjectFile, MissingSettingsLineReadsTheMarkerAsTheBackground) {
  load_fixture("nosettings.prj");
  ASSERT_EQ(elements.last, 0);
  EXPECT_EQ(field(0, kFieldName), "Solo");
  EXPECT_EQ(text_string(scene_settings.background_image), "@0");
  EXPECT_EQ(scene_settings.background_repetitions, 1);
  EXPECT_EQ(brain_of(0), "move 1\r\n");
}

TEST_F(ProjectFile, CollisionFileSettingsAndTheHoodBottomRule) {
  struct Case {
    uint32_t top, bottom;
    int32_t bottom_read;
  };
  // The bottom line must be larger than the top one. Bottom 100 with top 200 and the equal pair
  // 150 and 150 both read as 479, while bottom 200 with top 100 is kept.
  for (const Case& c : {Case{200, 100, 479}, Case{150, 150, 479}, Case{100, 200, 200}}) {
    SCOPED_TRACE(std::to_string(c.top) + "/" + std::to_string(c.bottom));
    std::string col = collision_file({20, 30, 0xFF102030u, 700, c.top, c.bottom, 2, 0, 55});
    col[256 * 3 + 1] = 6;
    write_file(base + "hood.col", col);
    config_state.quality_word = 0x104;
    const std::string path = base + "hood.prj";
    write_file(path, read_file(fixtures_folder() + "projects/basic.prj"));
    ASSERT_EQ(project_load(make_text(path)), 1);
    EXPECT_EQ(scene_settings.hood_top_line, int32_t(c.top));
    EXPECT_EQ(scene_settings.hood_bottom_line, c.bottom_read);
    EXPECT_EQ(scene_settings.fog_start, 20 * 512);
    EXPECT_EQ(scene_settings.fog_end, 30 * 512);
    EXPECT_EQ(scene_settings.background_colour, 0xFF102030u);
    // Five bits of red, six of green and five of blue. 0x10 gives 2 << 11 = 4096, 0x20 gives 8 <<
    // 5 = 256 and 0x30 gives 6, together 4358.
    EXPECT_EQ(scene_settings.background_pixel, uint16_t((0x10 >> 3) << 11 | (0x20 >> 2) << 5 | (0x30 >> 3)));
    EXPECT_EQ(scene_settings.clip_distance, 700);
    EXPECT_EQ(scene_settings.hood_kind, 2);
    EXPECT_EQ(scene_settings.closeness_factor, 55);
    EXPECT_EQ(config_state.quality_word, 0x104u) << "a zero quality word leaves the current one";
    EXPECT_EQ(area_base(Area::collision_table)[256 * 3 + 1], 6);
  }
  write_file(base + "hood.col", collision_file({0, 0, 0, 0, 0, 0, 0, 0x1C, 0}));
  ASSERT_EQ(project_load(make_text(base + "hood.prj")), 1);
  EXPECT_EQ(config_state.quality_word, 0x1Cu);
}

// A failed load still leaves a usable project: one default camera and a cleared collision table.
// The scene settings keep their old values, which the 77 shows, and no loading notice appears.
TEST_F(ProjectFile, MissingProjectGivesTheDefaultCamera) {
  area_base(Area::collision_table)[1000] = 7;
  scene_settings.clip_distance = 77;
  EXPECT_EQ(project_load(make_text(base + "none.prj")), 0);
  EXPECT_EQ(elements.last, 0);
  EXPECT_EQ(elements.current, 0);
  EXPECT_EQ(record(0), text_string(default_camera_record()));
  EXPECT_EQ(area_base(Area::collision_table)[1000], 0);
  EXPECT_EQ(scene_settings.clip_distance, 77);
  EXPECT_TRUE(notices().empty());
  // Saved and loaded again it is the same one-camera project.
  ASSERT_EQ(project_save(make_text(base + "new.prj")), 1);
  ASSERT_EQ(project_load(make_text(base + "new.prj")), 1);
  EXPECT_EQ(elements.last, 0);
  // The sound path's "./" is now the base folder, as for every loaded record.
  EXPECT_EQ(without_brain(record(0)),
            replace_all(without_brain(text_string(default_camera_record())), "./", base));
}

TEST_F(ProjectFile, MoreThan256RecordsLoadsTheFirst256AndSaysSo) {
  // All 258 records have to be read past even though two are dropped. Otherwise the line of
  // element 256 would be taken for the settings line and "./sky.bmp" would not arrive as the
  // background.
  std::string file = ";Crowd\r\n258\r\n";
  for (int i = 0; i < 258; ++i) file += make_record({{kFieldName, "E" + std::to_string(i)}}) + "\r\n";
  file += "./sky.bmp|4|\r\n";
  for (int i = 0; i < 258; ++i) file += "@" + std::to_string(i) + "\r\nbrain " + std::to_string(i) + "\r\n";
  write_file(base + "crowd.prj", file);
  ASSERT_EQ(project_load(make_text(base + "crowd.prj")), 1);
  EXPECT_EQ(elements.last, 255);
  EXPECT_EQ(field(255, kFieldName), "E255");
  EXPECT_EQ(text_values.element_table[256].len, 0);
  EXPECT_TRUE(said("more than 256 elements"));
  EXPECT_EQ(text_string(scene_settings.background_image), base + "sky.bmp");
  EXPECT_EQ(scene_settings.background_repetitions, 4);
  EXPECT_EQ(brain_of(255), "brain 255\r\n");
}

TEST_F(ProjectFile, BrnBrainsAreCopiedAndSectionsStayInStep) {
  write_file(base + "brains/car.brn", "userint gear = 1\r\n");
  // Three ways to name a brain: an existing file, an absent file, and "-" for a section in the
  // project. The first two have empty sections, @0 and @1, which must still be counted so that
  // "move" reaches element 2.
  std::string file = ";Files\r\n3\r\n";
  file += make_record({{kFieldName, "A"}, {kFieldBrain, "./brains/car.brn"}}) + "\r\n";
  file += make_record({{kFieldName, "B"}, {kFieldBrain, "./brains/missing.brn"}}) + "\r\n";
  file += make_record({{kFieldName, "C"}}) + "\r\n";
  file += "|1|\r\n@0\r\n@1\r\n@2\r\nmove\r\n";
  write_file(base + "files.prj", file);
  ASSERT_EQ(project_load(make_text(base + "files.prj")), 1);
  expect_working_copy_name(field(0, kFieldBrain));
  EXPECT_EQ(brain_of(0), "userint gear = 1\r\n");
  EXPECT_TRUE(file_present(base + "brains/car.brn")) << "the library brain is not touched";
  // A brain that does not exist: the record names an absent working copy.
  expect_working_copy_name(field(1, kFieldBrain));
  EXPECT_FALSE(file_present(field(1, kFieldBrain)));
  EXPECT_EQ(brain_of(2), "move\r\n");
}

TEST_F(ProjectFile, AMissingBrainsFolderIsMadeSoTheBrainsAreKept) {
  // SetUp made this folder. Without it the load has to make it again before it can write a working
  // copy, and as nothing is lost no message may appear.
  std::filesystem::remove_all(base + "brains");
  std::string file = ";Files\r\n1\r\n";
  file += make_record({{kFieldName, "A"}}) + "\r\n";
  file += "|1|\r\n@0\r\nmove\r\n";
  write_file(base + "nobrains.prj", file);
  ASSERT_EQ(project_load(make_text(base + "nobrains.prj")), 1);
  expect_working_copy_name(field(0, kFieldBrain));
  EXPECT_EQ(brain_of(0), "move\r\n");
  EXPECT_EQ(messages(), std::vector<std::string>{});
}

TEST_F(ProjectFile, WorkingCopyNamesCountUpAndThePlayerKeepsThemInTheBase) {
  working_copy_counter_set(0x2A);
  EXPECT_EQ(text_string(working_copy_name()), base + "brains/0000002A.bra");
  EXPECT_EQ(text_string(working_copy_name()), base + "brains/0000002B.bra");
  // The counter runs on across the change of folder, from 2B to 2C, and loading the one-element
  // project uses one more name, 2D.
  dispatcher_state.standalone_player = true;
  EXPECT_EQ(text_string(working_copy_name()), base + "0000002C.bra");
  load_fixture("nosettings.prj");
  EXPECT_EQ(field(0, kFieldBrain), base + "0000002D.bra");
  EXPECT_TRUE(notices().empty()) << "the player shows no status panel";
}

// A line with "@" and a number opens a section, so a brain holding that character is not put into
// the project. The save writes it to a file named after the project and the element number,
// at_0.brn, names that file in the saved record and leaves section @0 empty. Loading then copies
// it into a working copy like other .brn files.
TEST_F(ProjectFile, ABrainHoldingAtIsKeptWholeBesideTheProject) {
  set_records({make_record({{kFieldName, "Mailer"}}), make_record({{kFieldName, "Next"}})});
  give_brain(0, "; mail me@home\r\nmove 1\r\n");
  give_brain(1, "go\r\n");
  const std::string kept_in = field(0, kFieldBrain);
  ASSERT_EQ(project_save(make_text(base + "at.prj")), 1);
  EXPECT_TRUE(said("'Mailer' holds the character @"));
  EXPECT_EQ(read_file(base + "at_0.brn"), "; mail me@home\r\nmove 1\r\n");
  EXPECT_EQ(read_file(kept_in), "; mail me@home\r\nmove 1\r\n") << "the working copy stays";
  const std::string saved = read_file(base + "at.prj");
  EXPECT_NE(saved.find("Mailer|./cameras/default_.03d|./sounds/null_.wav|./at_0.brn|"), std::string::npos);
  EXPECT_NE(saved.find("\r\n@0\r\n@1\r\ngo\r\n"), std::string::npos);

  ASSERT_EQ(project_load(make_text(base + "at.prj")), 1);
  EXPECT_EQ(brain_of(0), "; mail me@home\r\nmove 1\r\n");
  EXPECT_EQ(brain_of(1), "go\r\n");
}

// A save that cannot finish leaves the old project as it was.
class ProjectSafeWrite : public ProjectFile {
 protected:
  // The order matters. The small project is saved first and its bytes kept for comparison; then
  // four brains of 20002 bytes each make the next save pass the 4096-byte limit. They are written
  // here in the parent, where that limit does not hold, so it is the save that meets it.
  void SetUp() override {
    ProjectFile::SetUp();
    path = base + "safe.prj";
    load_fixture("basic.prj");
    ASSERT_EQ(project_save(make_text(path)), 1);
    old_project = read_file(path);
    old_collision = read_file(base + "safe.col");
    // A much larger project to save over it.
    for (int e = 0; e <= elements.last; ++e) give_brain(e, std::string(20000, 'x') + "\r\n");
  }
  // Runs project_save in a child whose files may not grow past limit bytes.
  int save_in_child(bool crash) {
    // Empties the output buffers before the fork, or text waiting in them could be printed by both
    // processes.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      // Passing the size limit raises SIGXFSZ, which ends a process by default. When it is ignored
      // the write returns an error instead, so project_save can go on and report it.
      if (!crash) std::signal(SIGXFSZ, SIG_IGN);  // writes fail as on a full disk
      rlimit limit{};
      getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = 4096;
      setrlimit(RLIMIT_FSIZE, &limit);
      const int saved = project_save(make_text(path));
      // The recorded messages live in the child's own memory, so they are checked here and reach
      // the parent as an exit code. _exit skips the exit handlers, which belong to the parent's
      // run.
      _exit(saved == 0 && said("The project could not be saved") ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
  }
  std::string path, old_project, old_collision;
};

// A killed child cannot tidy up, so this test looks at the two real files and not at
// "safe.prj.saving". The old bytes being intact shows that the new ones were not written over them
// in place.
TEST_F(ProjectSafeWrite, ACrashWhileWritingLeavesTheOldProject) {
  const int status = save_in_child(true);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child was expected to stop while writing";
  EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
  EXPECT_EQ(read_file(path), old_project);
  EXPECT_EQ(read_file(base + "safe.col"), old_collision);
  ASSERT_EQ(project_load(make_text(path)), 1);
  EXPECT_EQ(elements.last, 3);
  EXPECT_EQ(brain_of(1), "userint laps = 3\r\n");
}

// Here the child lives on: exit code 0 stands for a save that returned 0 and showed the message.
// It can also clean up, so the ".saving" file must be gone.
TEST_F(ProjectSafeWrite, AFullDiskLeavesTheOldProjectAndTellsTheUser) {
  const int status = save_in_child(false);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "project_save reported success or said nothing";
  EXPECT_EQ(read_file(path), old_project);
  EXPECT_EQ(read_file(base + "safe.col"), old_collision);
  EXPECT_FALSE(file_present(path + ".saving"));
}

// A folder holds the project's name, so the new file cannot take its place. The result is 0 for
// the project, yet the collision file, whose name is free, is written in full.
TEST_F(ProjectSafeWrite, AFolderInTheWayIsReportedAndTheCollisionFileStillWritten) {
  std::filesystem::create_directories(base + "folder.prj");
  EXPECT_EQ(project_save(make_text(base + "folder.prj")), 0);
  EXPECT_TRUE(said("The project could not be saved"));
  EXPECT_TRUE(std::filesystem::is_directory(base + "folder.prj"));
  EXPECT_FALSE(file_present(base + "folder.prj.saving"));
  EXPECT_EQ(file_size(make_text(base + "folder.col")), int32_t(kCollisionFileSize));
}
