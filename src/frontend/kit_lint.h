// The project linter of kit check: reads a project file the way the engine
// reads it and reports, as FILE:LINE findings, what would make the engine
// load less than the file seems to say: LF-only line ends, records too short
// or with fields that are not numbers, types out of range, resource files
// that are missing or that their loaders refuse, a collision file of the
// wrong size. It changes nothing but, when asked, the line ends.
// Depends on the engine's text values, picture, model and sound readers.
#pragma once
#include <string>
#include <vector>

namespace kit {

struct Finding {
  std::string file;  // as the user names it
  int line = 0;      // from 1; 0 when the finding is about the whole file
  bool error = false;
  std::string message;
};

// Where each element's brain lives, for placing the compiler's errors.
struct BrainPlace {
  std::string name;  // field 1
  std::string file;  // the project, or the element's own .brn file
  int first_line;    // the brain's line 1 is this line of `file`
};

struct ProjectLint {
  std::vector<Finding> findings;
  std::vector<BrainPlace> brains;  // one per loaded element, in order
  int elements = 0;                // records the engine loads
  std::vector<std::string> files;  // every file the records name, as the engine opens it
};

// shown: the project path as the user gave it; path: where it is; kit: the
// kit folder ("./" in a record is this folder). With fix, a project file
// with LF-only line ends is first rewritten with CR LF.
ProjectLint lint_project(const std::string& shown, const std::string& path, const std::string& kit, bool fix);

// A brain error box ("'NAME' brain ERROR!|TEXT (N)|MESSAGE") as a finding
// placed at the brain's line in its file.
Finding brain_error_finding(const ProjectLint& lint, const std::string& shown, const std::string& box);

// "FILE:LINE: message" ("warning: " before the message of a warning).
std::string finding_text(const Finding& f);

}  // namespace kit
