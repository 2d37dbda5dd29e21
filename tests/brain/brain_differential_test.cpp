// Compiled brains against the reference interpreter on generated programs:
// assignments of random expressions (every operator level, unary minus,
// brackets, units, calls nested in arguments), if/else blocks, forward gotos
// and position calls. Half of the programs also call execute on a second
// generated brain in the middle of their expressions: it shares the
// temporaries of the statement that runs it, which the reference models slot
// by slot. Any difference in a variable or a position word fails and prints
// the programs.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "brain/brain.h"
#include "brain_harness.h"
#include "reference_brain.h"

namespace {

// Builds random brain programs as text and runs each one twice, once compiled through
// brain_test::Project and once through ReferenceBrain, then compares the six variables and three
// position words. The text comes from a recursive grammar: program() writes declarations and calls
// block(), block() writes statements and calls itself, and expression() and operand() call each
// other with a falling depth until only variables and constants are left. Each choice draws from
// one random generator started from the seed, so the seed printed on a failed comparison
// identifies the program.
constexpr int kVariables = 6;

struct Generator {
  std::mt19937 rng;
  int label_count = 0;
  bool executes = false;  // calls may run element 1's brain

  explicit Generator(uint32_t seed, bool with_execute = false) : rng(seed), executes(with_execute) {}

  // Gives 0 to n - 1, so n must be above zero. A plain remainder is used because the results of
  // the std distributions differ between standard libraries.
  int pick(int n) { return int(rng() % uint32_t(n)); }
  bool chance(int percent) { return pick(100) < percent; }
  std::string blank() { return chance(50) ? " " : ""; }

  std::string constant() {
    // Draws 4 and 5 both reach the default, so a third of the constants are whole numbers from 0
    // to 999.
    switch (pick(6)) {
      case 0: return std::to_string(pick(21));
      // The random shift of 0 to 31 bits spreads the values over all magnitudes, from 0 up to
      // 4294967295, which is beyond a signed 32-bit integer.
      case 1: return std::to_string(rng() >> pick(32));
      case 2: return std::to_string(uint32_t(1) << 31);  // wraps to the most negative integer
      case 3: {
        static const char* units[] = {"1.5mt", "0.25dg", "3ms", "33rm", "2.125mt", "90dg", "0.001ms", "12.3456rm"};
        return units[pick(8)];
      }
      default: return std::to_string(pick(1000));
    }
  }

  std::string variable() { return "v" + std::to_string(pick(kVariables)); }

  std::string call(int depth, bool condition) {
    static const struct {
      const char* name;
      int args;
    } calls[] = {{"abs", 1},        {"sum", 2},      {"subtract", 2},   {"multiply", 2},
                 {"divide", 2},     {"limit", 3},    {"between", 3},    {"factor_512", 2},
                 {"wrap", 3},       {"interpolate", 5}, {"position_x", 0}, {"position_y", 0},
                 {"position_x_add", 1}, {"position_z_set", 1}};
    if (executes && chance(15)) return "execute(element#1)";
    const auto& c = calls[pick(int(sizeof calls / sizeof calls[0]))];
    std::string s = c.name;
    s += "(";
    const bool positional = std::string(c.name).rfind("position_", 0) == 0;
    if (positional) s += "element";
    for (int k = 0; k < c.args; ++k) {
      if (k > 0 || positional) s += "," + blank();
      s += expression(depth - 1, condition, false);
    }
    return s + ")";
  }

  std::string operand(int depth, bool condition, bool leading) {
    std::string s;
    // One draw decides the kind. Above depth 0 it gives 18% calls, 10% groups, 32% variables and
    // 40% constants. At depth 0 the first two are barred, which ends the recursion, and their
    // share goes to variables.
    const int kind = pick(100);
    if (depth > 0 && kind < 18) s = call(depth, condition);
    else if (depth > 0 && kind < 28) s = "[" + expression(depth - 1, condition, false, 1) + "]";
    else if (kind < 60) s = variable();
    else s = constant();
    // A minus at the start of a condition is a subtraction, not a negation.
    if (!leading && chance(20)) s = "-" + s;
    return s;
  }

  // A group holds at least one operator: a call argument that is a group of a
  // single operand is refused (groups are reduced after calls).
  std::string expression(int depth, bool condition, bool leading, int min_ops = 0) {
    static const char* ops[] = {"/", "*", "-", "+", "<>", "><", "<", ">", "<=", "=<", ">=", "=>", "or", "and", "xor", "="};
    // "=" is last in the table, so a count of 15 keeps it out of assigned values and position
    // arguments. Inside a condition it is also allowed in nested groups and call arguments.
    const int n_ops = condition ? 16 : 15;
    std::string s = operand(depth, condition, leading);
    // Gives min_ops to 3 further operands: 0 to 3 by default, 1 to 3 for a group. min_ops must
    // stay below 4.
    const int more = min_ops + pick(4 - min_ops);
    for (int k = 0; k < more; ++k) {
      const std::string op = ops[pick(n_ops)];
      // Word operators always get blanks, otherwise "v1 or v2" could become the single word
      // "v1orv2".
      if (op == "or" || op == "and" || op == "xor") s += " " + op + " ";
      else s += blank() + op + blank();
      s += operand(depth, condition, false);
    }
    return s;
  }

