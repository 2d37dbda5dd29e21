// The example brains of docs/brain-language.md, taken from the guide itself:
// every ```brain block is compiled and run by the engine's brain pass, and what
// it does is compared with tests/fixtures/docs_examples/NAME.expect.
// Depends on the compiler, the brain runtime and the brain test harness.
//
// In the guide, each ```brain block is preceded by the line
//   <!-- example: NAME -->
// and may be followed by ```text blocks showing the message boxes its compile
// gives: a box is shown as its lines, the first being 'ELEMENT' brain ERROR!.
// Those boxes must be exactly the ones the compiler shows (the element's name
// apart), in order.
//
// NAME.expect lines ("#" starts a comment), as in the brain fixtures:
//   elements N        N elements run this brain (default 1); element k is "Ek"
//   passes N          brain passes of the engine (default 1)
//   brain K NAME      element K runs the example NAME instead ("none": an empty brain)
//   track K FILE      element K is a TRACK element playing FILE of the kit folder
//   [k:] NAME = V     variable NAME of element k (default 0) after the passes
//   [k:] word N = V   32-bit word N of element k's record
//   [k:] editor ...   checked after a second compile, the virtual editor's, and the same passes
//   global N = V      global N; exit = V the exit code; tics = V the tic counter
//   error = TEXT      a message box of the compile, in order; without one none may appear
//   given NAME = A|B  a file of the base folder written before the compile, one CR LF line per part
//   file NAME = A|B   a file of the base folder after the passes: exactly these lines; "none": no file
//   input LINE        a line of the input script (docs/host-ini.md) of a headless host; each
//                     pass then starts with the run loop's input step
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>

#include "brain/brain.h"
#include "brain_harness.h"
#include "core/arena.h"
#include "core/files.h"
#include "core/headless_session.h"
#include "core/host_input.h"
#include "core/resource_table.h"
#include "scene/scene.h"
#include "support/test_support.h"

