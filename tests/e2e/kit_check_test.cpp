// kit check as a project linter: each kind of finding on a small project
// made for it, printed as FILE:LINE with the engine's reading of it, the
// exit status (1 on errors, 0 on warnings alone), and --fix rewriting a
// project file whose lines end in LF only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_command.h"
#include "support/test_support.h"

using test_support::kit_copy;
using test_support::read_file;
using test_support::write_file;

namespace {

using Result = test_support::CommandResult;
Result run(const std::string& command, int seconds) { return test_support::run_command(command, seconds); }

// A record of 40 fields: name, aspect, then the fields as the engine writes
// them for a new element up to field 35, type, area, and the rest.
std::string record(const std::string& name, const std::string& aspect, const std::string& type,
                   const std::string& area = "0", const std::string& extra = "") {
  // The literal after the aspect fills fields 3 to 35, so type lands on field 36 and area on 37,
  // and the last literal closes the record at field 40. extra is glued on after that and must
  // bring its own bars: "||1.000|1000|1000" leaves field 41 empty and puts 1.000 in field 42.
  // Adding or dropping a bar here shifts the field numbers that the expected messages quote.
  return name + "|" + aspect +
         "|./sounds/null_.wav|-|0|0|0|0|0|0|0.000|0|0.000|0|0|0|0.000|0.000|0.000|0|0|0|0.000|0.000|0.000|0|0|0|0|0|1|"
         "0|1|0|1/1/2/1020|" +
         type + "|" + area + "|0/1|4096/2/50/0|0" + extra + "\r\n";
}
const std::string kCamera = record("Camera", "./cameras/default_.03d", "0", "160/120/479/359/0/20&40/7");

// The project: a comment, the count, the records, the settings line and an
// empty brain per element.
std::string project(const std::vector<std::string>& records, const std::string& settings = "||\r\n") {
  std::string out = ";lint\r\n" + std::to_string(records.size()) + "\r\n";
  for (const std::string& r : records) out += r;
  out += settings;
  // With empty settings the first of these marks moves up into the settings line's place, which is
  // how the last case gets "@0" read as the background picture.
  for (size_t i = 0; i < records.size(); ++i) out += "@" + std::to_string(i) + "\r\n";
  return out;
}

}  // namespace

