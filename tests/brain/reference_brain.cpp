// The reference interpreter of the brain language.
#include "reference_brain.h"

#include <cctype>
#include <cmath>

namespace brain_test {
namespace {

// Keeps the low 32 bits and reads them as signed, so 2147483648 becomes -2147483648 and 4294967295
// becomes -1.
int32_t wrap32(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

// tokenize() leaves neg false and makes no slot tokens: both belong to Stepper. Evaluator sees a
// unary minus as an ordinary op token and deals with it in unary().
struct Token {
  enum Kind { number, name, op, open_square, close_square, open_round, close_round, comma, end, slot } kind;
  std::string text;
  int64_t value = 0;  // a number's value, a slot's index
  bool neg = false;   // a unary minus stands before it
};

// Operator levels, most tightly binding first.
int level_of(const std::string& op) {
  // Spellings of one comparison share a level, so apply() can choose the operation by level alone.
  static const std::map<std::string, int> levels = {
      {"/", 1},  {"*", 2},  {"-", 3},  {"+", 4},  {"=", 5},  {"<>", 6},  {"><", 6},  {"<", 7},
      {">", 8},  {"<=", 9}, {"=<", 9}, {">=", 10}, {"=>", 10}, {"or", 11}, {"and", 12}, {"xor", 13}};
  const auto it = levels.find(op);
  // 0 is no operator level: Stepper::op scans from 1, and Evaluator::level(0) goes straight to
  // unary().
  return it == levels.end() ? 0 : it->second;
}

// A decimal constant: digits, optionally "." and decimals, optionally a unit.
int64_t constant_value(const std::string& digits, const std::string& unit) {
  const size_t dot = digits.find('.');
  int64_t whole = 0, thousandths = 0;
  for (size_t i = 0; i < (dot == std::string::npos ? digits.size() : dot); ++i) whole = whole * 10 + (digits[i] - '0');
  // Without a unit the decimals are dropped: 2.7 gives 2.
  if (unit.empty()) return whole;
  std::string frac = dot == std::string::npos ? "" : digits.substr(dot + 1);
  // Padding and cutting to three digits turns the decimals into thousandths: "5" becomes "500",
  // "12345" becomes "123". It also means a constant without decimals gives "000" rather than an
  // empty string.
  frac = (frac + "000").substr(0, 3);
  thousandths = whole * 1000 + std::stoll(frac);
  // 1.5 mt is 1500 thousandths, so 768000.
  if (unit == "mt") return thousandths * 512;
  // Multiplying before dividing keeps the fraction: 1.5 dg is 1500 * 512 / 1000 = 768.
  if (unit == "dg") return thousandths * 512 / 1000;
  if (unit == "ms") return thousandths * 17067 / 1000;
  // The division truncates: 1 rm is 1000 * 1024 / 10000 = 102. A unit that is none of the three
  // above is worked out here as well.
  return thousandths * 1024 / 10000;  // rm
}

// The list ends with an end token whatever the text holds, which lets the parser look at the next
// token without a length test. An unexpected character sets error, but the scan goes on to the end
// of the text.
std::vector<Token> tokenize(const std::string& s, std::string& error) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == ' ') {
      ++i;
      continue;
    }
    if (std::isdigit(uint8_t(c))) {
      size_t j = i;
      while (j < s.size() && (std::isdigit(uint8_t(s[j])) || s[j] == '.')) ++j;
      std::string digits = s.substr(i, j - i), unit;
      // The unit must touch the digits: "5 mt" is the number 5 and then the name mt. With a single
      // letter at the end of the text, j moves one past the size, and the test of the outer loop
      // still ends the scan.
      if (j < s.size() && std::isalpha(uint8_t(s[j]))) {
        unit = s.substr(j, 2);
        j += 2;
      }
      out.push_back({Token::number, s.substr(i, j - i), wrap32(constant_value(digits, unit))});
      i = j;
      continue;
    }
    if (std::isalpha(uint8_t(c)) || c == '_') {
      size_t j = i;
      while (j < s.size() && (std::isalnum(uint8_t(s[j])) || s[j] == '_')) ++j;
      std::string w = s.substr(i, j - i);
      // "element#12" stays one name token; primary() takes the number out of its text.
      if (w == "element" && j < s.size() && s[j] == '#') {
        while (++j < s.size() && std::isdigit(uint8_t(s[j]))) {}
        w = s.substr(i, j - i);
      }
      // The word operators become op tokens like the symbols, so the parser needs no special case
      // for them.
      out.push_back({(w == "and" || w == "or" || w == "xor") ? Token::op : Token::name, w});
      i = j;
      continue;
    }
    // Two-character operators are tried first, or "<=" would come out as "<" and "=".
    const std::string two = s.substr(i, 2);
    if (two == "<>" || two == "><" || two == "<=" || two == "=<" || two == ">=" || two == "=>") {
      out.push_back({Token::op, two});
      i += 2;
      continue;
    }
    switch (c) {
      case '[': out.push_back({Token::open_square, "["}); break;
      case ']': out.push_back({Token::close_square, "]"}); break;
      case '(': out.push_back({Token::open_round, "("}); break;
      case ')': out.push_back({Token::close_round, ")"}); break;
      case ',': out.push_back({Token::comma, ","}); break;
      case '/': case '*': case '-': case '+': case '=': case '<': case '>':
        out.push_back({Token::op, std::string(1, c)});
        break;
      default: error = "unexpected character in " + s;
    }
    ++i;
  }
  out.push_back({Token::end, ""});
  return out;
}

