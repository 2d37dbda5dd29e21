// Keys by name and by character on a US keyboard, for input scripts: each
// name gives its set-1 key code and the characters the key types.
// Depends on host_local.h only.
#include <cstring>

#include "platform/host/host_local.h"

namespace {
// Translates between key codes, key names and typed characters by searching one constant table
// from top to bottom, so a row added there serves every lookup. key_by_name goes from a name to
// its row, host_key_name from a code back to its name, and key_for_character from a character to a
// main-keyboard key. The table is constant and lives as long as the program, so callers may keep
// the pointers they get and must not free them.
constexpr uint16_t E = kExtendedKey;

// Each row holds the name, the code, and the characters typed without and with Shift; 0, 0 marks a
// key that types none. Names must be in lower case, because iequal folds only the text it is asked
// about. E tells apart keys that share a low code: enter is 0x1C, kpenter is E | 0x1C.
constexpr KeyName kKeys[] = {
    {"esc", 0x01, 27, 27},        {"1", 0x02, '1', '!'},       {"2", 0x03, '2', '@'},
    {"3", 0x04, '3', '#'},        {"4", 0x05, '4', '$'},       {"5", 0x06, '5', '%'},
    {"6", 0x07, '6', '^'},        {"7", 0x08, '7', '&'},       {"8", 0x09, '8', '*'},
    {"9", 0x0A, '9', '('},        {"0", 0x0B, '0', ')'},       {"minus", 0x0C, '-', '_'},
    {"equals", 0x0D, '=', '+'},   {"backspace", 0x0E, 8, 8},   {"tab", 0x0F, 9, 9},
    {"q", 0x10, 'q', 'Q'},        {"w", 0x11, 'w', 'W'},       {"e", 0x12, 'e', 'E'},
    {"r", 0x13, 'r', 'R'},        {"t", 0x14, 't', 'T'},       {"y", 0x15, 'y', 'Y'},
    {"u", 0x16, 'u', 'U'},        {"i", 0x17, 'i', 'I'},       {"o", 0x18, 'o', 'O'},
    {"p", 0x19, 'p', 'P'},        {"lbracket", 0x1A, '[', '{'}, {"rbracket", 0x1B, ']', '}'},
    {"enter", 0x1C, 13, 13},      {"lctrl", 0x1D, 0, 0},       {"a", 0x1E, 'a', 'A'},
    {"s", 0x1F, 's', 'S'},        {"d", 0x20, 'd', 'D'},       {"f", 0x21, 'f', 'F'},
    {"g", 0x22, 'g', 'G'},        {"h", 0x23, 'h', 'H'},       {"j", 0x24, 'j', 'J'},
    {"k", 0x25, 'k', 'K'},        {"l", 0x26, 'l', 'L'},       {"semicolon", 0x27, ';', ':'},
    {"quote", 0x28, '\'', '"'},   {"grave", 0x29, '`', '~'},   {"lshift", 0x2A, 0, 0},
    {"backslash", 0x2B, '\\', '|'}, {"z", 0x2C, 'z', 'Z'},     {"x", 0x2D, 'x', 'X'},
    {"c", 0x2E, 'c', 'C'},        {"v", 0x2F, 'v', 'V'},       {"b", 0x30, 'b', 'B'},
    {"n", 0x31, 'n', 'N'},        {"m", 0x32, 'm', 'M'},       {"comma", 0x33, ',', '<'},
    {"period", 0x34, '.', '>'},   {"slash", 0x35, '/', '?'},   {"rshift", 0x36, 0, 0},
    {"kpmultiply", 0x37, '*', '*'}, {"lalt", 0x38, 0, 0},      {"space", 0x39, ' ', ' '},
    {"capslock", 0x3A, 0, 0},     {"f1", 0x3B, 0, 0},          {"f2", 0x3C, 0, 0},
    {"f3", 0x3D, 0, 0},           {"f4", 0x3E, 0, 0},          {"f5", 0x3F, 0, 0},
    {"f6", 0x40, 0, 0},           {"f7", 0x41, 0, 0},          {"f8", 0x42, 0, 0},
    {"f9", 0x43, 0, 0},           {"f10", 0x44, 0, 0},         {"pause", 0x45, 0, 0},
    {"scrolllock", 0x46, 0, 0},   {"kp7", 0x47, '7', '7'},     {"kp8", 0x48, '8', '8'},
    {"kp9", 0x49, '9', '9'},      {"kpminus", 0x4A, '-', '-'}, {"kp4", 0x4B, '4', '4'},
    {"kp5", 0x4C, '5', '5'},      {"kp6", 0x4D, '6', '6'},     {"kpplus", 0x4E, '+', '+'},
    {"kp1", 0x4F, '1', '1'},      {"kp2", 0x50, '2', '2'},     {"kp3", 0x51, '3', '3'},
    {"kp0", 0x52, '0', '0'},      {"kpperiod", 0x53, '.', '.'}, {"f11", 0x57, 0, 0},
    {"f12", 0x58, 0, 0},          {"kpenter", E | 0x1C, 13, 13}, {"rctrl", E | 0x1D, 0, 0},
    {"kpdivide", E | 0x35, '/', '/'}, {"printscreen", E | 0x37, 0, 0}, {"ralt", E | 0x38, 0, 0},
    {"numlock", E | 0x45, 0, 0},  {"home", E | 0x47, 0, 0},    {"up", E | 0x48, 0, 0},
    {"pgup", E | 0x49, 0, 0},     {"left", E | 0x4B, 0, 0},    {"right", E | 0x4D, 0, 0},
    {"end", E | 0x4F, 0, 0},      {"down", E | 0x50, 0, 0},    {"pgdn", E | 0x51, 0, 0},
    {"insert", E | 0x52, 0, 0},   {"delete", E | 0x53, 0, 0},  {"lwin", E | 0x5B, 0, 0},
    {"rwin", E | 0x5C, 0, 0},     {"menu", E | 0x5D, 0, 0},
};

bool iequal(std::string_view a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
    if (c != b[i]) return false;
  }
  return true;
}
}  // namespace

const KeyName* key_by_name(std::string_view name) {
  for (const KeyName& k : kKeys)
    if (iequal(name, k.name)) return &k;
  // Aliases are tried after the table and resolve through it, so the recursion ends after one
  // step. host_key_name gives back "esc", not "escape".
  if (iequal(name, "escape")) return key_by_name("esc");
  if (iequal(name, "return")) return key_by_name("enter");
  return nullptr;
}

const char* host_key_name(uint16_t key) {
  for (const KeyName& k : kKeys)
    if (k.key == key) return k.name;
  return nullptr;
}

uint16_t key_for_character(uint8_t c) {
  // Line feed has no row of its own, so both line endings are mapped to Enter here.
  if (c == '\r' || c == '\n') return 0x1C;
  // Main keyboard first: keypad digits type the same characters.
  for (const KeyName& k : kKeys) {
    // Skips kp7 to kpperiod, so '7' gives 0x08 from the digit row and not 0x47, whatever the order
    // of the table.
    if (k.key >= 0x47 && k.key <= 0x53) continue;
    if (k.key == 0x37 || (k.key & kExtendedKey)) continue;
    // Shift is not reported: '7' and '&' both give 0x08.
    if (k.character == c || k.shifted == c) return k.key;
  }
  return 0;
}
