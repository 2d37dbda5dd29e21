// The brain compiler: reads each element's brain file line by line, rewrites
// every expression text step by step into simpler text while emitting x86-64
// code for each step, and leaves one compiled brain per distinct brain file
// in the code area. The order of the rewriting steps decides the evaluation
// order, the results and the error messages brains see.
// Depends on core (arena, text values, files, element records, messages),
// the instruction table and the x86-64 emitter.
#include <algorithm>
#include <bit>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "brain/brain.h"
#include "brain/brain_local.h"
#include "brain/x64_emitter_local.h"
#include "core/arena.h"
#include "core/files.h"
#include "core/user_messages.h"
#include "simulation/simulation.h"

namespace {

using std::string_view;
using x64::Alu;
using x64::Cond;
using x64::Reg;

// ---- Bytes of the prepared line --------------------------------------------

// Operator bytes, one per level, most tightly binding first.
constexpr uint8_t kOpLess = '<', kOpGreater = '>', kOpEqual = '=', kOpDiffer = '!';
constexpr uint8_t kOpLessEqual = 0xA3, kOpGreaterEqual = '$';
constexpr uint8_t kOpOr = 0xF5, kOpAnd = '&', kOpXor = 0xF8;
constexpr uint8_t kLevels[13] = {'/', '*', '-', '+', kOpEqual, kOpDiffer, kOpLess, kOpGreater,
                                 kOpLessEqual, kOpGreaterEqual, kOpOr, kOpAnd, kOpXor};
// A minus that negates the operand after it.
constexpr uint8_t kMinusMark = 0xD1;
// A reference to a temporary slot in the text: this byte and two bytes
// 0x80 + (slot >> 5), 0x80 + (slot & 31). Three bytes, never longer than the
// shortest text it replaces («a+b», «f()», «[a]»), so a line never grows.
constexpr uint8_t kSlotRef = 0x01;
constexpr int32_t kSlotRefLen = 3;

constexpr int32_t kSentinel = -1;  // control stack: never a code position

constexpr string_view kCodeAreaFull = "The code area is full: the brains need more than 2 MiB of code!";

// Bit k of kLevelBits[c] is set when byte c is the operator of level k.
struct LevelBits {
  uint16_t bits[256] = {};
  constexpr LevelBits() {
    for (int k = 0; k < 13; ++k) bits[kLevels[k]] = uint16_t(1u << k);
  }
};
constexpr LevelBits kLevelBits;

bool is_operator(uint8_t c) { return kLevelBits.bits[c] != 0; }

// Byte classes of the argument scan: the bytes that begin, separate and end
// arguments, and the operators.
constexpr uint8_t kArgOpen = 1, kArgComma = 2, kArgClose = 4, kArgOperator = 8;
struct ArgumentClasses {
  uint8_t of[256] = {};
  constexpr ArgumentClasses() {
    for (uint8_t b : kLevels) of[b] = kArgOperator;
    of[int('(')] = kArgOpen;
    of[int(',')] = kArgComma;
    of[int(')')] = kArgClose;
  }
};
constexpr ArgumentClasses kArgumentClasses;

struct NameChars {
  bool is[256] = {};
  constexpr NameChars() {
    for (int c = 'a'; c <= 'z'; ++c) is[c] = true;
    for (int c = '0'; c <= '9'; ++c) is[c] = true;
    is[int('_')] = true;
  }
};
constexpr NameChars kNameChars;

bool is_name_char(uint8_t c) { return kNameChars.is[c]; }
bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

string_view view(const TextValue& t) {
  const int32_t n = t.len < 0 ? 0 : std::min(t.len, kTextCapacity);
  return string_view(reinterpret_cast<const char*>(t.bytes), size_t(n));
}

bool starts_with(string_view s, string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (s[i] != prefix[i]) return false;
  return true;
}

// text_to_int of the text s (at most the capacity of a text), read in place.
int32_t int_of(string_view s) {
  const size_t len = std::min(s.size(), size_t(kTextCapacity));
  size_t i = 0;
  while (i < len && s[i] == ' ') ++i;
  bool neg = false;
  if (i < len && s[i] == '-') {
    neg = true;
    ++i;
  }
  uint32_t v = 0;
  while (i < len && is_digit(uint8_t(s[i]))) v = v * 10u + uint32_t(s[i++] - '0');
  if (neg) v = 0u - v;
  return int32_t(v);
}

// Replaces bytes [from, to) of t by r; the result is cut at the capacity.
void replace_range(TextValue& t, int32_t from, int32_t to, string_view r) {
  // A replacement no longer than the range moves the tail left in place.
  if (int64_t(r.size()) <= int64_t(to) - from) {
    std::memcpy(t.bytes + from, r.data(), r.size());
    const int32_t at = from + int32_t(r.size());
    std::memmove(t.bytes + at, t.bytes + to, size_t(t.len - to));
    t.len = at + (t.len - to);
    return;
  }
  uint8_t tail[kTextCapacity];
  const int32_t tail_len = t.len - to;
  std::memcpy(tail, t.bytes + to, size_t(tail_len));
  int32_t n = from;
  for (char c : r)
    if (n < kTextCapacity) t.bytes[n++] = uint8_t(c);
  for (int32_t i = 0; i < tail_len && n < kTextCapacity; ++i) t.bytes[n++] = tail[i];
  t.len = n;
}

void assign(TextValue& t, string_view s) { text_assign(t, s); }

// ---- Compiler state --------------------------------------------------------

struct Label {
  uint8_t name[16];  // blank-filled
  uint32_t pos;      // code offset of the statement after the label
};

constexpr uint32_t kNoField = UINT32_MAX;

// An execute's stop check whose question is placed after the brain's ret:
// the jump to it, the line it names and where the brain goes on.
struct StopStub {
  uint32_t field;
  int32_t line;
  uint32_t resume;
};
constexpr int kStopStubsPerBrain = 4096;

struct GotoSite {
  uint8_t name[16];
  uint32_t field;          // offset of the jump's displacement
  uint32_t checked_field;  // the second jump of a checked goto, or kNoField
  int32_t line;
};

constexpr uint32_t kNameSlots = 1024;  // a power of two, over twice the instruction rows

struct Compiler {
  x64::CodeBuffer code;
  int32_t element = 0;     // index of the element whose brain is compiled
  int32_t line_number = 0;
  int32_t error_line = 0;  // the line a failed compile stopped at, 0 for none
  bool failed = false;
  bool editor = false;
  // Some brain of the project calls execute: a brain may then run in the
  // middle of another brain's expression, whose temporaries it shares, so
  // every value is stored in its slot as the statement order gives it.
  bool keep_every_store = false;
  int32_t next_slot = 0;   // temporary slots of the current statement
  // The temporary whose store ends at code offset eax_slot_end (no offset
  // when none): eax still holds it there.
  uint32_t eax_slot_addr = 0;
  uint32_t eax_slot_store = UINT32_MAX;  // where that store begins
  uint32_t eax_slot_stored = UINT32_MAX;  // where it ends, while it is the last code
  size_t eax_slot_listing = 0;           // the listing's length before it
  uint32_t eax_slot_end = UINT32_MAX;
  // The variable whose assignment's store ends at code offset eax_var_end
  // (no offset when none, or when a jump or a label lands there): eax still
  // holds it there.
  int32_t eax_var = 0;
  uint32_t eax_var_end = UINT32_MAX;
  // The comparison compiled last: its condition, where its setcc begins and
  // where its movzx ends, and the listing's length before it.
  x64::Cond comparison_cond = x64::Cond::e;
  uint32_t comparison_setcc = 0;
  uint32_t comparison_end = UINT32_MAX;
  size_t comparison_listing = 0;
  Label labels[kLabelsPerBrain];
  int label_count = 0;
  GotoSite gotos[kGotosPerBrain];
  int goto_count = 0;
  StopStub stop_stubs[kStopStubsPerBrain];
  int stop_stub_count = 0;
  int32_t control[kControlStackEntries];
  int control_top = 0;
  uint32_t string_fill = 0;  // the string pool only grows
  // Symbol table: instruction rows 0 .. kInstructionCount - 1 (texts prepared
  // once), "*end*", "0|element|0" at kElementRow, then one row per declaration.
  char row_text[kInstructionCount][48];
  uint8_t row_len[kInstructionCount];
  // Fields of the prepared row texts, read once: the name (field 2), the
  // argument count (field 3, as text and value) and the routine's slot
  // address (field 5). While a brain compiles, the instruction rows of the
  // symbol table hold exactly these texts.
  uint8_t row_name_at[kInstructionCount], row_name_len[kInstructionCount];
  uint8_t row_count_at[kInstructionCount], row_count_len[kInstructionCount];
  int32_t row_count[kInstructionCount];
  uint32_t row_slot[kInstructionCount];
  // The instruction rows by the hash of their names (row + 1, 0 for none);
  // of rows with equal names only the first is entered.
  int16_t by_name[kNameSlots];
  // The address of temporary slot 0, taken when a compile begins.
  uint32_t temp_base = 0;
  bool rows_ready = false;
  // The instruction rows of the symbol table hold the prepared texts: set
  // by the first brain of a compile, kept for the next ones while nothing
  // but the compiler ran (a message box may run anything, so it clears this).
  bool rows_in_table = false;
  int32_t variable_count = 0;  // declarations, without element
  // Where field 2 (the name) of each declaration row lies in its row text,
  // found when the row is written; no name when the row has no "|".
  int16_t variable_name_at[kVariablesPerBrain];
  int16_t variable_name_len[kVariablesPerBrain];
  uint32_t visual_picked_slot = 0;
  // Entry offsets produced by the last compile, ascending.
  uint32_t entries[kElements];
  int entry_count = 0;
  uint32_t used = 0;
  std::string* dump = nullptr;
  // The piece of a brain file that the checksum and the search for execute
  // read at a time.
  uint8_t file_chunk[65536];
};

Compiler g;

constexpr int32_t kElementRow = kInstructionCount + 1;  // "0|element|0"
constexpr int32_t kFirstVariableRow = kElementRow + 1;
constexpr int kBrainFile = 7;  // the numbered file the compiler reads with

uint32_t temp_addr(int32_t slot) { return g.temp_base + uint32_t(slot) * 4u; }

// ---- Errors ----------------------------------------------------------------

void error_add(string_view s) {
  for (char c : s)
    if (brain_compile.error_text.len < kTextCapacity) brain_compile.error_text.bytes[brain_compile.error_text.len++] = uint8_t(c);
}

// The longest error text: the line's context and the element's name still
// fit beside it in the message box, so the whole message always shows. A part
// that would make it longer (a quoted text of a long line) loses its middle.
constexpr size_t kErrorTextLimit = kTextCapacity - 140;

void fail_with(std::initializer_list<string_view> list) {
  brain_compile.error_text.len = 0;
  size_t total = 0;
  string_view longest;
  for (const string_view part : list) {
    total += part.size();
    if (part.size() > longest.size()) longest = part;
  }
  bool cut = total > kErrorTextLimit && total - kErrorTextLimit + 3 < longest.size();
  for (const string_view part : list) {
    if (!cut || part.data() != longest.data() || part.size() != longest.size()) {
      error_add(part);
      continue;
    }
    const size_t keep = part.size() - (total - kErrorTextLimit) - 3;
    error_add(part.substr(0, keep / 2));
    error_add("...");
    error_add(part.substr(part.size() - (keep - keep / 2)));
    cut = false;
  }
  g.failed = true;
}

template <class... Parts>
bool fail(const Parts&... parts) {
  fail_with({string_view(parts)...});
  return false;
}

string_view decimal(int32_t v, char (&buf)[16]) {
  const int n = std::snprintf(buf, sizeof buf, "%d", v);
  return string_view(buf, size_t(n));
}

// ---- Operands --------------------------------------------------------------

enum class Kind { constant = 0, variable = 1, element = 2, temporary = 3 };

struct Operand {
  Kind kind = Kind::constant;
  int32_t value = 0;  // constant value, variable offset, element offset, slot address
  bool negate = false;
};

// text_to_thousandths of the text s, read in place: the digits before the
// first "." and the first three after it (missing ones read as 0), taken as
// one integer.
int32_t thousandths_of(string_view s) {
  s = s.substr(0, std::min(s.size(), size_t(kTextCapacity)));
  const size_t dot = s.find('.');
  const string_view whole = s.substr(0, dot);
  string_view frac;
  if (dot != string_view::npos) {
    frac = s.substr(dot + 1);
    frac = frac.substr(0, frac.find('.'));
  }
  char joined[kTextCapacity];
  std::memcpy(joined, whole.data(), whole.size());
  size_t n = whole.size();
  for (size_t k = 0; k < 3 && n < size_t(kTextCapacity); ++k) joined[n++] = k < frac.size() ? frac[k] : '0';
  return int_of(string_view(joined, n));
}

// Reads a constant: a number with a unit suffix or a decimal integer.
// Returns false when the text is not one.
bool read_constant(string_view s, int32_t& out) {
  const bool number = starts_with(s, "0") || starts_with(s, "-0") || int_of(s) != 0;
  if (!number) return false;
  if (s.size() >= 2) {
    const string_view suffix = s.substr(s.size() - 2);
    int64_t mul = 0, div = 1;
    if (suffix == "mt") mul = 512;
    else if (suffix == "dg") mul = 512, div = 1000;
    else if (suffix == "ms") mul = 17067, div = 1000;
    else if (suffix == "rm") mul = 1024, div = 10000;
    if (mul) {
      const int64_t v = int64_t(thousandths_of(s.substr(0, s.size() - 2))) * mul / div;
      out = int32_t(uint32_t(uint64_t(v)));
      return true;
    }
  }
  for (char c : s)
    if (!is_digit(uint8_t(c)) && c != '-') return false;
  out = int_of(s);
  return true;
}

// Reads «element», «element#n» and «element\n»; the element reached must be
// one of the 256 records when counted from the element being compiled.
enum class ReadResult { ok, unknown, refused };

ReadResult read_element(string_view s, Operand& op) {
  string_view rest = s.substr(7);
  op.kind = Kind::element;
  op.value = 0;
  if (rest.empty()) return ReadResult::ok;
  const char sign = rest[0];
  rest.remove_prefix(1);
  if ((sign != '#' && sign != '\\') || rest.empty()) return ReadResult::unknown;
  int64_t n = 0;
  for (char c : rest) {
    if (!is_digit(uint8_t(c))) return ReadResult::unknown;
    if (n < 100000) n = n * 10 + (c - '0');
  }
  if (n == 0) return ReadResult::unknown;
  const int64_t target = g.element + (sign == '#' ? n : -n);
  if (target < 0 || target >= kElements) {
    fail("Element reference '", s, "' lies outside the 256 elements!");
    return ReadResult::refused;
  }
  op.value = int32_t((sign == '#' ? n : -n) * int64_t(kRecordSize));
  return ReadResult::ok;
}

// A variable row's name (field 2) is compared byte for byte.
bool find_variable(string_view name, int32_t& offset) {
  for (int32_t k = 0; k < g.variable_count; ++k) {
    if (g.variable_name_at[k] < 0 || size_t(g.variable_name_len[k]) != name.size()) continue;
    const uint8_t* field = text_values.list_array[kFirstVariableRow + k].bytes + g.variable_name_at[k];
    if (std::memcmp(field, name.data(), name.size()) == 0) {
      offset = int32_t(kOffsetFirstVariable) - 4 * k;
      return true;
    }
  }
  return false;
}

// Notes where the name of declaration row k lies (field 2 of the row).
void note_variable_name(int32_t k) {
  const string_view row = view(text_values.list_array[kFirstVariableRow + k]);
  const size_t a = row.find('|');
  g.variable_name_at[k] = -1;
  g.variable_name_len[k] = 0;
  if (a == string_view::npos) return;
  const size_t b = row.find('|', a + 1);
  g.variable_name_at[k] = int16_t(a + 1);
  g.variable_name_len[k] = int16_t((b == string_view::npos ? row.size() : b) - a - 1);
}

bool read_slot_ref(string_view s, int32_t& slot) {
  if (s.size() != size_t(kSlotRefLen) || uint8_t(s[0]) != kSlotRef) return false;
  const uint8_t hi = uint8_t(s[1]), lo = uint8_t(s[2]);
  if (hi < 0x80 || hi > 0x9F || lo < 0x80 || lo > 0x9F) return false;
  slot = (hi - 0x80) << 5 | (lo - 0x80);
  return true;
}

// The operand reader: kind and value of an operand text. An unknown operand
// sets "Unknown symbol '...'!" (the caller may replace the message).
ReadResult read_operand(string_view s, Operand& op) {
  op = Operand{};
  if (!s.empty() && uint8_t(s[0]) == kMinusMark) {
    op.negate = true;
    s.remove_prefix(1);
  }
  ReadResult r = ReadResult::ok;
  int32_t slot = 0;
  if (starts_with(s, "element")) {
    r = read_element(s, op);
  } else if (read_constant(s, op.value)) {
    op.kind = Kind::constant;
    if (op.negate) op.value = int32_t(0u - uint32_t(op.value));
    op.negate = false;
  } else if (read_slot_ref(s, slot)) {
    op.kind = Kind::temporary;
    op.value = int32_t(temp_addr(slot));
  } else if (find_variable(s, op.value)) {
    op.kind = Kind::variable;
  } else {
    r = ReadResult::unknown;
  }
  if (r == ReadResult::unknown) fail("Unknown symbol '", s, "'!");
  if (r == ReadResult::ok && g.editor && (op.kind == Kind::variable || op.kind == Kind::temporary)) {
    op = Operand{};
  }
  return r;
}

string_view strip_mark(string_view s) {
  if (!s.empty() && uint8_t(s[0]) == kMinusMark) s.remove_prefix(1);
  return s;
}

// Loads an operand into a register: constants as immediates, variables from
// the record, element references as the record address plus their offset.
// The temporary stored last, or the variable just assigned, is still in eax
// while nothing but loads into other registers came after its store: it is
// then taken from eax (the store stays, so the slot or the variable holds it
// as well).
bool eax_holds(const Operand& op) {
  if (op.kind == Kind::temporary) return g.code.pos == g.eax_slot_end && uint32_t(op.value) == g.eax_slot_addr;
  if (op.kind == Kind::variable) return g.code.pos == g.eax_var_end && op.value == g.eax_var;
  return false;
}

// A load into another register than eax keeps what eax holds.
void eax_kept(bool holds_slot, bool holds_var) {
  if (holds_slot) g.eax_slot_end = g.code.pos;
  if (holds_var) g.eax_var_end = g.code.pos;
}

// The temporary op is read from eax right after the store of it, the last
// code: unless another brain may read the slot (execute), nothing else ever
// does (each slot is read once, by the text that replaced it), so the store
// is taken back. The code is then what it was before the store, and eax
// still holds the value.
void take_back_store(const Operand& op) {
  if (g.keep_every_store || g.code.full || op.kind != Kind::temporary) return;
  if (g.code.pos != g.eax_slot_stored || g.code.pos != g.eax_slot_end || uint32_t(op.value) != g.eax_slot_addr)
    return;
  g.code.pos = g.eax_slot_store;
  if (g.code.listing) g.code.listing->resize(g.eax_slot_listing);
  g.eax_slot_end = g.code.pos;
  g.eax_slot_stored = UINT32_MAX;
  g.comparison_end = UINT32_MAX;
}

void load_operand(Reg r, const Operand& op) {
  if (eax_holds(op)) take_back_store(op);
  const bool eax_holds_slot = g.code.pos == g.eax_slot_end;
  const bool eax_holds_var = g.code.pos == g.eax_var_end;
  if (eax_holds(op)) {
    if (r != Reg::eax) x64::mov_reg_reg(g.code, r, Reg::eax);
    if (op.negate) x64::neg_reg(g.code, r);
    if (r != Reg::eax) eax_kept(eax_holds_slot, eax_holds_var);
    return;
  }
  switch (op.kind) {
    case Kind::constant: x64::mov_reg_imm(g.code, r, op.value); break;
    case Kind::variable: x64::mov_reg_var(g.code, r, op.value); break;
    case Kind::element:
      if (op.value == 0) x64::mov_reg_reg(g.code, r, Reg::ebx);
      else x64::lea_reg_record(g.code, r, op.value);
      break;
    case Kind::temporary: x64::mov_reg_abs(g.code, r, uint32_t(op.value)); break;
  }
  if (op.negate && (op.kind == Kind::variable || op.kind == Kind::temporary)) x64::neg_reg(g.code, r);
  if (r != Reg::eax) eax_kept(eax_holds_slot, eax_holds_var);
}

// ---- Temporaries -----------------------------------------------------------

bool take_slot(int32_t& slot) {
  if (g.next_slot >= kTemporarySlots) return fail("Expression too long: more than 1024 intermediate values!");
  slot = g.next_slot++;
  return true;
}

void slot_ref_text(int32_t slot, bool negated, char (&buf)[4], string_view& out) {
  int n = 0;
  if (negated) buf[n++] = char(kMinusMark);
  buf[n++] = char(kSlotRef);
  buf[n++] = char(0x80 + (slot >> 5));
  buf[n++] = char(0x80 + (slot & 31));
  out = string_view(buf, size_t(n));
}

// Stores eax in the next slot and puts a reference to it over [from, to).
bool store_and_replace(TextValue& t, int32_t from, int32_t to) {
  int32_t slot;
  if (!take_slot(slot)) return false;
  g.eax_slot_store = g.code.pos;
  g.eax_slot_listing = g.code.listing ? g.code.listing->size() : 0;
  x64::mov_abs_eax(g.code, temp_addr(slot));
  g.eax_slot_addr = temp_addr(slot);
  g.eax_slot_end = g.code.pos;
  g.eax_slot_stored = g.code.pos;
  char buf[4];
  string_view ref;
  slot_ref_text(slot, false, buf, ref);
  replace_range(t, from, to, ref);
  return true;
}

// ---- Calls -----------------------------------------------------------------

// Field n (from 1) of a row, up to the next "|".
string_view row_field(string_view row, int n) {
  size_t start = 0;
  for (int k = 1; k < n; ++k) {
    const size_t p = row.find('|', start);
    if (p == string_view::npos) return {};
    start = p + 1;
  }
  const size_t end = row.find('|', start);
  return row.substr(start, end == string_view::npos ? string_view::npos : end - start);
}

int32_t to_int(string_view s) { return int_of(s); }

constexpr Reg kArgRegs[5] = {Reg::edi, Reg::esi, Reg::edx, Reg::ecx, Reg::r8d};

// The position, velocity and spin getters and the position, rotation,
// velocity and spin setters and adders only read or write one word of a
// record. They are compiled in place of their routine call, with the same
// result and the same check of the element reference: the brain pass spends
// most of its calls on them.
struct RecordWord {
  Routine routine;
  int32_t word;  // byte offset in the record
  x64::WordOp op;
};

#define GLIMMER_RECORD_WORD(name, member, axis, op) \
  { routines::name, int32_t(offsetof(ElementState, member) + 4 * (axis)), x64::WordOp::op }
#define GLIMMER_RECORD_WORDS_SET_ADD(prefix, member)                                                             \
  GLIMMER_RECORD_WORD(prefix##_x_set, member, 0, set), GLIMMER_RECORD_WORD(prefix##_y_set, member, 1, set),     \
      GLIMMER_RECORD_WORD(prefix##_z_set, member, 2, set), GLIMMER_RECORD_WORD(prefix##_x_add, member, 0, add), \
      GLIMMER_RECORD_WORD(prefix##_y_add, member, 1, add), GLIMMER_RECORD_WORD(prefix##_z_add, member, 2, add)
#define GLIMMER_RECORD_WORDS_GET(prefix, member)                                                           \
  GLIMMER_RECORD_WORD(prefix##_x, member, 0, get), GLIMMER_RECORD_WORD(prefix##_y, member, 1, get), \
      GLIMMER_RECORD_WORD(prefix##_z, member, 2, get)

// The rotation getters normalise the angle they read, so they stay calls.
const RecordWord kRecordWords[] = {
    GLIMMER_RECORD_WORDS_GET(position, position), GLIMMER_RECORD_WORDS_SET_ADD(position, position),
    GLIMMER_RECORD_WORDS_GET(velocity, velocity), GLIMMER_RECORD_WORDS_SET_ADD(velocity, velocity),
    GLIMMER_RECORD_WORDS_GET(spin, spin),         GLIMMER_RECORD_WORDS_SET_ADD(spin, spin),
    GLIMMER_RECORD_WORDS_SET_ADD(rotation, rotation),
};
#undef GLIMMER_RECORD_WORDS_GET
#undef GLIMMER_RECORD_WORDS_SET_ADD
#undef GLIMMER_RECORD_WORD

const RecordWord* record_word_of(Routine r) {
  // The checked form addresses the records with a sign-extended displacement.
  const uint64_t records_end = uint64_t(element_ref(0)) + uint64_t(kElements) * kRecordSize;
  if (records_end >= 0x80000000u) return nullptr;
  for (const RecordWord& w : kRecordWords)
    if (w.routine == r) return &w;
  return nullptr;
}

// The current element's own record is rbx, always one of the records: its
// words are read and written directly. Any other reference is checked first.
void compile_record_word(const RecordWord& w, const Operand* ops) {
  const bool own = ops[0].kind == Kind::element && ops[0].value == 0;
  if (own) {
    switch (w.op) {
      case x64::WordOp::get: x64::mov_reg_var(g.code, Reg::eax, w.word); return;
      case x64::WordOp::set:
        load_operand(Reg::eax, ops[1]);
        x64::mov_var_eax(g.code, w.word);
        return;
      case x64::WordOp::add:
        load_operand(Reg::eax, ops[1]);
        x64::alu_eax_var(g.code, Alu::add, w.word);
        x64::mov_var_eax(g.code, w.word);
        return;
    }
  }
  static_assert(std::has_single_bit(uint32_t(kRecordSize)) && std::has_single_bit(uint32_t(kElements)),
                "the checked form tests a reference with one mask");
  load_operand(Reg::edi, ops[0]);
  if (w.op != x64::WordOp::get) load_operand(Reg::esi, ops[1]);
  x64::record_word_checked(g.code, w.op, element_ref(0), kRecordSize, uint32_t(kElements) * kRecordSize, w.word);
}

// The position and rotation updates add the velocity or the spin to their
// element's words and give 0. On the element's own record (rbx, always one
// of the records) they are compiled in place of the call: three wrapping
// adds. Any other reference takes the routine with its check.
struct VectorUpdate {
  Routine routine;
  int32_t to, by;  // byte offsets of the two vectors in the record
};
const VectorUpdate kVectorUpdates[] = {
    {routines::velocity_update, int32_t(offsetof(ElementState, position)), int32_t(offsetof(ElementState, velocity))},
    {routines::spin_update, int32_t(offsetof(ElementState, rotation)), int32_t(offsetof(ElementState, spin))},
};

bool compile_own_vector_update(Routine routine, int32_t argc, const Operand* ops) {
  if (argc != 1 || ops[0].kind != Kind::element || ops[0].value != 0) return false;
  for (const VectorUpdate& u : kVectorUpdates) {
    if (u.routine != routine) continue;
    for (int32_t k = 0; k < 3; ++k) {
      x64::mov_reg_var(g.code, Reg::eax, u.by + 4 * k);
      x64::add_var_eax(g.code, u.to + 4 * k);
    }
    x64::xor_eax_eax(g.code);
    return true;
  }
  return false;
}

// The frictions scale their element's velocity or spin words by f / 512
// (the 64-bit product, truncated towards zero) and give 0; on the element's
// own record they are compiled in place of the call.
struct Friction {
  Routine routine;
  int32_t words;  // byte offset of the vector in the record
  uint8_t axes;   // bit k: axis k
};
const Friction kFrictions[] = {
    {routines::friction, int32_t(offsetof(ElementState, velocity)), 7},
    {routines::friction_xz, int32_t(offsetof(ElementState, velocity)), 5},
    {routines::friction_y, int32_t(offsetof(ElementState, velocity)), 2},
    {routines::friction_xr, int32_t(offsetof(ElementState, spin)), 1},
    {routines::friction_yr, int32_t(offsetof(ElementState, spin)), 2},
    {routines::friction_zr, int32_t(offsetof(ElementState, spin)), 4},
};

bool compile_own_friction(Routine routine, int32_t argc, const Operand* ops) {
  if (argc != 2 || ops[0].kind != Kind::element || ops[0].value != 0) return false;
  for (const Friction& f : kFrictions) {
    if (f.routine != routine) continue;
    load_operand(Reg::esi, ops[1]);
    x64::movsxd_rsi_esi(g.code);
    for (int32_t k = 0; k < 3; ++k)
      if (f.axes & (1u << k)) x64::scale_var_by_rsi_512(g.code, f.words + 4 * k);
    x64::xor_eax_eax(g.code);
    return true;
  }
  return false;
}

// The name (field 2) of a prepared instruction row text.
string_view row_name(int row) { return string_view(g.row_text[row] + g.row_name_at[row], g.row_name_len[row]); }

uint32_t name_hash(string_view name) {
  uint32_t h = 2166136261u;
  for (char c : name) h = (h ^ uint8_t(c)) * 16777619u;
  return h;
}

// The first of the instruction rows (0 .. kInstructionCount - 1) of the
// symbol table whose name is name, or -1. Those rows hold the prepared row
// texts during every compile, so the names of the prepared texts find the
// row.
int instruction_row_named(string_view name) {
  for (uint32_t k = name_hash(name);; ++k) {
    const int row = g.by_name[k & (kNameSlots - 1)] - 1;
    if (row < 0) return -1;
    if (row_name(row) == name) return row;
  }
}

// A stop check. While a brain pass has run too long, brain code asks at every
// goto back to an earlier label (every loop has one) and after every execute
// whether the run is to end, and returns at once if so: it pushes nothing, so
// a ret leaves the brain from anywhere, and the brains that called it through
// execute leave at their own next check. eax, the value being worked out, is
// kept across the question. Otherwise the check is one compare and a jump.

// The question, asked only while the watch word is set: the answer is in the
// flags (zero: go on) and eax as it was.
void emit_stop_question(int32_t line) {
  const uint32_t saved = arena_addr(&brain_runtime().stop_saved_eax);
  x64::mov_abs_eax(g.code, saved);
  x64::mov_reg_imm(g.code, x64::Reg::edi, line);
  x64::mov_reg_reg(g.code, x64::Reg::esi, x64::Reg::ebx);
  x64::call_abs(g.code, stop_poll_slot_addr());
  x64::test_eax_eax(g.code);
  x64::mov_reg_abs(g.code, x64::Reg::eax, saved);
}

uint32_t stop_watch_addr() { return arena_addr(&brain_runtime().stop_watch); }

// After an execute: while the watch word is clear the compare's jump is not
// taken; the question it leads to comes after the brain's ret (a brain with
// more executes than there is room to note has the rest asked in place,
// jumped over).
void emit_stop_check() {
  if (brain_compile.stop_checks_omitted) return;
  x64::cmp_abs_zero(g.code, stop_watch_addr());
  if (g.stop_stub_count < kStopStubsPerBrain) {
    const uint32_t field = x64::jcc_rel32(g.code, Cond::ne);
    g.stop_stubs[g.stop_stub_count++] = StopStub{field, g.line_number, g.code.pos};
    return;
  }
  const uint32_t go_on = x64::jcc_rel8(g.code, Cond::e);
  emit_stop_question(g.line_number);
  const uint32_t go_on_too = x64::jcc_rel8(g.code, Cond::e);
  x64::ret(g.code);
  x64::patch_rel8(g.code, go_on, g.code.pos);
  x64::patch_rel8(g.code, go_on_too, g.code.pos);
}

// The questions of the executes' checks, after the brain's ret: each goes
// back after its execute or returns.
void emit_stop_stubs() {
  if (g.stop_stub_count > 0) x64::listing_note(g.code, "; stop checks of the executes");
  for (int i = 0; i < g.stop_stub_count; ++i) {
    const StopStub& stub = g.stop_stubs[i];
    x64::patch_rel32(g.code, stub.field, g.code.pos);
    emit_stop_question(stub.line);
    x64::patch_rel32(g.code, x64::jcc_rel32(g.code, Cond::e), stub.resume);
    x64::ret(g.code);
  }
}

// Compiles «name(a,b,...)»: the name is looked up among the instruction rows
// of the symbol table, the arguments are loaded into the argument registers
// and the routine is called through its routine-table slot (a record-word
// instruction is compiled in place instead).
bool compile_call(string_view text) {
  const size_t open = text.find('(');
  if (open == string_view::npos) return fail("Unknown function/instruction '", text, "'!");
  const string_view name = text.substr(0, open);
  char args_buf[kTextCapacity];
  size_t args_len = 0;
  for (char c : text.substr(open + 1))
    if (c != ')') args_buf[args_len++] = c;
  const string_view args(args_buf, args_len);
  if (name.empty()) return fail("Square brackets '[' exected but round brackets '(' found instead!");
  const int row = instruction_row_named(name);
  if (row < 0) return fail("Unknown function/instruction '", name, "'!");
  const string_view count_text(g.row_text[row] + g.row_count_at[row], g.row_count_len[row]);
  const int32_t count = g.row_count[row];
  int32_t argc = 0;
  if (!args.empty()) argc = 1 + int32_t(std::count(args.begin(), args.end(), ','));
  if (argc != count) return fail("'", name, "' requires ", count_text, " parameter(s)!");
  Operand ops[5];
  size_t start = 0;
  for (int32_t k = 0; k < argc; ++k) {
    const size_t end = std::min(args.find(',', start), args.size());
    const string_view arg = args.substr(start, end - start);
    const ReadResult r = read_operand(arg, ops[k]);
    if (r == ReadResult::unknown) return fail("Unknown parameter '", strip_mark(arg), "'!");
    if (r == ReadResult::refused) return false;
    start = end + 1;
  }
  const uint32_t slot = g.row_slot[row];
  const Routine routine = routine_in_slot(slot);
  if (!routine) return fail("Unknown function/instruction '", name, "'!");
  if (const RecordWord* w = record_word_of(routine); w && argc == (w->op == x64::WordOp::get ? 1 : 2)) {
    compile_record_word(*w, ops);
    return true;
  }
  if (compile_own_vector_update(routine, argc, ops) || compile_own_friction(routine, argc, ops)) return true;
  for (int32_t k = 0; k < argc; ++k) load_operand(kArgRegs[k], ops[k]);
  x64::call_abs(g.code, slot);
  if (routine == routines::execute) emit_stop_check();
  if (slot == g.visual_picked_slot) brain_compile.picking_flag = true;
  return true;
}

// ---- Operators -------------------------------------------------------------

Cond condition_of(uint8_t op) {
  switch (op) {
    case kOpEqual: return Cond::e;
    case kOpDiffer: return Cond::ne;
    case kOpLess: return Cond::l;
    case kOpGreater: return Cond::g;
    case kOpLessEqual: return Cond::le;
    default: return Cond::ge;
  }
}

bool is_comparison(uint8_t op) {
  return op == kOpEqual || op == kOpDiffer || op == kOpLess || op == kOpGreater || op == kOpLessEqual ||
         op == kOpGreaterEqual;
}

Alu alu_of(uint8_t op) {
  switch (op) {
    case '-': return Alu::sub;
    case '+': return Alu::add;
    case kOpOr: return Alu::or_;
    case kOpAnd: return Alu::and_;
    case kOpXor: return Alu::xor_;
    default: return Alu::cmp;
  }
}

// The condition that holds for b ? a when cc holds for a ? b.
Cond swapped(Cond cc) {
  switch (cc) {
    case Cond::l: return Cond::g;
    case Cond::g: return Cond::l;
    case Cond::le: return Cond::ge;
    case Cond::ge: return Cond::le;
    default: return cc;  // equal and differ are symmetric
  }
}

// After a compare: eax := 1 when cc holds, else 0.
void emit_comparison_result(Cond cc) {
  g.comparison_cond = cc;
  g.comparison_setcc = g.code.pos;
  g.comparison_listing = g.code.listing ? g.code.listing->size() : 0;
  x64::setcc_al(g.code, g.comparison_cond);
  x64::movzx_eax_al(g.code);
  g.comparison_end = g.code.pos;
}

// The right operand of a two-operand form: op eax, operand.
void alu_eax_operand(Alu alu, const Operand& r) {
  if (r.kind == Kind::constant) x64::alu_eax_imm(g.code, alu, r.value);
  else if (r.kind == Kind::variable) x64::alu_eax_var(g.code, alu, r.value);
  else x64::alu_eax_abs(g.code, alu, uint32_t(r.value));
}

// ecx := the right operand's value, negation included.
void load_ecx(const Operand& r) { load_operand(Reg::ecx, r); }

// Compiles «left op right» into eax.
bool compile_pair(string_view left, uint8_t op, string_view right, string_view pair) {
  Operand l, r;
  if (read_operand(left, l) != ReadResult::ok) return false;
  if (right.empty()) return fail("Variable (or value, or function) expected: ", pair);
  if (read_operand(right, r) != ReadResult::ok) return false;
  if (r.kind == Kind::element) return fail("Variable 'element' must be left operand");
  // The right operand still in eax: an operator whose sides may change places
  // (a wrapping sum or product, a bitwise one, a comparison with its sides
  // swapped) takes the left operand as its second one, without a reload.
  if (eax_holds(r) && !r.negate && l.kind != Kind::element && !(l.negate && l.kind != Kind::constant) &&
      op != '-' && op != '/') {
    take_back_store(r);
    if (op == '*') {
      if (l.kind == Kind::constant) x64::imul_eax_imm(g.code, l.value);
      else if (l.kind == Kind::variable) x64::imul_eax_var(g.code, l.value);
      else x64::imul_eax_abs(g.code, uint32_t(l.value));
      return true;
    }
    alu_eax_operand(is_comparison(op) ? Alu::cmp : alu_of(op), l);
    if (is_comparison(op)) emit_comparison_result(swapped(condition_of(op)));
    return true;
  }
  load_operand(Reg::eax, l);
  const bool neg = r.negate && r.kind != Kind::constant;
  if (op == '/') {
    if (r.kind == Kind::constant && r.value == 0) {
      x64::mov_reg_imm(g.code, Reg::eax, INT32_MAX);
    } else if (r.kind == Kind::constant && r.value == -1) {
      x64::neg_reg(g.code, Reg::eax);
    } else if (r.kind == Kind::constant) {
      x64::mov_reg_imm(g.code, Reg::ecx, r.value);
      x64::cdq(g.code);
      x64::idiv_ecx(g.code);
    } else {
      load_ecx(r);
      x64::divide_eax_by_ecx(g.code);
    }
    return true;
  }
  if (op == '*') {
    if (r.kind == Kind::constant) x64::imul_eax_imm(g.code, r.value);
    else if (r.kind == Kind::variable) x64::imul_eax_var(g.code, r.value);
    else x64::imul_eax_abs(g.code, uint32_t(r.value));
    if (neg) x64::neg_reg(g.code, Reg::eax);
    return true;
  }
  if (op == '-' || op == '+') {
    Alu alu = alu_of(op);
    // a - (-b) is a + b and a + (-b) is a - b, also when the values wrap.
    if (neg) alu = (alu == Alu::sub) ? Alu::add : Alu::sub;
    alu_eax_operand(alu, r);
    return true;
  }
  const Alu alu = is_comparison(op) ? Alu::cmp : alu_of(op);
  if (neg) {
    load_ecx(r);
    x64::alu_eax_ecx(g.code, alu);
  } else {
    alu_eax_operand(alu, r);
  }
  if (is_comparison(op)) emit_comparison_result(condition_of(op));
  return true;
}

// ---- Expressions -----------------------------------------------------------

struct Reduced {
  int reductions = 0;
  bool negated_ref = false;  // the text ended as a negated slot reference
};

bool compile_expression(string_view src, Reduced& out);

// What the reduction of a sub-text leaves: a reference to the slot holding
// its value, with the minus mark when the value in eax was negated after it.
void result_ref(const Reduced& sub, char (&buf)[4], string_view& ref) {
  slot_ref_text(g.next_slot - 1, sub.negated_ref, buf, ref);
}

enum class Step { none, done, error };

// 1. The first call argument that contains an operator and no call opening.
Step reduce_argument(TextValue& t) {
  const string_view s = view(t);
  const uint8_t* const cls = kArgumentClasses.of;
  for (size_t i = 0; i < s.size(); ++i) {
    if (!(cls[uint8_t(s[i])] & (kArgOpen | kArgComma))) continue;
    // The argument runs to the next "," or ")"; without one after i there is
    // none after any later "(" or "," either.
    size_t end = i + 1;
    uint8_t inside = 0;
    for (; end < s.size() && !(cls[uint8_t(s[end])] & (kArgComma | kArgClose)); ++end) inside |= cls[uint8_t(s[end])];
    if (end == s.size()) return Step::none;
    if ((inside & kArgOpen) || !(inside & kArgOperator)) continue;
    const string_view arg = s.substr(i + 1, end - i - 1);
    Reduced sub;
    if (!compile_expression(arg, sub)) return Step::error;
    char buf[4];
    string_view ref;
    result_ref(sub, buf, ref);
    replace_range(t, int32_t(i + 1), int32_t(end), ref);
    return Step::done;
  }
  return Step::none;
}

// 2. The innermost call: the first ")" and the last "(" before it.
Step reduce_call(TextValue& t) {
  const string_view s = view(t);
  const size_t close = s.find(')');
  if (close == string_view::npos) return Step::none;
  const size_t open = s.rfind('(', close);
  if (open == string_view::npos) return Step::none;
  size_t name = open;
  while (name > 0 && is_name_char(uint8_t(s[name - 1]))) --name;
  char call[kTextCapacity];
  const size_t n = close + 1 - name;
  std::memcpy(call, s.data() + name, n);
  if (!compile_call(string_view(call, n))) return Step::error;
  return store_and_replace(t, int32_t(name), int32_t(close + 1)) ? Step::done : Step::error;
}

// 3. The innermost square-bracket group.
Step reduce_bracket(TextValue& t) {
  const string_view s = view(t);
  const size_t close = s.find(']');
  if (close == string_view::npos) return Step::none;
  const size_t open = s.rfind('[', close);
  if (open == string_view::npos) return Step::none;
  char inner[kTextCapacity];
  const size_t n = close - open - 1;
  std::memcpy(inner, s.data() + open + 1, n);
  Reduced sub;
  if (!compile_expression(string_view(inner, n), sub)) return Step::error;
  if (sub.reductions == 0) return store_and_replace(t, int32_t(open), int32_t(close + 1)) ? Step::done : Step::error;
  char buf[4];
  string_view ref;
  result_ref(sub, buf, ref);
  replace_range(t, int32_t(open), int32_t(close + 1), ref);
  return Step::done;
}

// 4. The leftmost operator of the most tightly binding level present.
Step reduce_operator(TextValue& t) {
  const string_view s = view(t);
  // One reading of the text tells which levels are present.
  uint32_t present = 0;
  for (char c : s) present |= kLevelBits.bits[uint8_t(c)];
  if (present != 0) {
    const uint8_t op = kLevels[std::countr_zero(present)];
    const size_t at = s.find(char(op));
    size_t from = at, to = at + 1;
    while (from > 0 && !is_operator(uint8_t(s[from - 1]))) --from;
    while (to < s.size() && !is_operator(uint8_t(s[to]))) ++to;
    char pair[kTextCapacity];
    std::memcpy(pair, s.data() + from, to - from);
    const string_view p(pair, to - from);
    if (!compile_pair(p.substr(0, at - from), op, p.substr(at - from + 1), p)) return Step::error;
    return store_and_replace(t, int32_t(from), int32_t(to)) ? Step::done : Step::error;
  }
  return Step::none;
}

// Emits code that leaves the value of the expression text in eax.
bool compile_expression(string_view src, Reduced& out) {
  TextValue t;
  assign(t, src);
  out = Reduced{};
  for (;;) {
    Step st = reduce_argument(t);
    if (st == Step::none) st = reduce_call(t);
    if (st == Step::none) st = reduce_bracket(t);
    if (st == Step::none) st = reduce_operator(t);
    if (st == Step::error) return false;
    if (st == Step::none) break;
    ++out.reductions;
    if (g.code.full) return fail(kCodeAreaFull);
  }
  const string_view s = view(t);
  if (out.reductions == 0) {
    Operand op;
    if (read_operand(s, op) != ReadResult::ok) return false;
    load_operand(Reg::eax, op);
  } else if (s.size() == size_t(kSlotRefLen) + 1 && uint8_t(s[0]) == kMinusMark && uint8_t(s[1]) == kSlotRef) {
    x64::neg_reg(g.code, Reg::eax);
    out.negated_ref = true;
  }
  return true;
}

// ---- Lines -----------------------------------------------------------------

bool is_declaration(string_view line, int& kind, size_t& keyword_len) {
  if (starts_with(line, "var ")) {
    kind = 0;
    keyword_len = 4;
    return true;
  }
  if (!starts_with(line, "user") || line.size() < 8) return false;
  static constexpr string_view kKinds[] = {"ele ", "int ", "met ", "deg ", "vel ", "spi "};
  for (int k = 0; k < 6; ++k) {
    if (line.substr(4, 4) == kKinds[k]) {
      kind = k + 1;
      keyword_len = 8;
      return true;
    }
  }
  return false;
}

// Line normalisation: lower case with tabs as blanks, cut at the first ";",
// trimmed.
void normalise(string_view raw, TextValue& out) {
  const uint8_t* const src = reinterpret_cast<const uint8_t*>(raw.data());
  size_t a = 0, b = raw.size();
  if (const void* semi = std::memchr(src, ';', b)) b = size_t(static_cast<const uint8_t*>(semi) - src);
  while (a < b && (src[a] == ' ' || src[a] == '\t')) ++a;
  while (b > a && (src[b - 1] == ' ' || src[b - 1] == '\t')) --b;
  uint8_t* const dst = out.bytes;
  size_t i = a;
  // Eight bytes at a time: A to Z get bit 5, tabs become blanks.
  constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u, kLows = ~kHighs;
  for (; i + 8 <= b; i += 8) {
    uint64_t w;
    std::memcpy(&w, src + i, 8);
    const uint64_t low = w & kLows;
    const uint64_t upper = (low + kOnes * (0x80 - 'A')) & ~(low + kOnes * (0x80 - 'Z' - 1)) & ~w & kHighs;
    w |= upper >> 2;
    const uint64_t t = w ^ (kOnes * '\t');
    const uint64_t tabs = ~(((t & kLows) + kLows) | t) & kHighs;
    w ^= (tabs >> 7) * ('\t' ^ ' ');
    std::memcpy(dst + (i - a), &w, 8);
  }
  for (; i < b; ++i) {
    const uint8_t c = src[i];
    dst[i - a] = uint8_t(c - 'A') < 26 ? uint8_t(c + 32) : c == '\t' ? uint8_t(' ') : c;
  }
  out.len = int32_t(b - a);
}

void blank_filled(string_view label, uint8_t (&name)[16]) {
  std::memset(name, ' ', 16);
  std::memcpy(name, label.data(), std::min<size_t>(label.size(), 16));
}

bool string_statement(const TextValue& line) {
  static constexpr string_view kNames[] = {"run(", "run_task(", "play(", "play_task(", "globals_save(",
                                           "globals_load("};
  const string_view s = view(line);
  int which = -1;
  for (int k = 0; k < 6 && which < 0; ++k)
    if (starts_with(s, kNames[k])) which = k;
  if (which < 0) return fail("Unknown instruction!");
  TextValue text;
  text_copy(text, line);
  // Paths of the files it plays, saves and loads name the base folder as
  // "./"; the "./" of a "../" stays what it is.
  if (which >= 2) expand_base_folder_forms(text);
  // The literal: every character between a pair of double quotes, joined.
  TextValue literal, first;
  literal.len = first.len = 0;
  bool inside = false;
  int pairs = 0;
  for (int32_t i = 0; i < text.len; ++i) {
    const uint8_t c = text.bytes[i];
    if (c == '"') {
      if (inside) ++pairs;
      inside = !inside;
      continue;
    }
    if (!inside) continue;
    literal.bytes[literal.len++] = c;
    if (pairs == 0) first.bytes[first.len++] = c;
  }
  if ((which == 2 || which == 3) && !file_exists(first)) return fail("File not found!");
  const uint32_t need = uint32_t(literal.len) + 1;
  if (need > area_size(Area::string_pool) - g.string_fill) return fail("The string pool is full!");
  uint8_t* pool = area_base(Area::string_pool) + g.string_fill;
  std::memcpy(pool, literal.bytes, size_t(literal.len));
  pool[literal.len] = 0;
  const uint32_t addr = arena_addr(pool);
  g.string_fill += need;
  static constexpr StringRoutine kRoutine[] = {StringRoutine::run_program,  StringRoutine::run_program,
                                               StringRoutine::play_video,   StringRoutine::play_video,
                                               StringRoutine::save_globals, StringRoutine::load_globals};
  x64::mov_reg_imm(g.code, Reg::edi, int32_t(addr));
  if (which < 4) x64::mov_reg_imm(g.code, Reg::esi, which & 1);
  x64::call_abs(g.code, string_routine_slot_addr(kRoutine[which]));
  return true;
}

// Replaces every occurrence of from by the byte to, leftmost first, as
// text_replace does, but in place: the text only shrinks, so the bytes
// before the first occurrence stay where they are and the rest moves left.
void replace_by_byte(TextValue& t, string_view from, uint8_t to) {
  const size_t n = size_t(t.len), m = from.size();
  const uint8_t first = uint8_t(from[0]);
  uint8_t* const b = t.bytes;
  size_t r = 0;
  for (;;) {
    if (r + m > n) return;
    const void* hit = std::memchr(b + r, first, n - m + 1 - r);
    if (!hit) return;
    r = size_t(static_cast<const uint8_t*>(hit) - b);
    if (std::memcmp(b + r, from.data(), m) == 0) break;
    ++r;
  }
  size_t w = r;
  while (r + m <= n) {
    if (b[r] == first && std::memcmp(b + r, from.data(), m) == 0) {
      b[w++] = to;
      r += m;
    } else {
      b[w++] = b[r++];
    }
  }
  while (r < n) b[w++] = b[r++];
  t.len = int32_t(w);
}

// The operator words of a line: bit 0 ") editor", 1 " and ", 2 " or ",
// 3 " xor ". Found at the blanks of the line.
unsigned operator_words(const TextValue& t) {
  const uint8_t* const b = t.bytes;
  const size_t len = size_t(t.len);
  const auto has = [&](size_t at, string_view w) {
    return at + w.size() <= len && std::memcmp(b + at, w.data(), w.size()) == 0;
  };
  unsigned words = 0;
  for (const void* hit = std::memchr(b, ' ', len); hit;) {
    const size_t i = size_t(static_cast<const uint8_t*>(hit) - b);
    switch (i + 1 < len ? b[i + 1] : 0) {
      case 'e':
        if (i > 0 && b[i - 1] == ')' && has(i + 1, "editor")) words |= 1;
        break;
      case 'a':
        if (has(i + 1, "and ")) words |= 2;
        break;
      case 'o':
        if (has(i + 1, "or ")) words |= 4;
        break;
      case 'x':
        if (has(i + 1, "xor ")) words |= 8;
        break;
      default: break;
    }
    hit = i + 1 < len ? std::memchr(b + i + 1, ' ', len - i - 1) : nullptr;
  }
  return words;
}

// The comparison pair that two neighbouring bytes form, as a bit: 0 "<=",
// 1 "=<", 2 ">=", 3 "=>", 4 "<>", 5 "><"; 0 for none.
unsigned comparison_pair(uint8_t a, uint8_t b) {
  if (a == '<') return b == '=' ? 1u : b == '>' ? 16u : 0u;
  if (a == '>') return b == '=' ? 4u : b == '<' ? 32u : 0u;
  if (a == '=') return b == '<' ? 2u : b == '>' ? 8u : 0u;
  return 0;
}

// The preparation of a statement line: operator words and comparison pairs
// become single bytes, blanks go, unary minus signs are marked, brackets must
// nest. began_if tells whether the line began with "if ". The rewrites are
// made in place, one pass each, in this order (the order decides which of
// two overlapping forms wins); a rewrite whose form the line does not hold
// is skipped: no rewrite makes a form that was not there before it, since
// none of the bytes it writes is part of a later form.
bool prepare(const TextValue& line, TextValue& out, bool& began_if) {
  const uint8_t* src = line.bytes;
  int32_t len = line.len;
  if (const unsigned words = operator_words(line)) {
    text_copy(out, line);
    if (words & 1) replace_by_byte(out, ") editor", ')');
    if (words & 2) replace_by_byte(out, " and ", kOpAnd);
    if (words & 4) replace_by_byte(out, " or ", kOpOr);
    if (words & 8) replace_by_byte(out, " xor ", kOpXor);
    src = out.bytes;
    len = out.len;
  }
  began_if = starts_with(string_view(reinterpret_cast<const char*>(src), size_t(len)), "if ");
  // Blanks go and minus signs are marked; the pairs and the bracket nesting
  // of the result are noted on the way (neither changes the brackets).
  uint8_t stack[kTextCapacity];
  int depth = 0;
  bool nested = true;
  unsigned pairs = 0;
  int32_t n = 0;
  for (int32_t i = 0; i < len; ++i) {
    const uint8_t c = src[i];
    if (c == ' ') continue;
    if (c == '-' && n > 0) {
      const uint8_t p = out.bytes[n - 1];
      if (p == '#') {
        out.bytes[n - 1] = '\\';
        continue;
      }
      if (p == '=' || p == '<' || p == '>' || p == '/' || p == '*' || p == '-' || p == '+' || p == kOpOr ||
          p == kOpAnd || p == kOpXor || p == '(' || p == '[' || p == ',') {
        out.bytes[n++] = kMinusMark;
        continue;
      }
    }
    if (c == '(' || c == '[') {
      stack[depth++] = c;
    } else if (c == ')' || c == ']') {
      if (depth == 0 || stack[depth - 1] != (c == ')' ? '(' : '[')) nested = false;
      else --depth;
    } else if ((c == '=' || c == '<' || c == '>') && n > 0) {
      pairs |= comparison_pair(out.bytes[n - 1], c);
    }
    out.bytes[n++] = c;
    if (!nested) break;
  }
  out.len = n;
  if (!nested || depth != 0) return fail("Brackets nesting error!");
  if (pairs & 1) replace_by_byte(out, "<=", kOpLessEqual);
  if (pairs & 2) replace_by_byte(out, "=<", kOpLessEqual);
  if (pairs & 4) replace_by_byte(out, ">=", kOpGreaterEqual);
  if (pairs & 8) replace_by_byte(out, "=>", kOpGreaterEqual);
  if (pairs & 16) replace_by_byte(out, "<>", kOpDiffer);
  if (pairs & 32) replace_by_byte(out, "><", kOpDiffer);
  g.next_slot = 0;
  return true;
}

bool pop_block(int32_t& pos) {
  if (g.control_top == 0) return fail("If...endif nesting error!");
  pos = g.control[--g.control_top];
  if (pos == kSentinel) return fail("If...endif nesting error!");
  return true;
}

bool push_block(int32_t pos) {
  if (g.control_top >= kControlStackEntries) return fail("Too many nested if blocks!");
  g.control[g.control_top++] = pos;
  return true;
}

// True when the code of an if's condition ends with a comparison whose 0 or
// 1 was stored in a temporary and nothing else: cmp, setcc, movzx, store.
bool condition_just_stored() {
  return !g.code.full && g.code.pos == g.eax_slot_end && g.eax_slot_store == g.comparison_end;
}

// A statement's value is in eax; the store of it into its temporary, when
// that was the last code, is taken back: nothing reads that slot.
void drop_final_store() {
  if (g.keep_every_store || g.code.full || g.code.pos != g.eax_slot_end) return;
  g.code.pos = g.eax_slot_store;
  if (g.code.listing) g.code.listing->resize(g.eax_slot_listing);
  g.eax_slot_end = UINT32_MAX;
}

Cond opposite(Cond cc) {
  switch (cc) {
    case Cond::e: return Cond::ne;
    case Cond::ne: return Cond::e;
    case Cond::l: return Cond::ge;
    case Cond::ge: return Cond::l;
    case Cond::le: return Cond::g;
    case Cond::g: return Cond::le;
    case Cond::ae: break;  // no comparison of the language compiles to it
  }
  return Cond::e;
}

bool compile_statement(const TextValue& p, bool began_if) {
  const string_view s = view(p);
  Reduced r;
  if (began_if) {
    if (!compile_expression(s.substr(2), r)) return false;
    if (condition_just_stored()) {
      // The comparison's flags decide the jump (setcc, movzx and the store
      // leave them as the compare set them). Its 0 or 1 is never read by
      // this brain, so unless another brain may read the slot after running
      // this one through execute, the code that stores it is taken back.
      if (!g.keep_every_store) {
        g.code.pos = g.comparison_setcc;
        if (g.code.listing) g.code.listing->resize(g.comparison_listing);
      }
      return push_block(int32_t(x64::jcc_rel32(g.code, opposite(g.comparison_cond))) + 4);
    }
    x64::test_eax_eax(g.code);
    return push_block(int32_t(x64::jz_rel32(g.code)) + 4);
  }
  if (s == "else") {
    const uint32_t field = x64::jmp_rel32(g.code);
    int32_t open;
    if (!pop_block(open)) return false;
    x64::patch_rel32(g.code, uint32_t(open) - 4, g.code.pos);
    g.eax_var_end = UINT32_MAX;  // the jump comes here with another eax
    return push_block(int32_t(field) + 4);
  }
  if (s == "endif") {
    int32_t open;
    if (!pop_block(open)) return false;
    x64::patch_rel32(g.code, uint32_t(open) - 4, g.code.pos);
    g.eax_var_end = UINT32_MAX;  // the jump comes here with another eax
    return true;
  }
  const size_t eq = s.find('=');
  if (eq != string_view::npos) {
    const size_t eq2 = s.find('=', eq + 1);
    const string_view value = s.substr(eq + 1, (eq2 == string_view::npos ? s.size() : eq2) - eq - 1);
    if (!value.empty()) {
      const string_view target = s.substr(0, eq);
      Operand t;
      if (read_operand(target, t) != ReadResult::ok) return false;
      if (t.kind != Kind::variable || t.negate) return fail("'", strip_mark(target), "' is not a variable and cannot be assigned!");
      if (!compile_expression(value, r)) return false;
      drop_final_store();
      x64::mov_var_eax(g.code, t.value);
      g.eax_var = t.value;
      g.eax_var_end = g.code.pos;
      return true;
    }
    if (!compile_expression(s.substr(0, eq), r)) return false;
    drop_final_store();
    return true;
  }
  if (!compile_expression(s, r)) return false;
  drop_final_store();
  return true;
}

bool compile_label_line(string_view label) {
  if (label.size() > 16) return fail("Labels can't be longer than 16 characters");
  uint8_t name[16];
  blank_filled(label, name);
  for (int i = 0; i < g.label_count; ++i)
    if (std::memcmp(g.labels[i].name, name, 16) == 0) return fail("Label already defined");
  if (g.label_count >= kLabelsPerBrain) return fail("Too many labels: a brain may define 102!");
  Label& l = g.labels[g.label_count++];
  std::memcpy(l.name, name, 16);
  l.pos = g.code.pos;
  g.eax_var_end = UINT32_MAX;  // a goto comes here with another eax
  return true;
}

// A goto forward is a plain jump. A goto back to a label already defined is
// checked: while the watch word is clear the compare's jump is the goto
// itself; when it is set the question follows, and then the goto again or the
// return.
bool compile_goto_line(string_view label) {
  if (label.size() > 16) return fail("Labels can't be longer than 16 characters");
  if (g.goto_count >= kGotosPerBrain) return fail("Too many goto statements in one brain!");
  GotoSite& site = g.gotos[g.goto_count++];
  blank_filled(label, site.name);
  site.line = g.line_number;
  site.checked_field = kNoField;
  bool backward = false;
  for (int i = 0; i < g.label_count && !backward; ++i) backward = std::memcmp(g.labels[i].name, site.name, 16) == 0;
  if (!backward || brain_compile.stop_checks_omitted) {
    site.field = x64::jmp_rel32(g.code);
    return true;
  }
  x64::cmp_abs_zero(g.code, stop_watch_addr());
  site.field = x64::jcc_rel32(g.code, Cond::e);
  emit_stop_question(g.line_number);
  site.checked_field = x64::jcc_rel32(g.code, Cond::e);
  x64::ret(g.code);
  return true;
}

// One normalised, non-empty line.
bool compile_line(const TextValue& line) {
  g.eax_slot_end = UINT32_MAX;
  g.comparison_end = UINT32_MAX;
  const string_view s = view(line);
  int kind;
  size_t keyword;
  if (g.editor) {
    if (s.find('"') != string_view::npos || starts_with(s, "goto ")) return true;
    if (is_declaration(s, kind, keyword)) return true;
    if (s.back() == ':') return compile_label_line(s.substr(0, s.size() - 1));
    if (s.size() < 8 || s.substr(s.size() - 8) != ") editor") return true;
    // An editor statement: a call whose errors are dropped.
    const uint32_t start = g.code.pos;
    TextValue p;
    bool began_if;
    if (prepare(line, p, began_if) && compile_call(view(p))) return true;
    g.failed = false;
    brain_compile.error_text.len = 0;
    g.code.pos = start;
    return true;
  }
  if (s.find('"') != string_view::npos) return string_statement(line);
  if (is_declaration(s, kind, keyword)) return true;
  if (starts_with(s, "goto ")) return compile_goto_line(s.substr(5));
  if (s.back() == ':') return compile_label_line(s.substr(0, s.size() - 1));
  TextValue p;
  bool began_if;
  if (!prepare(line, p, began_if)) return false;
  return compile_statement(p, began_if);
}

// ---- Brains ----------------------------------------------------------------

void prepare_rows() {
  if (g.rows_ready) return;
  const InstructionEntry* e = instruction_entries();
  for (int i = 0; i < kInstructionCount; ++i) {
    const int n = std::snprintf(g.row_text[i], sizeof g.row_text[i], "%s%u", e[i].text, e[i].routine);
    g.row_len[i] = uint8_t(n);
    const string_view row(g.row_text[i], g.row_len[i]);
    const string_view name = row_field(row, 2), count = row_field(row, 3);
    g.row_name_at[i] = uint8_t(name.data() - row.data());
    g.row_name_len[i] = uint8_t(name.size());
    g.row_count_at[i] = uint8_t(count.data() - row.data());
    g.row_count_len[i] = uint8_t(count.size());
    g.row_count[i] = to_int(count);
    g.row_slot[i] = uint32_t(to_int(row_field(row, 5)));
  }
  std::fill(g.by_name, g.by_name + kNameSlots, int16_t(0));
  for (int i = 0; i < kInstructionCount; ++i) {
    for (uint32_t k = name_hash(row_name(i));; ++k) {
      int16_t& slot = g.by_name[k & (kNameSlots - 1)];
      if (slot != 0 && row_name(slot - 1) == row_name(i)) break;
      if (slot == 0) {
        slot = int16_t(i + 1);
        break;
      }
    }
  }
  g.visual_picked_slot = routine_slot_addr(instruction_find("visual_picked"));
  g.rows_ready = true;
}

string_view file_name_part(string_view path) {
  const size_t p = path.find_last_of("/\\");
  return p == string_view::npos ? path : path.substr(p + 1);
}

void set_row(int32_t i, string_view s) { assign(text_values.list_array[i], s); }

// A brain file's bytes as read once for its checksum, its scan and both
// readings of the compiler; a file that could not be held (too large, or not
// readable as a whole) is read from its path line by line instead.
struct BrainText {
  const uint8_t* data = nullptr;
  size_t size = 0;
  bool held = false;
};

// The lines of one brain, from the held bytes or from the file.
struct BrainLines {
  const TextValue& path;
  const BrainText& text;
  LineCursor cursor{nullptr, 0, 0};

  bool open() {
    if (text.held) {
      cursor = LineCursor{text.data, text.size, 0};
      return true;
    }
    if (!open_read(kBrainFile, path)) return false;
    select_input(kBrainFile);
    return true;
  }
  // The next line, valid until the next call; returns the end-of-file flag.
  bool next(string_view& out) {
    if (text.held) return next_line_view(cursor, out);
    out = view(line_input());
    return file_state.end_of_file;
  }
  void close() {
    if (text.held) return;
    deselect_input();
    file_close(kBrainFile);
  }
};

// The first reading: every declaration becomes a row "kind|name|offset".
bool collect_declarations(const TextValue& path, const BrainText& text) {
  g.variable_count = 0;
  set_row(kElementRow, "0|element|0");
  set_row(kFirstVariableRow, "*end*");
  BrainLines lines{path, text};
  if (!lines.open()) return fail("Brain not found (", file_name_part(view(path)), ")!");
  TextValue line;
  bool ok = true;
  for (;;) {
    string_view raw;
    const bool last = lines.next(raw);
    // Only a line whose first byte after the blanks is a v or a u can be a
    // declaration; any other is left as it is.
    size_t first = 0;
    while (first < raw.size() && (raw[first] == ' ' || raw[first] == '\t')) ++first;
    const uint8_t lead = first < raw.size() ? uint8_t(raw[first]) | 0x20 : 0;
    if (lead != 'v' && lead != 'u') {
      if (last) break;
      continue;
    }
    // Cut at the first ";", trimmed and in lower case: the same text as the
    // normalisation of the compiling reading gives.
    normalise(raw, line);
    int kind;
    size_t keyword;
    if (line.len > 0 && is_declaration(view(line), kind, keyword)) {
      if (g.variable_count + 1 >= kVariablesPerBrain) {
        ok = fail("Too many variables defined!");
        break;
      }
      string_view name = view(line).substr(keyword);
      name = name.substr(0, name.find('='));
      while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
      while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
      // "kind|name|offset"; the kind is one digit, the offset a positive number.
      char row[kTextCapacity + 32];
      size_t n = 0;
      row[n++] = char('0' + kind);
      row[n++] = '|';
      std::memcpy(row + n, name.data(), name.size());
      n += name.size();
      row[n++] = '|';
      char digits[12];
      int d = 0;
      for (uint32_t v = kOffsetFirstVariable - 4u * uint32_t(g.variable_count); d == 0 || v != 0; v /= 10)
        digits[d++] = char('0' + v % 10);
      while (d > 0) row[n++] = digits[--d];
      set_row(kFirstVariableRow + g.variable_count, string_view(row, n));
      note_variable_name(g.variable_count);
      ++g.variable_count;
      set_row(kFirstVariableRow + g.variable_count, "*end*");
    }
    if (last) break;
  }
  lines.close();
  return ok;
}

bool resolve_gotos() {
  for (int i = 0; i < g.goto_count; ++i) {
    const GotoSite& site = g.gotos[i];
    const Label* target = nullptr;
    for (int k = 0; k < g.label_count && !target; ++k)
      if (std::memcmp(g.labels[k].name, site.name, 16) == 0) target = &g.labels[k];
    string_view label(reinterpret_cast<const char*>(site.name), 16);
    while (!label.empty() && label.back() == ' ') label.remove_suffix(1);
    if (!target) {
      char num[16];
      g.error_line = site.line;
      return fail("goto ", label, " (", decimal(site.line, num), ")|Label '", label, "' is not defined in this brain!");
    }
    x64::patch_rel32(g.code, site.field, target->pos);
    if (site.checked_field != kNoField) x64::patch_rel32(g.code, site.checked_field, target->pos);
  }
  return true;
}

// Puts the line's context in front of the error text: the normalised line,
// " (", its number, ")|". A line too long to leave room for the message (and
// for the element's name in the message box) is shortened, so that the
// message itself is always shown.
void add_line_context(const TextValue& line) {
  TextValue msg;
  text_copy(msg, brain_compile.error_text);
  char num[16];
  const string_view number = decimal(g.line_number, num);
  const int32_t tail = int32_t(number.size()) + 3 + msg.len;
  constexpr int32_t kBudget = int32_t(kErrorTextLimit);
  string_view shown = view(line);
  const bool cut = int32_t(shown.size()) + tail > kBudget;
  if (cut) shown = shown.substr(0, size_t(std::max<int32_t>(kBudget - tail - 3, 40)));
  fail(shown, cut ? "..." : "", " (", number, ")|", view(msg));
}

// Compiles one brain at the emit position. On return the error text is empty
// when the brain compiled, otherwise it holds the message.
bool compile_brain(const TextValue& path, const BrainText& text, int32_t element) {
  brain_compile.error_text.len = 0;
  g.failed = false;
  g.element = element;
  g.eax_var_end = UINT32_MAX;
  g.label_count = 0;
  g.goto_count = 0;
  g.stop_stub_count = 0;
  g.control_top = 0;
  g.line_number = 0;
  g.error_line = 0;
  if (!text.held && !file_exists(path)) return fail("Brain not found (", file_name_part(view(path)), ")!");
  if (!g.rows_in_table) {
    for (int i = 0; i < kInstructionCount; ++i) set_row(i, string_view(g.row_text[i], g.row_len[i]));
    g.rows_in_table = true;
  }
  set_row(kInstructionCount, "*end*");
  if (!collect_declarations(path, text)) return false;
  push_block(kSentinel);
  BrainLines lines{path, text};
  if (!lines.open()) return fail("Brain not found (", file_name_part(view(path)), ")!");
  TextValue line;
  bool ok = true;
  for (;;) {
    string_view raw;
    const bool last = lines.next(raw);
    ++g.line_number;
    normalise(raw, line);
    if (line.len > 0) {
      if (g.dump) {
        char head[32];
        std::snprintf(head, sizeof head, "; (%d) ", g.line_number);
        x64::listing_note(g.code, std::string(head) + text_string(line));
      }
      ok = compile_line(line);
      if (ok && g.code.full) ok = fail(kCodeAreaFull);
      if (!ok) {
        g.error_line = g.line_number;
        if (text_view(brain_compile.error_text) != "If...endif nesting error!") add_line_context(line);
        break;
      }
    }
    if (last) break;
  }
  lines.close();
  if (!ok) return false;
  // Every block is closed when the top of the control stack is the sentinel.
  if (g.control_top != 1 || g.control[0] != kSentinel) return fail("If...endif nesting error!");
  g.control_top = 0;
  x64::ret(g.code);
  emit_stop_stubs();
  if (g.code.full) return fail(kCodeAreaFull);
  return resolve_gotos();
}

}  // namespace

// ---- The contract ------------------------------------------------------------

namespace brain_detail {
uint32_t compiled_entry[kElements];
bool code_runnable = false;
}  // namespace brain_detail

namespace {
// The wrapping sum of the little-endian 32-bit words of bytes; a tail of 1 to
// 3 bytes is ignored.
uint32_t word_sum(const uint8_t* bytes, size_t size) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 4 <= size; i += 4) {
    const uint8_t* w = bytes + i;
    sum += uint32_t(w[0]) | uint32_t(w[1]) << 8 | uint32_t(w[2]) << 16 | uint32_t(w[3]) << 24;
  }
  return sum;
}
}  // namespace

uint32_t brain_file_checksum(const TextValue& path) {
  const int32_t size = file_size(path);
  if (size < 4) return 0;
  uint8_t (&chunk)[sizeof g.file_chunk] = g.file_chunk;
  uint32_t sum = 0;
  const uint32_t words = uint32_t(size) / 4;
  for (uint32_t done = 0; done < words;) {
    const uint32_t take = std::min<uint32_t>(words - done, sizeof chunk / 4);
    std::memset(chunk, 0, take * 4);
    if (read_block(path, done * 4, take * 4, chunk) != 0) return 0;
    sum += word_sum(chunk, take * 4);
    done += take;
  }
  return sum;
}

namespace {
uint32_t code_limit() { return std::min<uint32_t>(kCodeAreaLimit, area_size(Area::code_area) - kCodeAreaReserve); }

// True when the brain file holds the word execute, in any letter case (a
// comment naming it counts too: the answer only has to be safe).
bool brain_file_mentions_execute(const TextValue& path) {
  static constexpr char kWord[] = "execute";
  constexpr int32_t kWordLength = 7;
  const int32_t size = file_size(path);
  uint8_t (&chunk)[sizeof g.file_chunk] = g.file_chunk;
  char last[kWordLength] = {};  // the last seven bytes read, oldest first
  for (int32_t done = 0; done < size;) {
    const int32_t take = std::min<int32_t>(size - done, int32_t(sizeof chunk));
    if (read_block(path, uint32_t(done), uint32_t(take), chunk) != 0) return true;
    for (int32_t i = 0; i < take; ++i) {
      std::memmove(last, last + 1, kWordLength - 1);
      last[kWordLength - 1] = char(std::tolower(chunk[i]));
      if (std::memcmp(last, kWord, kWordLength) == 0) return true;
    }
    done += take;
  }
  return false;
}

// The same answer for bytes held in memory (the engine runs in the C locale,
// where only A to Z have lower-case forms).
// The bytes are read eight at a time for an x or X, the word's rarest letter;
// only around one is the rest of the word compared.
bool brain_text_mentions_execute(const BrainText& text) {
  static constexpr char kWord[] = "execute";
  constexpr size_t kWordLength = 7;
  const auto lower = [](uint8_t c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : char(c); };
  const uint8_t* const d = text.data;
  const size_t n = text.size;
  if (n < kWordLength) return false;
  // An x at position j starts a candidate at j - 1.
  const auto word_at = [&](size_t j) {
    if (j == 0 || j - 1 + kWordLength > n) return false;
    for (size_t k = 0; k < kWordLength; ++k)
      if (lower(d[j - 1 + k]) != kWord[k]) return false;
    return true;
  };
  constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
  size_t j = 0;
  for (; j + 8 <= n; j += 8) {
    uint64_t w;
    std::memcpy(&w, d + j, 8);
    // Bytes equal to 'x' after setting bit 5 ('X' | 0x20 == 'x') become zero.
    const uint64_t v = (w | 0x2020202020202020u) ^ (kOnes * 'x');
    if (((v - kOnes) & ~v & kHighs) == 0) continue;
    for (size_t k = 0; k < 8; ++k)
      if ((d[j + k] | 0x20) == 'x' && word_at(j + k)) return true;
  }
  for (; j < n; ++j)
    if ((d[j] | 0x20) == 'x' && word_at(j)) return true;
  return false;
}

// A brain file larger than this is read from its path line by line, as any
// file the compiler cannot hold.
constexpr uint32_t kHeldBrainBytes = 1u << 20;

// What every compile starts with: the instruction rows ready, the code area
// writable and not runnable, the code buffer at its start and no entries.
void compile_start() {
  instruction_table_init();
  prepare_rows();
  brain_detail::code_runnable = false;
  code_area_writable();
  g.temp_base = arena_addr(area_base(Area::temporaries));
  g.code = x64::CodeBuffer{};
  g.code.base = area_base(Area::code_area);
  g.code.base_addr = arena_addr(g.code.base);
  g.code.limit = code_limit();
  g.entry_count = 0;
}

}  // namespace

void compile_all_brains(int32_t element_count) {
  if (element_count < 0) element_count = 0;
  if (element_count > kElements) element_count = kElements;
  compile_start();
  g.code.listing = g.dump;
  g.editor = brain_compile.editor_mode_flag;
  brain_compile.picking_flag = false;
  g.rows_in_table = false;

  uint32_t checksum[kElements];
  int32_t share[kElements];
  // Each brain file is read once: its checksum, the scan for execute and both
  // readings of the compiler use the same bytes.
  std::string bytes[kElements];
  BrainText text[kElements];
  TextValue path, name;
  g.keep_every_store = false;
  // The brains of a project mostly lie in one folder: it is looked up once.
  FileFolder folder;
  for (int32_t i = 0; i < element_count; ++i) {
    text_copy(path, field_get(text_values.element_table[i], 4, '|'));
    BrainText& t = text[i];
    t.held = read_regular_file(path, bytes[i], kHeldBrainBytes, folder);
    t.data = reinterpret_cast<const uint8_t*>(bytes[i].data());
    t.size = bytes[i].size();
    checksum[i] = t.held ? word_sum(t.data, t.size) : brain_file_checksum(path);
    if (!g.keep_every_store && !g.editor)
      g.keep_every_store = t.held ? brain_text_mentions_execute(t) : brain_file_mentions_execute(path);
    share[i] = i;
    for (int32_t j = 0; j < i; ++j)
      if (checksum[j] == checksum[i]) {
        share[i] = j;
        break;
      }
    // A brain that shares another's code is not compiled: its bytes can go.
    if (share[i] != i) {
      t = BrainText{};
      std::string().swap(bytes[i]);
    }
  }
  file_folder_close(folder);
  for (int32_t i = 0; i < kElements; ++i) brain_detail::compiled_entry[i] = 0;
  for (int32_t i = 0; i < element_count; ++i) {
    ElementState& state = element_state(i);
    if (share[i] != i) {
      brain_detail::compiled_entry[i] = brain_detail::compiled_entry[share[i]];
      state.brain_entry = brain_detail::compiled_entry[i];
      continue;
    }
    text_copy(path, field_get(text_values.element_table[i], 4, '|'));
    const uint32_t start = g.code.pos;
    if (g.dump) {
      text_copy(name, field_get(text_values.element_table[i], 1, '|'));
      char head[64];
      std::snprintf(head, sizeof head, "; element %d '", i);
      x64::listing_note(g.code, std::string(head) + text_string(name) + "' brain " + text_string(path));
    }
    if (!compile_brain(path, text[i], i)) {
      brain_compile.error_flag = true;
      text_copy(name, field_get(text_values.element_table[i], 1, '|'));
      TextValue msg;
      msg.len = 0;
      const auto add = [&msg](string_view s) {
        for (char c : s)
          if (msg.len < kTextCapacity) msg.bytes[msg.len++] = uint8_t(c);
      };
      add("'");
      // A long name gives way to the error text, but 64 bytes of it always show.
      const int32_t room = std::max<int32_t>(kTextCapacity - 18 - brain_compile.error_text.len, 64);
      add(view(name).substr(0, size_t(std::min<int32_t>(room, name.len))));
      add("' brain ERROR!|");
      add(view(brain_compile.error_text));
      // The brain runs as a single return; the reserve at the end of the code
      // area always has room for it.
      g.code.pos = start;
      g.code.full = false;
      g.code.limit = area_size(Area::code_area);
      x64::listing_note(g.code, "; compile error: the brain runs as a single return");
      x64::ret(g.code);
      g.code.limit = code_limit();
      TextValue ok;
      assign(ok, " OK ");
      user_message(msg, ok);
      g.rows_in_table = false;
    }
    g.entries[g.entry_count++] = start;
    brain_detail::compiled_entry[i] = g.code.base_addr + start;
    state.brain_entry = brain_detail::compiled_entry[i];
  }
  g.used = g.code.pos;
  code_area_executable();
  brain_detail::code_runnable = true;
  tic_counter = 0;
}

uint32_t brain_code_used() { return g.used; }

uint32_t brain_entry_of(int32_t element) {
  if (element < 0 || element >= kElements) return 0;
  return brain_detail::compiled_entry[element];
}

int32_t brain_constant_value(const TextValue& text, bool* ok) {
  int32_t v = 0;
  const bool good = read_constant(view(text), v);
  if (ok) *ok = good;
  return good ? v : 0;
}

void set_brain_code_dump(std::string* sink) { g.dump = sink; }

bool brain_entry_valid(uint32_t entry) {
  if (!brain_detail::code_runnable) return false;
  const uint32_t base = arena_addr(area_base(Area::code_area));
  if (entry < base) return false;
  const uint32_t off = entry - base;
  int lo = 0, hi = g.entry_count - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    if (g.entries[mid] == off) return true;
    if (g.entries[mid] < off) lo = mid + 1;
    else hi = mid - 1;
  }
  return false;
}

int32_t compile_brain_alone(int32_t element) {
  if (element < 0 || element >= kElements) return -1;
  compile_start();
  for (int32_t i = 0; i < kElements; ++i) brain_detail::compiled_entry[i] = 0;
  g.editor = false;
  g.keep_every_store = false;
  g.rows_in_table = false;
  TextValue path;
  text_copy(path, field_get(text_values.element_table[element], 4, '|'));
  const bool ok = compile_brain(path, BrainText{}, element);
  // Nothing of this compile may run: the code is dropped again.
  g.code.pos = 0;
  g.used = 0;
  code_area_executable();
  if (ok) return 0;
  return g.error_line > 0 ? g.error_line : -1;
}