namespace {

struct Example {
  std::string name;
  std::string where;               // "page.md:line" of the fence
  std::string source;              // the block, LF line ends
  std::vector<std::string> boxes;  // message boxes shown after it, lines joined by "|"
};

struct Guide {
  std::vector<Example> examples;
  std::vector<std::string> problems;  // blocks the guide gets wrong
};

std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

std::string expectations_folder() { return test_support::fixtures_folder() + "docs_examples/"; }

// The pages of the documentation, below docs/, in name order.
std::vector<std::string> doc_pages() {
  std::vector<std::string> pages;
  for (const auto& f : std::filesystem::recursive_directory_iterator(GLIMMER_DOCS_DIR))
    if (f.path().extension() == ".md")
      pages.push_back(std::filesystem::relative(f.path(), GLIMMER_DOCS_DIR).generic_string());
  std::sort(pages.begin(), pages.end());
  return pages;
}

void read_page(const std::string& page, Guide& g) {
  std::istringstream in(test_support::read_file(std::string(GLIMMER_DOCS_DIR) + "/" + page));
  std::string line, marker;
  int n = 0;
  bool after_example = false;  // a text block here may show the last example's boxes
  while (std::getline(in, line)) {
    ++n;
    const std::string t = trim(line);
    if (t.rfind("```", 0) != 0) {
      if (!t.empty()) marker = t;
      continue;
    }
    const std::string info = trim(t.substr(3));
    const int fence = n;
    std::string body;
    bool closed = false;
    while (std::getline(in, line)) {
      ++n;
      if (trim(line) == "```") {
        closed = true;
        break;
      }
      body += line + "\n";
    }
    const std::string where = page + ":" + std::to_string(fence);
    if (!closed) g.problems.push_back(where + ": a code block is not closed");
    if (info == "brain") {
      const std::string head = "<!-- example: ";
      if (marker.rfind(head, 0) != 0 || marker.size() < head.size() + 4 ||
          marker.substr(marker.size() - 4) != " -->") {
        g.problems.push_back(where + ": a brain block without <!-- example: NAME -->");
        after_example = false;
      } else {
        g.examples.push_back({trim(marker.substr(head.size(), marker.size() - head.size() - 4)), where, body, {}});
        after_example = true;
      }
    } else if (info == "text" && after_example) {
      std::string box, first;
      std::istringstream lines(body);
      for (std::string l; std::getline(lines, l);) {
        if (first.empty()) first = l;
        box += (box.empty() ? "" : "|") + l;
      }
      const std::string tail = "' brain ERROR!";
      if (first.size() > tail.size() && first[0] == '\'' && first.substr(first.size() - tail.size()) == tail)
        g.examples.back().boxes.push_back(box);
    }
    marker.clear();
  }
}

Guide read_guide() {
  Guide g;
  for (const std::string& page : doc_pages()) read_page(page, g);
  return g;
}

struct Expectation {
  int elements = 1;
  int passes = 1;
  struct Value {
    int element;
    std::string what;  // variable name, "word N", "global N", "exit" or "tics"
    int64_t value;
    int line;
  };
  std::vector<Value> values;
  std::vector<std::string> errors;
  std::vector<std::pair<int, std::string>> other_brains, tracks;
  std::vector<std::pair<std::string, std::string>> given_files, expected_files;
  std::string input_script;
};

Expectation read_expectation(const std::string& path) {
  Expectation e;
  std::istringstream in(test_support::read_file(path));
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    const std::string t = trim(line);
    if (t.empty() || t[0] == '#') continue;
    if (t.rfind("error = ", 0) == 0) {
      e.errors.push_back(t.substr(8));
      continue;
    }
    if (t.rfind("input ", 0) == 0) {
      e.input_script += t.substr(6) + "\n";
      continue;
    }
    const size_t eq = t.find('=');
    if (eq == std::string::npos) {
      std::istringstream ss(t);
      std::string word, name;
      int v = 0;
      ss >> word >> v >> name;
      if (word == "brain") e.other_brains.push_back({v, name});
      else if (word == "track") e.tracks.push_back({v, name});
      else if (word == "elements") e.elements = v;
      else if (word == "passes") e.passes = v;
      else ADD_FAILURE() << path << ":" << n << ": unreadable line";
      continue;
    }
    std::string key = trim(t.substr(0, eq));
    const std::string value = trim(t.substr(eq + 1));
    if (key.rfind("given ", 0) == 0 || key.rfind("file ", 0) == 0) {
      (key[0] == 'g' ? e.given_files : e.expected_files).push_back({trim(key.substr(key.find(' '))), value});
      continue;
    }
    int element = 0;
    if (key.find(':') != std::string::npos) {
      element = std::stoi(key.substr(0, key.find(':')));
      key = trim(key.substr(key.find(':') + 1));
    }
    e.values.push_back({element, key, std::stoll(value), n});
  }
  return e;
}

// "A|B" as the file text "A" CR LF "B" CR LF.
std::string crlf_lines(const std::string& parts) {
  std::string text;
  size_t start = 0;
  while (start <= parts.size()) {
    const size_t bar = std::min(parts.find('|', start), parts.size());
    text += parts.substr(start, bar - start) + "\r\n";
    start = bar + 1;
  }
  return text;
}

