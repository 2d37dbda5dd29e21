// Test helpers for brains: elements whose records name brain files, a
// compile that collects the message boxes, start values of declarations as
// scene initialisation gives them, and runs of the compiled code.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/element_state.h"

namespace brain_test {

// Loads the kit's math tables and sets the base folder once.
void prepare_engine();
// Writes a brain file into a fresh folder; "\n" becomes CR LF.
std::string write_brain(const std::string& text, const std::string& name = "b.brn");
// The declared names of a brain file in declaration order (variable k is at
// byte 1020 - 4k of the record).
std::vector<std::string> declared_names(const std::string& path);

struct Project {
  std::vector<std::string> brains;  // brain path per element
  std::vector<std::string> messages;  // message boxes of the last compile
  // Writes the element table, clears the records (flags on), compiles, and
  // gives every declared variable its start value.
  void compile(bool editor_mode = false);
  int32_t run(int element);  // one call of the element's brain
  void pass();               // every element once, in order
  int32_t variable(int element, const std::string& name) const;
  void set_variable(int element, const std::string& name, int32_t v);
};

// Variable k (0 = first declared) of a record.
int32_t& variable_word(ElementState& s, int k);

}  // namespace brain_test