// Sums, differences and products are worked out unsigned, where overflow wraps, because signed
// overflow is undefined in C++. Comparisons give 1 or 0; or, and, xor work on the bits.
int32_t apply(const std::string& op, int32_t a, int32_t b) {
  const uint32_t ua = uint32_t(a), ub = uint32_t(b);
  switch (level_of(op)) {
    case 1:
      // Division by zero gives the largest integer whatever the sign of a.
      if (b == 0) return 2147483647;
      // -2147483648 / -1 does not fit in 32 bits and would be undefined. The unsigned negation
      // gives -2147483648 back.
      if (b == -1) return int32_t(0u - ua);
      return a / b;
    case 2: return int32_t(ua * ub);
    case 3: return int32_t(ua - ub);
    case 4: return int32_t(ua + ub);
    case 5: return a == b;
    case 6: return a != b;
    case 7: return a < b;
    case 8: return a > b;
    case 9: return a <= b;
    case 10: return a >= b;
    case 11: return int32_t(ua | ub);
    case 12: return int32_t(ua & ub);
    default: return int32_t(ua ^ ub);
  }
}

// Brings v into lo..hi, both ends included. For 0..3 the span is 4, so 5 gives 1 and -1 gives 3.
// The span is 64 bits wide because the full 32-bit range holds 4294967296 values.
int32_t wrap_range(int32_t v, int32_t lo, int32_t hi) {
  if (lo >= hi) return hi;
  const int64_t span = int64_t(hi) - lo + 1;
  int64_t r = (int64_t(v) - lo) % span;
  // The C++ remainder takes the sign of the dividend, so values below lo need one span added.
  if (r < 0) r += span;
  return int32_t(lo + r);
}

// A recursive-descent parser that computes while it reads, with at as its cursor into t. level(13)
// takes a whole expression. Stepper shares call() and primary(), so both ways of evaluating have
// the same calls and name lookup.
struct Evaluator {
  ReferenceBrain& b;
  std::vector<Token> t;
  size_t at = 0;

  const Token& peek() const { return t[at]; }
  // Keeps the first reason, as later ones may just follow from it. Nothing is thrown: the
  // evaluation goes on with some value, and the loop in run_again() stops before the next
  // statement.
  void fail(const std::string& why) {
    if (b.error.empty()) b.error = why;
  }