std::string crlf(const std::string& lf_text) {
  std::string out;
  for (char c : lf_text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// A message box with its first line, "'NAME' brain ERROR!", freed of the name.
std::string without_element_name(const std::string& box) {
  const size_t end = box.find("' brain ERROR!");
  if (box.empty() || box[0] != '\'' || end == std::string::npos) return box;
  return "'…" + box.substr(end);
}

const Guide& guide() {
  static const Guide g = read_guide();
  return g;
}

std::vector<std::string> example_names() {
  std::vector<std::string> names;
  for (const Example& x : guide().examples) names.push_back(x.name);
  return names;
}

const Example* find_example(const std::string& name) {
  for (const Example& x : guide().examples)
    if (x.name == name) return &x;
  return nullptr;
}

TEST(DocsExamples, EveryBrainBlockIsANamedExampleWithItsExpectation) {
  for (const std::string& p : guide().problems) ADD_FAILURE() << p;
  ASSERT_FALSE(guide().examples.empty()) << "no example brains in " << GLIMMER_DOCS_DIR;
  std::map<std::string, int> seen;
  for (const Example& x : guide().examples) {
    EXPECT_EQ(seen.count(x.name), 0u) << "the example name " << x.name << " is used twice (" << x.where << ")";
    seen[x.name] = 1;
    EXPECT_TRUE(test_support::file_present(expectations_folder() + x.name + ".expect"))
        << "example " << x.name << " (" << x.where << ") has no " << x.name << ".expect";
  }
  for (const auto& f : std::filesystem::directory_iterator(expectations_folder())) {
    if (f.path().extension() != ".expect") continue;
    EXPECT_EQ(seen.count(f.path().stem().string()), 1u)
        << f.path().filename() << " belongs to no example of the guide";
  }
}

// The anchor a heading gets: lower case, blanks as "-", only letters,
// digits, "-" and "_" kept.
std::string heading_anchor(const std::string& heading) {
  std::string a;
  for (char c : heading) {
    const uint8_t u = uint8_t(c);
    if (std::isalnum(u) || c == '-' || c == '_') a += char(std::tolower(u));
    else if (c == ' ') a += '-';
  }
  return a;
}

std::vector<std::string> page_anchors(const std::string& path) {
  std::vector<std::string> anchors;
  std::istringstream in(test_support::read_file(path));
  bool code = false;
  for (std::string line; std::getline(in, line);) {
    if (trim(line).rfind("```", 0) == 0) code = !code;
    if (code || line.empty() || line[0] != '#') continue;
    anchors.push_back(heading_anchor(trim(line.substr(line.find_first_not_of('#')))));
  }
  return anchors;
}

// Every link between the pages leads to a page that exists and, with "#", to
// one of its headings; docs/README.md names every page.
TEST(DocsPages, LinksLeadToPagesAndHeadingsAndTheIndexNamesEveryPage) {
  const std::filesystem::path docs(GLIMMER_DOCS_DIR);
  const std::string index = test_support::read_file((docs / "README.md").string());
  for (const std::string& page : doc_pages()) {
    if (page != "README.md") {
      EXPECT_NE(index.find("](" + page + ")"), std::string::npos) << "docs/README.md does not list " << page;
    }
    const std::string text = test_support::read_file((docs / page).string());
    for (size_t at = text.find("]("); at != std::string::npos; at = text.find("](", at + 2)) {
      const size_t end = text.find(')', at);
      if (end == std::string::npos) break;
      const std::string target = text.substr(at + 2, end - at - 2);
      if (target.rfind("http", 0) == 0) continue;
      const size_t hash = target.find('#');
      const std::string file = target.substr(0, hash);
      const std::filesystem::path linked =
          file.empty() ? docs / page : (docs / page).parent_path() / file;
      if (!std::filesystem::exists(linked)) {
        ADD_FAILURE() << page << ": the link " << target << " leads to no file";
        continue;
      }
      if (hash == std::string::npos) continue;
      const std::vector<std::string> anchors = page_anchors(linked.string());
      EXPECT_NE(std::find(anchors.begin(), anchors.end(), target.substr(hash + 1)), anchors.end())
          << page << ": the link " << target << " leads to no heading";
    }
  }
}

class DocsExample : public ::testing::TestWithParam<std::string> {};

// Gives the engine's base folder back when a test ends, however it ends.
struct BaseFolderKept {
  TextValue saved = file_state.base_folder;
  ~BaseFolderKept() { text_copy(file_state.base_folder, saved); }
};

int32_t value_of(const Expectation::Value& v, const brain_test::Project& p) {
  if (v.what.rfind("word ", 0) == 0)
    return reinterpret_cast<const int32_t*>(&element_state(v.element))[std::stoi(v.what.substr(5)) & 255];
  if (v.what.rfind("global ", 0) == 0) return brain_runtime().globals[std::stoi(v.what.substr(7)) & 2047];
  if (v.what == "exit") return brain_runtime().exit_code;
  if (v.what == "tics") return int32_t(tic_counter);
  return p.variable(v.element, v.what);
}

// Element k becomes a TRACK element as scene initialisation makes one: its
// current picture is a track entry, its play position the first step.
void track_element(int k, const std::string& file) {
  const int32_t slot = kResourceEntries - 1 - k;
  load_track(make_text(file), slot);
  ElementState& s = element_state(k);
  s.first_picture = s.current_picture = arena_addr(&resource_entry(slot));
  s.track_position = reinterpret_cast<const TrackEntry&>(resource_entry(slot)).start;
}

TEST_P(DocsExample, DoesWhatTheGuideSays) {
  const Example& x = *find_example(GetParam());
  const std::string expect_path = expectations_folder() + x.name + ".expect";
  ASSERT_TRUE(test_support::file_present(expect_path)) << "no " << x.name << ".expect";
  const Expectation e = read_expectation(expect_path);

  brain_test::prepare_engine();
  BaseFolderKept kept;
  std::optional<HeadlessSession> session;
  if (!e.input_script.empty()) {
    session.emplace(e.input_script);
    ASSERT_TRUE(session->started) << session->error;
  }
  const std::string folder = test_support::temp_folder();
  text_assign(file_state.base_folder, folder);
  for (const auto& [file, parts] : e.given_files) test_support::write_file(folder + file, crlf_lines(parts));
  const std::string brains = test_support::temp_folder();
  auto brain_file = [&](const Example& ex) {
    const std::string path = brains + ex.name + ".brn";
    test_support::write_file(path, crlf(ex.source));
    return path;
  };
  brain_test::Project p;
  p.brains.assign(size_t(e.elements), brain_file(x));
  for (const auto& [k, name] : e.other_brains) {
    if (name == "none") {
      p.brains.at(size_t(k)) = brains + "none.brn";
      test_support::write_file(p.brains.at(size_t(k)), "");
      continue;
    }
    const Example* other = find_example(name);
    ASSERT_NE(other, nullptr) << "brain " << k << ": the guide has no example " << name;
    p.brains.at(size_t(k)) = brain_file(*other);
  }

  // The run, then (when the expectation asks) the virtual editor's compile.
  const bool editor_wanted = std::any_of(e.values.begin(), e.values.end(), [](const Expectation::Value& v) {
    return v.what.rfind("editor ", 0) == 0;
  });
  for (const bool editor : {false, true}) {
    if (editor && !editor_wanted) break;
    const std::string prefix = editor ? "editor " : "";
    brain_runtime_reset();
    p.compile(editor);
    if (!editor) {
      EXPECT_EQ(p.messages, e.errors) << x.where;
      std::vector<std::string> engine_boxes, guide_boxes;
      for (const std::string& m : p.messages) engine_boxes.push_back(without_element_name(m));
      for (const std::string& b : x.boxes) guide_boxes.push_back(without_element_name(b));
      EXPECT_EQ(guide_boxes, engine_boxes) << "the message boxes shown after " << x.where;
    }
    for (const auto& [k, file] : e.tracks) track_element(k, test_support::kit_folder() + file);
    for (int k = 0; k < e.passes; ++k) {
      if (session) {
        pump_messages();
        joystick_poll(1);
        joystick_poll(2);
      }
      brain_pass();
    }
    for (Expectation::Value v : e.values) {
      if (editor != (v.what.rfind("editor ", 0) == 0)) continue;
      v.what = v.what.substr(prefix.size());
      EXPECT_EQ(value_of(v, p), int32_t(v.value)) << x.name << ".expect:" << v.line << ": " << v.element << ": " << v.what;
    }
    if (editor) continue;
    for (const auto& [file, parts] : e.expected_files) {
      const bool present = test_support::file_present(folder + file);
      if (parts == "none") {
        EXPECT_FALSE(present) << x.name << ": " << file;
      } else {
        EXPECT_TRUE(present) << x.name << ": " << file;
        if (present) {
          EXPECT_EQ(test_support::read_file(folder + file), crlf_lines(parts)) << x.name << ": " << file;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Guide, DocsExample, ::testing::ValuesIn(example_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string n = info.param;
                           for (char& c : n)
                             if (!isalnum(uint8_t(c))) c = '_';
                           return n;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DocsExample);

}  // namespace
