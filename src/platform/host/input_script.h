// The headless host's input script: per tic, typed keys, held keys, the
// mouse, joysticks and the window state; and the answers to message boxes.
// The format is described in docs/host-ini.md. Depends on host_local.h.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/host_local.h"

enum class ScriptKind : uint8_t { typed, hold, mouse, joy, hat, buttons, minimise, restore };

struct ScriptAction {
  int32_t tic = 0;
  ScriptKind kind = ScriptKind::typed;
  uint16_t key = 0;          // typed
  uint8_t character = 0;     // typed
  std::vector<uint16_t> keys;  // hold: every key held from this tic on
  int32_t values[7] = {};      // mouse: x, y, buttons; joy: n, x, y, z, rx, ry, rz;
                               // hat: n, p1..p4; buttons: n, word
};

// The message pump's count the brains of a tic see (the random generator
// mixes it in): what a recorded run saw, so that its replay draws the same
// numbers.
struct ScriptPumps {
  int32_t tic = 0;
  uint32_t pumps = 0;
};

struct InputScript {
  std::vector<ScriptAction> actions;  // in tic order, as written within a tic
  std::vector<ScriptPumps> pumps;     // in tic order
  // Tics whose step was late in a recorded run, so it drew no picture, in
  // ascending order.
  std::vector<int32_t> late;
  std::vector<int> answers;           // message box answers, in order
  std::string error;                  // "line N: reason" for the first bad line
};

// Parses a whole script. Bad lines are skipped; the first one is named in
// error. Returns true when every line was understood.
bool input_script_parse(std::string_view text, InputScript& script);
// A key code written as a name ("f1", "up"), hex ("0x3B") or decimal.
bool parse_key_code(std::string_view word, uint16_t& key);