  // The names are tried in turn. With a wrong argument count need() records the error and gives
  // false, so control falls through to the last fail(), whose message is then dropped, and the
  // call gives 0.
  int32_t call(const std::string& name, const std::vector<int32_t>& a) {
    auto need = [&](size_t n) {
      if (a.size() != n) fail(name + ": wrong argument count");
      return a.size() == n;
    };
    auto axis = [&](char c) { return c == 'x' ? 0 : c == 'y' ? 1 : 2; };
    if (name == "abs" && need(1)) return a[0] < 0 ? int32_t(0u - uint32_t(a[0])) : a[0];
    if (name == "sum" && need(2)) return apply("+", a[0], a[1]);
    if (name == "subtract" && need(2)) return apply("-", a[0], a[1]);
    if (name == "multiply" && need(2)) return apply("*", a[0], a[1]);
    if (name == "divide" && need(2)) return apply("/", a[0], a[1]);
    // The lower bound is tested first and wins when the bounds are crossed: limit(5, 10, 3) gives
    // 10.
    if (name == "limit" && need(3)) return a[0] < a[1] ? a[1] : a[0] >= a[2] ? a[2] : a[0];
    // True is -1 here, unlike the comparison operators, which give 1.
    if (name == "between" && need(3)) return (a[1] <= a[0] && a[0] <= a[2]) ? -1 : 0;
    if (name == "factor_512" && need(2)) {
      // The product wraps to 32 bits before the shift. The shift rounds down, so products from
      // -512 to -1 would give -1; the next line turns that into 0.
      const int32_t r = int32_t(uint32_t(a[0]) * uint32_t(a[1])) >> 9;
      return r == -1 ? 0 : r;
    }
    if (name == "wrap" && need(3)) return wrap_range(a[0], a[1], a[2]);
    if (name == "interpolate" && need(5)) {
      const int32_t dx = apply("-", a[2], a[1]);
      if (dx == 0) return 0;
      // The product is 64 bits wide, so it cannot overflow before the division. interpolate(5, 0,
      // 10, 100, 200) gives 5 * 100 / 10 = 50, and 150 after adding a[3].
      const int64_t q = int64_t(apply("-", a[0], a[1])) * apply("-", a[4], a[3]) / dx;
      return apply("+", a[3], wrap32(q));
    }
    if (name == "execute" && need(1)) {
      const auto it = b.executable.find(uint32_t(a[0]));
      if (it == b.executable.end()) {
        fail("execute of a brain the reference was not given");
        return 0;
      }
      // The executed brain runs to its end inside this call. If it shares the temporaries, it
      // writes them from slot 0, over values the caller may still refer to.
      it->second->run_again();
      // Its error becomes the caller's, so the caller stops too.
      if (!it->second->error.empty()) fail(it->second->error);
      return it->second->result;
    }
    // "position_x" is exactly 10 characters long; the size test guards name[9].
    if (name.rfind("position_", 0) == 0 && name.size() >= 10) {
      const int k = axis(name[9]);
      const std::string form = name.substr(10);
      if (a.empty() || uint32_t(a[0]) != b.self) {
        fail(name + ": only the running element is modelled");
        return 0;
      }
      // An empty form reads the axis; _set and _add give the new value. Another form or a wrong
      // count goes on to the fail() below.
      if (form.empty() && need(1)) return b.position[k];
      if (form == "_set" && need(2)) return b.position[k] = a[1];
      if (form == "_add" && need(2)) return b.position[k] = apply("+", b.position[k], a[1]);
    }
    fail("unknown call " + name);
    return 0;
  }