TEST(KitCheckLint, EachFindingIsPrintedAtItsLineWithWhatTheEngineDoes) {
  std::string odd_fields = record("Odd", "-", "10");
  // Fields 5 to 10 are six zeros before the first 0.000. The pattern has only five, so the match
  // starts at the bar before field 6, and swapping its two characters "|0" for "|1,5" changes that
  // field alone.
  odd_fields.replace(odd_fields.find("|0|0|0|0|0|0.000"), 2, "|1,5");
  // A case's status is 1 as soon as one of its findings is an error; texts with "warning:" leave
  // it at 0. The texts in says are searched for one by one, so a further finding that is not
  // listed does not fail the case unless it changes the status.
  const struct {
    const char* what;
    std::string prj;
    int status;
    std::vector<std::string> says;
  } cases[] = {
      {"a sound project", project({kCamera}), 0, {}},
      {"no element", project({}), 1, {"projects/p.prj:3: the project loads no element"}},
      {"a short record hides the ones after it",
       project({kCamera, "Short|x|y\r\n", record("Lost", "-", "10")}),
       1,
       {"projects/p.prj:4: the line has 3 fields and no type (field 36): the engine ends the elements here and "
        "takes it as the settings line, so the 1 record after it is not loaded"}},
      {"fields that are not numbers and a type out of range",
       project({kCamera, odd_fields, record("Far", "-", "17")}),
       0,
       {"projects/p.prj:4: warning: 'Odd' field 6 (position Y) is \"1,5\", not a number: the engine reads",
        "projects/p.prj:5: warning: 'Far' type 17 is not an element type (0 to 13)"}},
      {"fewer fields than a record has", project({kCamera, "Light|-|./sounds/null_.wav|-" + std::string(32, '|') +
                                                                 "10|0\r\n"}),
       0,
       {"projects/p.prj:4: warning: 'Light' has 37 fields, not 40: fields 38 to 40 read as 0"}},
      {"a sprite scale written as a decimal",
       project({kCamera, record("Star", "./sprites/default_.pcx", "5", "0", "||1.000|1000|1000")}),
       0,
       {"projects/p.prj:4: warning: 'Star' field 42 (scale X) is \"1.000\": a sprite's fields are whole numbers, so "
        "this reads as 1; its natural scale is 1000"}},
      {"missing files and the stand-ins the engine takes",
       project({kCamera, record("Tile", "./projects/none.pcx", "2"), record("Cam2", "./cameras/none.03d", "0")}),
       0,
       {"projects/p.prj:4: warning: 'Tile' flat shape file ./projects/none.pcx does not exist: the engine uses "
        "data/error.pcx instead",
        "projects/p.prj:5: warning: 'Cam2' camera file ./cameras/none.03d does not exist: the engine uses "
        "cameras/default_.03d instead"}},
      {"files the readers refuse",
       project({kCamera, record("Tile", "./projects/junk.pcx", "2"), record("Wide", "./projects/wide.pcx", "2"),
                record("Box", "./projects/junk.3ds", "1")}),
       1,
       {"projects/p.prj:4: 'Tile' flat shape file ./projects/junk.pcx is not a PCX picture: the engine uses "
        "data/error.pcx instead",
        "projects/p.prj:5: 'Wide' flat shape file ./projects/wide.pcx is 640 x 480 pixels: a flat shape's sides "
        "must be powers of two up to 4096",
        "projects/p.prj:6: 'Box' 3D shape file ./projects/junk.3ds is not a 3DS model"}},
      {"no settings line", project({kCamera}, ""), 0,
       {"projects/p.prj:4: warning: no settings line after the records: the engine reads \"@0\" as the 3D "
        "background picture"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string kit = kit_copy();
    write_file(kit + "projects/p.prj", c.prj);
    // A collision file of the full 65,536 bytes, because another size is an error of its own and
    // would turn the expected 0 into 1.
    write_file(kit + "projects/p.col", std::string(65536, '\0'));
    // The junk and wide files are there for every case, but only the case of refused files names
    // them. none.pcx and none.03d are never written, which the missing file case relies on.
    write_file(kit + "projects/junk.pcx", "not a picture");
    write_file(kit + "projects/junk.3ds", std::string(64, 'x'));
    // A 640 x 480 picture of the kit's: a frame, not a flat shape.
    write_file(kit + "projects/wide.pcx", read_file(kit + "frames/default_.pcx"));
    // The project is given by a relative path and the findings repeat it that way, so the expected
    // texts need not contain the kit's folder.
    const Result r = run(kit + "kit check projects/p.prj", 60);
    EXPECT_EQ(r.status, c.status) << r.output;
    for (const std::string& s : c.says) EXPECT_NE(r.output.find(s), std::string::npos) << s << "\n" << r.output;
    // An empty says gives the loop above nothing to check, so the whole output is compared
    // instead: any finding at all, even a warning, fails the sound project.
    if (c.says.empty()) {
      EXPECT_EQ(r.output, "kit: every brain compiled\n");
    }
  }
}

TEST(KitCheckLint, CollisionFileOfTheWrongSizeIsAnError) {
  const std::string kit = kit_copy();
  write_file(kit + "projects/p.prj", project({kCamera}));
  write_file(kit + "projects/p.col", std::string(100, '\0'));
  // The finding names the .col file without a line number, and alone it makes the status 1, since
  // the project itself is the sound one.
  const Result r = run(kit + "kit check projects/p.prj", 60);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("projects/p.col: the collision file is 100 bytes, not 65,536"), std::string::npos)
      << r.output;
}

TEST(KitCheckLint, LfOnlyLineEndsAreFoundAndFixRewritesThemWithCrLf) {
  const std::string kit = kit_copy();
  // The last mark is "@0", so the added line becomes the camera's brain and the rewrite has brain
  // text to carry over as well.
  std::string crlf = project({kCamera}) + "var a = 1\r\n";
  std::string lf;
  for (char ch : crlf)
    if (ch != '\r') lf += ch;
  write_file(kit + "projects/p.prj", lf);
  write_file(kit + "projects/p.col", std::string(65536, '\0'));
  const Result found = run(kit + "kit check projects/p.prj", 60);
  EXPECT_EQ(found.status, 1) << found.output;
  EXPECT_NE(found.output.find("projects/p.prj:1: the lines end in LF only: the engine reads the whole file as one "
                              "comment line and loads no element (kit check --fix rewrites it with CR LF)"),
            std::string::npos)
      << found.output;
  EXPECT_EQ(read_file(kit + "projects/p.prj"), lf) << "a check alone changes nothing";

  const Result fixed = run(kit + "kit check projects/p.prj --fix", 60);
  EXPECT_EQ(fixed.status, 0) << fixed.output;
  EXPECT_NE(fixed.output.find("kit: projects/p.prj rewritten with CR LF line ends"), std::string::npos)
      << fixed.output;
  // The LF text was made by dropping every CR, so getting the first text back byte for byte shows
  // that --fix changes the line ends and nothing else.
  EXPECT_EQ(read_file(kit + "projects/p.prj"), crlf);
  // The run that fixes the file must not report the old line ends too; its status of 0 above
  // belongs to the rewritten project.
  EXPECT_EQ(fixed.output.find("LF only"), std::string::npos) << fixed.output;
}
