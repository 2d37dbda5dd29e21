// A slow reference for compiled brains: a plain interpreter of the brain
// language written from its rules (precedence levels, unary minus, units,
// division, blocks, labels), with a conventional recursive-descent parser
// instead of the compiler's text rewriting. It runs the statements, the
// arithmetic instructions and the x/y/z position words of its own element.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace brain_test {

struct ReferenceBrain {
  std::map<std::string, int32_t> variables;
  int32_t position[3] = {0, 0, 0};
  uint32_t self = 0;  // the element reference of the running element
  std::string error;  // set when the program uses something the reference does not know

  // Declares the variables of a program (its "var" lines) with their start
  // values, then runs it once.
  void run(const std::string& program);
};

}  // namespace brain_test