  // Takes one operand: a number, a square group, a call or a name. Groups and arguments start
  // again at level 13, the loosest, so they may hold whole expressions.
  int32_t primary() {
    const Token tok = t[at++];
    if (tok.kind == Token::number) return int32_t(tok.value);
    if (tok.kind == Token::open_square) {
      const int32_t v = level(13);
      if (t[at++].kind != Token::close_square) fail("] expected");
      return v;
    }
    if (tok.kind == Token::name) {
      if (peek().kind == Token::open_round) {
        ++at;
        std::vector<int32_t> args;
        // An empty argument list is passed over, since level(13) would report a missing operand.
        if (peek().kind != Token::close_round) {
          for (;;) {
            args.push_back(level(13));
            if (peek().kind != Token::comma) break;
            ++at;
          }
        }
        if (t[at++].kind != Token::close_round) fail(") expected");
        return call(tok.text, args);
      }
      if (tok.text == "element") return int32_t(b.self);
      // An index that element_refs does not hold gives 0, and map's operator[] adds it with that
      // value.
      if (tok.text.rfind("element#", 0) == 0) return int32_t(b.element_refs[std::stoi(tok.text.substr(8))]);
      const auto it = b.variables.find(tok.text);
      if (it == b.variables.end()) fail("unknown variable " + tok.text);
      return it == b.variables.end() ? 0 : it->second;
    }
    fail("operand expected");
    return 0;
  }

  // The minus binds more tightly than the operators: -2*3 is (-2)*3. One sign is taken; a second
  // one reaches primary() and fails.
  int32_t unary() {
    if (peek().kind == Token::op && peek().text == "-") {
      ++at;
      return int32_t(0u - uint32_t(primary()));
    }
    return primary();
  }

  // Each call handles one level and gets its operands from the next tighter one, so 2+3*4 gives
  // 14. The loop makes a level left-associative: 10-3-2 is 7-2. As "/" binds more tightly than
  // "*", 6*3/2 is 6*1 = 6, not 9.
  int32_t level(int n) {
    if (n == 0) return unary();
    int32_t v = level(n - 1);
    while (peek().kind == Token::op && level_of(peek().text) == n) {
      const std::string op = t[at++].text;
      v = apply(op, v, level(n - 1));
    }
    return v;
  }
};

// The step-by-step reduction with temporaries. Each pass makes the first
// reduction that applies: the first call argument holding an operator and no
// "(", reduced on its own; the innermost call (the first ")" and the last "("
// before it), its value stored in the next slot; the innermost square group,
// reduced on its own (a single operand is stored in the next slot); the
// leftmost operator of the most tightly binding level present, its value
// stored in the next slot. What is left is one operand, or the reference to
// the slot of the last reduction.
struct Stepper {
  Evaluator& e;  // for calls and operators
  int next = 0;  // the statement's next slot
  // The value last stored or loaded, negated at the end if the last reference carries a minus;
  // statement() returns it.
  int32_t eax = 0;

  // temporaries must be set and hold 1024 slots whenever a Stepper runs, also when executable
  // being filled is what chose stepping.
  std::vector<int32_t>& slots() { return *e.b.temporaries; }

  static bool operand(const Token& t) { return t.kind == Token::number || t.kind == Token::name || t.kind == Token::slot; }

  // Values are read when a reduction uses them, not when the text is taken in, so a slot or
  // variable changed by an earlier call is seen as changed. The minus mark is applied here and not
  // in the stored value.
  int32_t load(const Token& t) {
    int32_t v = 0;
    if (t.kind == Token::number) v = int32_t(t.value);
    else if (t.kind == Token::slot) v = slots()[size_t(t.value)];
    else if (t.kind == Token::name) {
      // The end token is needed because primary() looks at the token after a name to tell a call
      // from a variable.
      std::vector<Token> one{t, Token{Token::end, ""}};
      one[0].neg = false;
      Evaluator single{e.b, one};
      v = single.primary();
      if (!single.b.error.empty()) return 0;
    } else {
      e.fail("operand expected");
    }
    return t.neg ? int32_t(0u - uint32_t(v)) : v;
  }