  // Only the if branch tests the depth. From depth 3 on, its share of the draws goes to position
  // calls. Gotos may still nest, but each statement leads to only 0.3 further ones on average, so
  // the text comes to an end.
  void block(std::ostringstream& out, int depth, int statements) {
    for (int k = 0; k < statements; ++k) {
      const int kind = pick(100);
      if (kind < 50) {
        out << variable() << blank() << "=" << blank() << expression(2, false, false) << "\n";
      } else if (kind < 65 && depth < 3) {
        out << (chance(20) ? "IF " : "if ") << expression(2, true, true) << "\n";
        block(out, depth + 1, 1 + pick(3));
        if (chance(50)) {
          out << (chance(20) ? "Else" : "else") << "\n";
          block(out, depth + 1, 1 + pick(3));
        }
        out << (chance(20) ? "End If" : "endif") << "\n";
      } else if (kind < 80) {
        out << (chance(50) ? "position_x_add(element, " : "position_y_set(element,") << expression(2, false, false)
            << ")\n";
      } else {
        // The counter runs through the whole program, so no label is defined twice. The label is
        // written after its goto in the same block, so jumps only go forward and no program can
        // loop.
        const std::string label = "l" + std::to_string(label_count++);
        // Sometimes the jump names "L3" while the label is "l3", which checks that case does not
        // matter.
        out << "goto " << (chance(30) ? "L" + label.substr(1) : label) << "\n";
        block(out, depth + 1, 1 + pick(2));
        out << label << ":\n";
      }
    }
  }

  std::string program(int statements = 12) {
    std::ostringstream out;
    for (int v = 0; v < kVariables; ++v) out << "var v" << v << " = " << (chance(50) ? "-" : "") << pick(100) << "\n";
    // The first statement gives the value an executed brain hands back.
    out << variable() << " = " << expression(2, false, false) << "\n";
    block(out, 0, statements);
    return out.str();
  }
};

bool fits_in_lines(const std::string& program) {
  std::istringstream in(program);
  std::string line;
  while (std::getline(in, line))
    if (line.size() > 1000) return false;
  return true;
}

TEST(BrainDifferential, CompiledCodeMatchesTheReference) {
  int programs = 0, expressions = 0, executing = 0;
  for (uint32_t seed = 1; programs < 400; ++seed) {
    const bool with_execute = seed % 2 == 0;
    Generator gen(seed, with_execute);
    const std::string program = gen.program();
    Generator other_gen(seed + 1000000);
    const std::string other = other_gen.program(4);
    if (!fits_in_lines(program) || !fits_in_lines(other)) continue;
    ++programs;
    const bool executes = program.find("execute(") != std::string::npos;
    executing += executes;
    for (char c : program) expressions += c == '\n';
    brain_test::Project p;
    p.brains = {brain_test::write_brain(program, "a.brn"), brain_test::write_brain(other, "b.brn")};
    p.compile();
    ASSERT_TRUE(p.messages.empty()) << p.messages[0] << "\n" << program << "\n" << other;
    p.run(0);
    std::vector<int32_t> temporaries(1024, 0);
    brain_test::ReferenceBrain executed;
    executed.self = element_ref(1);
    brain_test::ReferenceBrain ref;
    ref.self = element_ref(0);
    if (with_execute) {
      executed.temporaries = ref.temporaries = &temporaries;
      executed.element_refs = ref.element_refs = {{0, element_ref(0)}, {1, element_ref(1)}};
      ref.executable[element_ref(1)] = &executed;
    }
    executed.declare(other);
    ref.run(program);
    const std::string shown = "(seed " + std::to_string(seed) + ")\n" + program + "\nelement 1:\n" + other;
    ASSERT_EQ(ref.error, "") << shown;
    for (int v = 0; v < kVariables; ++v) {
      const std::string name = "v" + std::to_string(v);
      ASSERT_EQ(p.variable(0, name), ref.variables[name]) << name << " " << shown;
      ASSERT_EQ(p.variable(1, name), executed.variables[name]) << "element 1's " << name << " " << shown;
    }
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(element_state(0).position[k], ref.position[k]) << "position " << k << " " << shown;
      ASSERT_EQ(element_state(1).position[k], executed.position[k]) << "element 1's position " << k << " " << shown;
    }
  }
  EXPECT_GT(expressions, 4000);
  EXPECT_GT(executing, 100) << "programs that call execute";
}

}  // namespace
