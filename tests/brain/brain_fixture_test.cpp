// Brain tests as source and expectation pairs: every NAME.brn below
// tests/fixtures/brain/ is compiled and run as its NAME.expect says, and the
// variables, record words, results and message boxes are compared with it.
//
// Expectation lines ("#" starts a comment):
//   elements N        N elements run this brain (default 1); element k is "Ek"
//   passes N          brain passes, every element once per pass (default 1)
//   brain K FILE      element K runs FILE (below helpers/) instead
//   [k:] NAME = V     variable NAME of element k (default 0) after the passes
//   [k:] word N = V   32-bit word N of element k's record
//   result = V        the value element 0's last run left
//   error = TEXT      a message box, in order; without one none may appear
//
// Every NAME.brn below tests/fixtures/brain_runtime/ runs the same way, except
// that its passes are the engine's brain pass (flags, run counts, the tic
// counter) after a reset of the brain runtime, and that its base folder is a
// fresh folder (so "./" in a string statement names it). These may also say:
//   global N = V      global N after the passes
//   exit = V          the exit code; tics = V the tic counter; stack = V entries on the state stack
//   given NAME = A|B  a file of the base folder written before the compile, one CR LF line per part
//   file NAME = A|B   a file of the base folder after the passes: exactly these CR LF lines
//   file NAME = none  no such file
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "brain/brain.h"
#include "brain_harness.h"
#include "core/files.h"
#include "support/test_support.h"

namespace {

struct Expectation {
  int elements = 1;
  int passes = 1;
  struct Value {
    int element;
    std::string what;  // variable name, or "word N"
    int64_t value;
    int line;
  };
  std::vector<Value> values;
  bool has_result = false;
  int64_t result = 0;
  std::vector<std::string> errors;
  std::vector<std::pair<int, std::string>> other_brains;
  std::vector<std::pair<std::string, std::string>> given_files, expected_files;
};

// "A|B" as the file text "A" CR LF "B" CR LF; "none" as no file.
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

std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

Expectation read_expectation(const std::string& path) {
  Expectation e;
  std::ifstream in(path);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (trim(line).empty() || trim(line)[0] == '#') continue;
    if (line.rfind("error = ", 0) == 0) {
      e.errors.push_back(line.substr(8));
      continue;
    }
    std::string key = trim(line.substr(0, line.find('=')));
    const std::string value = trim(line.substr(line.find('=') + 1));
    if (key.rfind("given ", 0) == 0 || key.rfind("file ", 0) == 0) {
      const bool given = key[0] == 'g';
      (given ? e.given_files : e.expected_files).push_back({trim(key.substr(key.find(' '))), value});
      continue;
    }
    if (line.find('=') == std::string::npos) {
      std::istringstream ss(line);
      std::string word, file;
      int v = 0;
      ss >> word >> v >> file;
      if (word == "brain") e.other_brains.push_back({v, file});
      else if (word == "elements") e.elements = v;
      else if (word == "passes") e.passes = v;
      else ADD_FAILURE() << path << ":" << n << ": unreadable line";
      continue;
    }
    int element = 0;
    if (key.find(':') != std::string::npos) {
      element = std::stoi(key.substr(0, key.find(':')));
      key = trim(key.substr(key.find(':') + 1));
    }
    const int64_t v = std::stoll(value);
    if (key == "result") {
      e.has_result = true;
      e.result = v;
    } else {
      e.values.push_back({element, key, v, n});
    }
  }
  return e;
}

std::vector<std::string> fixture_names(const std::string& folder = "brain") {
  std::vector<std::string> names;
  const std::string dir = test_support::fixtures_folder() + folder;
  for (const auto& f : std::filesystem::recursive_directory_iterator(dir))
    if (f.path().extension() == ".brn" && f.path().parent_path().filename() != "helpers") {
      std::string rel = std::filesystem::relative(f.path(), dir).string();
      names.push_back(rel.substr(0, rel.size() - 4));
    }
  std::sort(names.begin(), names.end());
  return names;
}