  // Slots are handed out upwards and not reused within a statement, so references already in the
  // token list keep their own slot.
  int32_t store(int32_t v) {
    if (next >= 1024) {
      e.fail("more than 1024 temporaries");
      return 0;
    }
    slots()[size_t(next)] = v;
    eax = v;
    return next++;
  }

  static Token slot_token(int index, bool neg) {
    Token t{Token::slot, "", index};
    t.neg = neg;
    return t;
  }

  // Reduces t; gives the slot of the value (or -1 with no reduction) and
  // whether the remaining reference is negated.
  struct Reduced {
    int reductions = 0;
    bool negated_ref = false;
  };

  // Works on its own copy of the tokens, so a nested group leaves the outer list alone until the
  // caller replaces the group. next and eax are shared with the outer reduction, which keeps the
  // slot numbers running on.
  Reduced reduce(std::vector<Token> t) {
    Reduced r;
    for (int guard = 0; guard < 100000 && e.b.error.empty(); ++guard) {
      // The order of these tests is the order of the language. After a reduction the search starts
      // again with the arguments.
      if (argument(t) || call(t) || bracket(t) || op(t)) {
        ++r.reductions;
        continue;
      }
      break;
    }
    if (t.size() != 1 || !operand(t[0])) {
      e.fail("expression left unreduced");
      return r;
    }
    if (r.reductions == 0) {
      eax = load(t[0]);
    } else if (t[0].kind == Token::slot && t[0].neg) {
      // The slot keeps the plain value and only eax is negated. In abs(-[1+2]) slot 0 holds 3, and
      // negated_ref tells argument() to mark its reference, so abs is given -3.
      eax = int32_t(0u - uint32_t(eax));
      r.negated_ref = true;
    }
    return r;
  }

  // The slot reference a reduced sub-text leaves.
  Token result_of(const Reduced& sub) { return slot_token(next - 1, sub.negated_ref); }

  // In sum(abs(1)+2, 3*4) the first argument holds a "(" and must wait, so 3*4 goes into slot 0
  // before abs(1) is called. Once abs(1) is a slot, the first argument can be reduced too.
  bool argument(std::vector<Token>& t) {
    for (size_t i = 0; i < t.size(); ++i) {
      if (t[i].kind != Token::open_round && t[i].kind != Token::comma) continue;
      size_t end = i + 1;
      while (end < t.size() && t[end].kind != Token::comma && t[end].kind != Token::close_round) ++end;
      if (end == t.size()) continue;
      bool opens = false, has_op = false;
      for (size_t k = i + 1; k < end; ++k) {
        opens = opens || t[k].kind == Token::open_round;
        has_op = has_op || t[k].kind == Token::op;
      }
      if (opens || !has_op) continue;
      const Reduced sub = reduce(std::vector<Token>(t.begin() + long(i) + 1, t.begin() + long(end)));
      t.erase(t.begin() + long(i) + 1, t.begin() + long(end));
      t.insert(t.begin() + long(i) + 1, result_of(sub));
      return true;
    }
    return false;
  }

  // argument() found nothing to do before this, so the arguments of the innermost call hold no
  // operators and can be loaded token by token.
  bool call(std::vector<Token>& t) {
    size_t close = 0;
    while (close < t.size() && t[close].kind != Token::close_round) ++close;
    if (close == t.size()) return false;
    size_t open = close;
    while (open > 0 && t[open].kind != Token::open_round) --open;
    // Round brackets belong to calls only; grouping is done with square ones.
    if (t[open].kind != Token::open_round || open == 0 || t[open - 1].kind != Token::name) {
      e.fail("call expected");
      return false;
    }
    std::vector<int32_t> args;
    for (size_t k = open + 1; k < close; ++k)
      if (t[k].kind != Token::comma) args.push_back(load(t[k]));
    const bool neg = t[open - 1].neg;
    const int32_t v = e.call(t[open - 1].text, args);
    // The result is stored after the call has ended. In sum(1+2, execute(r)) slot 0 holds 3, the
    // executed brain may write over it, and its result goes into slot 1; sum then reads slot 0 as
    // that brain left it.
    const int s = store(v);
    t.erase(t.begin() + long(open) - 1, t.begin() + long(close) + 1);
    t.insert(t.begin() + long(open) - 1, slot_token(s, neg));
    return true;
  }

