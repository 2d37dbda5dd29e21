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

  // With a brain to run through execute, expressions are reduced step by
  // step as the brain language orders them (argument expressions, calls,
  // square brackets, operator levels), every result stored in the next of
  // the engine-wide temporaries, which an executed brain shares: it numbers
  // its own from 0 over the caller's. Without one, a recursive-descent
  // evaluation of the same rules.
  std::map<uint32_t, ReferenceBrain*> executable;  // by element reference
  std::vector<int32_t>* temporaries = nullptr;    // shared, 1024 slots
  std::map<int32_t, uint32_t> element_refs;       // element#n
  int32_t result = 0;  // the last value worked out: what execute gives

  // Declares the variables of a program (its "var" lines) with their start
  // values, then runs it once.
  void run(const std::string& program);
  // Only declares the variables, for a brain that runs through execute.
  void declare(const std::string& program);
  // Runs the declared program (again), variables as they are.
  void run_again();

  std::vector<std::string> lines_;
};

}  // namespace brain_test