// The variables, record words and engine values an expectation names.
void check_values(const Expectation& e, const brain_test::Project& p, const std::string& name) {
  for (const auto& v : e.values) {
    int32_t got;
    if (v.what.rfind("word ", 0) == 0) {
      const int w = std::stoi(v.what.substr(5));
      got = reinterpret_cast<const int32_t*>(&element_state(v.element))[w];
    } else if (v.what.rfind("global ", 0) == 0) {
      got = brain_runtime().globals[std::stoi(v.what.substr(7)) & 2047];
    } else if (v.what == "exit") {
      got = brain_runtime().exit_code;
    } else if (v.what == "tics") {
      got = int32_t(tic_counter);
    } else if (v.what == "stack") {
      got = int32_t(brain_runtime().stack_count);
    } else {
      got = p.variable(v.element, v.what);
    }
    EXPECT_EQ(got, int32_t(v.value)) << name << ".expect:" << v.line << ": " << v.element << ": " << v.what;
  }
}

class BrainFixture : public ::testing::TestWithParam<std::string> {};

TEST_P(BrainFixture, MatchesItsExpectation) {
  const std::string base = test_support::fixtures_folder() + "brain/" + GetParam();
  ASSERT_TRUE(test_support::file_present(base + ".expect")) << "no expectation for " << base << ".brn";
  const Expectation e = read_expectation(base + ".expect");
  brain_test::Project p;
  p.brains.assign(size_t(e.elements), base + ".brn");
  for (const auto& [k, file] : e.other_brains)
    p.brains.at(size_t(k)) = test_support::fixtures_folder() + "brain/helpers/" + file;
  p.compile();
  EXPECT_EQ(p.messages, e.errors);
  int32_t result = 0;
  for (int k = 0; k < e.passes; ++k) {
    for (int i = 0; i < e.elements; ++i) {
      const int32_t r = p.run(i);
      if (i == 0) result = r;
    }
  }
  if (e.has_result) {
    EXPECT_EQ(result, int32_t(e.result)) << "result";
  }
  check_values(e, p, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BrainFixture, ::testing::ValuesIn(fixture_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string n = info.param;
                           for (char& c : n)
                             if (!isalnum(uint8_t(c))) c = '_';
                           return n;
                         });

class RuntimeFixture : public ::testing::TestWithParam<std::string> {};

TEST_P(RuntimeFixture, MatchesItsExpectation) {
  const std::string fixtures = test_support::fixtures_folder() + "brain_runtime/";
  const std::string base = fixtures + GetParam();
  ASSERT_TRUE(test_support::file_present(base + ".expect")) << "no expectation for " << base << ".brn";
  const Expectation e = read_expectation(base + ".expect");
  brain_test::prepare_engine();
  const std::string folder = test_support::temp_folder();
  const TextValue engine_base = file_state.base_folder;
  text_assign(file_state.base_folder, folder);
  for (const auto& [file, parts] : e.given_files) test_support::write_file(folder + file, crlf_lines(parts));
  brain_runtime_reset();
  brain_test::Project p;
  p.brains.assign(size_t(e.elements), base + ".brn");
  for (const auto& [k, file] : e.other_brains) p.brains.at(size_t(k)) = fixtures + "helpers/" + file;
  p.compile();
  EXPECT_EQ(p.messages, e.errors);
  for (int k = 0; k < e.passes; ++k) brain_pass();
  text_copy(file_state.base_folder, engine_base);
  check_values(e, p, GetParam());
  for (const auto& [file, parts] : e.expected_files) {
    const bool present = test_support::file_present(folder + file);
    if (parts == "none") {
      EXPECT_FALSE(present) << GetParam() << ": " << file;
    } else {
      EXPECT_TRUE(present) << GetParam() << ": " << file;
      EXPECT_EQ(test_support::read_file(folder + file), crlf_lines(parts)) << GetParam() << ": " << file;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Runtime, RuntimeFixture, ::testing::ValuesIn(fixture_names("brain_runtime")),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string n = info.param;
                           for (char& c : n)
                             if (!isalnum(uint8_t(c))) c = '_';
                           return n;
                         });

}  // namespace