  bool bracket(std::vector<Token>& t) {
    size_t close = 0;
    while (close < t.size() && t[close].kind != Token::close_square) ++close;
    if (close == t.size()) return false;
    size_t open = close;
    while (open > 0 && t[open].kind != Token::open_square) --open;
    const bool neg = t[open].neg;
    const Reduced sub = reduce(std::vector<Token>(t.begin() + long(open) + 1, t.begin() + long(close)));
    // A group with a single operand has written no slot yet, so its value is stored now: [5] takes
    // a slot as well.
    Token ref = sub.reductions == 0 ? slot_token(store(eax), false) : result_of(sub);
    // A minus before the group goes onto the slot reference; two signs cancel.
    ref.neg = ref.neg != neg;
    t.erase(t.begin() + long(open), t.begin() + long(close) + 1);
    t.insert(t.begin() + long(open), ref);
    return true;
  }

  // The outer loop goes by level and the inner one by position. 2*3+8/2 stores 8/2 = 4 in slot 0,
  // 2*3 = 6 in slot 1 and the sum 10 in slot 2.
  bool op(std::vector<Token>& t) {
    for (int level = 1; level <= 13; ++level)
      for (size_t i = 1; i + 1 < t.size(); ++i) {
        if (t[i].kind != Token::op || level_of(t[i].text) != level) continue;
        const int32_t a = load(t[i - 1]), b = load(t[i + 1]);
        const int s = store(apply(t[i].text, a, b));
        t.erase(t.begin() + long(i) - 1, t.begin() + long(i) + 2);
        t.insert(t.begin() + long(i) - 1, slot_token(s, false));
        return true;
      }
    return false;
  }

  // The statement's text from token `from`: unary minus signs become marks
  // on what follows them (a sign at the start too when `start_marks`).
  int32_t statement(size_t from, bool start_marks) {
    std::vector<Token> t;
    bool mark = false;
    for (size_t i = from; i < e.t.size() && e.t[i].kind != Token::end; ++i) {
      const Token& k = e.t[i];
      const bool after_sign_place =
          t.empty() ? start_marks
                    : (t.back().kind == Token::op || t.back().kind == Token::open_round ||
                       t.back().kind == Token::open_square || t.back().kind == Token::comma);
      // A minus after an operator, an opening bracket or a comma is a sign; elsewhere it
      // subtracts. Without start_marks a leading minus stays an operator with no left operand, and
      // reduce() reports the expression as unreduced.
      if (k.kind == Token::op && k.text == "-" && after_sign_place && !mark) {
        mark = true;
        continue;
      }
      t.push_back(k);
      t.back().neg = mark;
      mark = false;
    }
    next = 0;
    reduce(t);
    // Moving to the end token satisfies the test for trailing text in run_again(); text that could
    // not be reduced has already set error.
    e.at = e.t.size() - 1;  // the whole text is taken
    return eax;
  }
};

// Tabs become blanks before the trimming, so indentation by tabs goes too. Text from ";" on is
// cut, and a line with nothing left gives "", which declare() drops.
std::string normalise(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
    if (c == '\t') c = ' ';
  }
  s = s.substr(0, s.find(';'));
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Lets "end if" count as "endif" when keywords are compared.
std::string without_blanks(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

}  // namespace

void ReferenceBrain::run(const std::string& program) {
  declare(program);
  run_again();
}

void ReferenceBrain::declare(const std::string& program) {
  std::vector<std::string>& lines = lines_;
  lines.clear();
  size_t start = 0;
  while (start < program.size()) {
    size_t end = program.find('\n', start);
    if (end == std::string::npos) end = program.size();
    const std::string l = normalise(program.substr(start, end - start));
    if (!l.empty()) lines.push_back(l);
    // A last line without a line end sets start past the size, which ends the loop.
    start = end + 1;
  }
  // Declarations are handled before any statement runs, wherever they stand, and in order, so a
  // start value may name an earlier variable.
  for (const std::string& l : lines) {
    if (l.rfind("var ", 0) != 0) continue;
    std::string rest = l.substr(4);
    const size_t eq = rest.find('=');
    std::string name = normalise(rest.substr(0, eq));
    int32_t v = 0;
    if (eq != std::string::npos) {
      Evaluator e{*this, tokenize(rest.substr(eq + 1), error)};
      // A start value is one operand with an optional minus, not an expression.
      v = e.unary();
    }
    variables[name] = v;
  }
}

// The first loop notes the labels and pairs the block lines; the second runs the statements with
// pc as an index into lines_.
void ReferenceBrain::run_again() {
  const std::vector<std::string>& lines = lines_;
  const bool stepped = !executable.empty() || temporaries;
  // Declarations, labels, and the block structure.
  std::map<std::string, size_t> labels;
  // For an if, the line of its else or endif; for an else, the line of its endif.
  std::vector<size_t> partner(lines.size(), 0);
  std::vector<size_t> open;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    const std::string nb = without_blanks(l);
    if (l.rfind("var ", 0) == 0) {
      continue;
    } else if (l.back() == ':') {
      labels[l.substr(0, l.size() - 1)] = i;
    } else if (l.rfind("if ", 0) == 0) {
      open.push_back(i);
    } else if (nb == "else" || nb == "endif") {
      if (open.empty()) {
        error = "block structure";
        return;
      }
      partner[open.back()] = i;
      open.pop_back();
      if (nb == "else") open.push_back(i);
    }
  }
  size_t pc = 0;
  // The step limit ends a program that loops forever, without setting an error.
  for (int steps = 0; pc < lines.size() && steps < 1000000 && error.empty(); ++steps) {
    const std::string& l = lines[pc];
    const std::string nb = without_blanks(l);
    if (l.rfind("var ", 0) == 0 || l.back() == ':' || nb == "endif") {
      ++pc;
    } else if (l.rfind("goto ", 0) == 0) {
      const auto it = labels.find(l.substr(5));
      if (it == labels.end()) error = "no label " + l;
      pc = it == labels.end() ? lines.size() : it->second + 1;
    } else if (l.rfind("if ", 0) == 0) {
      Evaluator e{*this, tokenize(l.substr(3), error)};
      const int32_t c = stepped ? Stepper{e}.statement(0, false) : e.level(13);
      // A condition counts as a value worked out, so execute can give it.
      result = c;
      if (e.peek().kind != Token::end) e.fail("trailing text in " + l);
      // A false condition goes to the line after its else or endif, so the else line itself is not
      // run.
      pc = c != 0 ? pc + 1 : partner[pc] + 1;
    } else if (nb == "else") {
      // Reached from the end of the if part: skips the else part.
      pc = partner[pc] + 1;
    } else {
      Evaluator e{*this, tokenize(l, error)};
      // "=" as the second token assigns; later ones compare, so a = b = c stores 1 or 0.
      if (e.t.size() > 2 && e.t[0].kind == Token::name && e.t[1].kind == Token::op && e.t[1].text == "=") {
        e.at = 2;
        const int32_t v = stepped ? Stepper{e}.statement(2, true) : e.level(13);
        if (!variables.count(e.t[0].text)) e.fail("assignment to an undeclared name");
        variables[e.t[0].text] = v;
        result = v;
      } else {
        result = stepped ? Stepper{e}.statement(0, false) : e.level(13);
      }
      if (e.peek().kind != Token::end) e.fail("trailing text in " + l);
      ++pc;
    }
  }
}

}  // namespace brain_test
