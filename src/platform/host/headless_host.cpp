// The headless backend: no window and no system calls beyond reading the
// input script; keys, mouse and joysticks change only at the script's tics.
// Depends on input_script.h.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/host/input_script.h"

namespace {

// Plays an input script in place of a real keyboard, mouse and joysticks. All state sits in one
// object, g: the parsed script, indexes to the next unused entry of its lists, and the input state
// the script has produced so far. headless_backend_start resets g, parses the script and applies
// tic 0; after that host_script_tic moves the state forward. Typed keys go out through the shared
// event queue, while the other commands change fields of g that the backend's functions read back.
struct Headless {
  InputScript script;
  size_t next_action = 0;
  size_t next_answer = 0;
  size_t next_pumps = 0;
  bool held[kKeyCodes] = {};
  int32_t mouse_x = 0, mouse_y = 0;
  uint32_t mouse_buttons = 0;
  HostJoystick joy[2] = {};
  bool joy_present[2] = {};
  bool minimised = false;
  std::string clipboard;
  int32_t current_tic = 0;
};
Headless g;

void apply(const ScriptAction& a) {
  switch (a.kind) {
    case ScriptKind::typed:
      host_queue_typed_key(a.key, a.character);
      break;
    case ScriptKind::hold:
      // A hold line states the whole set of held keys, so what it leaves out is released; one
      // without keys releases everything.
      for (bool& h : g.held) h = false;
      for (uint16_t k : a.keys)
        if (k < kKeyCodes) g.held[k] = true;
      break;
    case ScriptKind::mouse:
      g.mouse_x = a.values[0];
      g.mouse_y = a.values[1];
      g.mouse_buttons = uint32_t(a.values[2]) & 3u;
      break;
    case ScriptKind::joy:
    case ScriptKind::hat:
    case ScriptKind::buttons: {
      // Scripts number joysticks from 1. The parser refuses numbers other than 1 and 2, which
      // keeps n inside the two-element arrays.
      const int n = a.values[0] - 1;
      HostJoystick& j = g.joy[n];
      if (!g.joy_present[n]) {
        // A joystick the script mentions is attached: its hats start centred.
        g.joy_present[n] = true;
        // Zero would mean "up" here, so the hats cannot stay zero-filled.
        for (uint32_t& p : j.pov) p = 0xFFFFFFFFu;
      }
      // Script values are already in engine units: they are limited to the range (1500 becomes
      // 1000) but get no dead zone.
      auto axis = [](int32_t v) { return v < -1000 ? -1000 : v > 1000 ? 1000 : v; };
      if (a.kind == ScriptKind::joy) {
        j.x = axis(a.values[1]);
        j.y = axis(a.values[2]);
        j.z = axis(a.values[3]);
        j.rx = a.values[4];
        j.ry = a.values[5];
        j.rz = a.values[6];
      } else if (a.kind == ScriptKind::hat) {
        // The parser fills hats left out with -1, so "hat 1 9000" points the first hat right and
        // centres the other three.
        for (int i = 0; i < 4; ++i) j.pov[i] = a.values[1 + i] < 0 ? 0xFFFFFFFFu : uint32_t(a.values[1 + i]);
      } else {
        j.buttons = uint32_t(a.values[1]);
      }
      break;
    }
    case ScriptKind::minimise:
      g.minimised = true;
      break;
    case ScriptKind::restore:
      g.minimised = false;
      break;
  }
}

// Takes everything due up to tic, not just at it, so a skipped tic loses nothing. This needs the
// actions sorted by tic, and an earlier tic than before applies nothing.
void apply_through(int32_t tic) {
  while (g.next_action < g.script.actions.size() && g.script.actions[g.next_action].tic <= tic)
    apply(g.script.actions[g.next_action++]);
}

bool window_create(std::string_view, int, int, std::string&) { return true; }
void picture_size(int, int) {}
void close_host() {}
void gather_events() {}
void idle() {}
// Does not check the range; host_key_down does so before calling.
bool key_down(uint16_t key) { return g.held[key]; }
bool any_key_down() {
  for (bool h : g.held)
    if (h) return true;
  return false;
}
// Both Shift keys have plain codes, while right Ctrl and right Alt share the low byte of the left
// ones and differ by kExtendedKey.
uint32_t modifier_keys() {
  uint32_t m = 0;
  if (g.held[0x2A] || g.held[0x36]) m |= kModShift;
  if (g.held[0x1D] || g.held[kExtendedKey | 0x1D]) m |= kModCtrl;
  if (g.held[0x38] || g.held[kExtendedKey | 0x38]) m |= kModAlt;
  return m;
}
bool minimised() { return g.minimised; }
void mouse(int32_t& x, int32_t& y, uint32_t& buttons) {
  x = g.mouse_x;
  y = g.mouse_y;
  buttons = g.mouse_buttons;
}
void mouse_warp(int32_t x, int32_t y) {
  g.mouse_x = x;
  g.mouse_y = y;
}
void cursor_show(bool) {}
void joysticks_open() {}
void joystick_read(int n, HostJoystick& state) { state = g.joy_present[n] ? g.joy[n] : HostJoystick{}; }
void present(const uint16_t*, int, int, int) {}
void clipboard_set(std::string_view latin1) { g.clipboard.assign(latin1); }
std::string clipboard_get() { return g.clipboard; }
// Does not use up a script answer; those are handed out by host_script_answer.
int message_box(std::string_view, std::string_view, const std::string*, int) { return 1; }
void wait_vertical_blank() {}
// Without a window there is nothing to minimise; scripts minimise with their own lines.
void minimise() {}

// The entries are matched to HostBackend's fields by position. Neighbours of the same type, such
// as gather_events and idle, would swap without a compile error.
const HostBackend kHeadless = {window_create, picture_size, close_host,   gather_events, idle,
                               key_down,      any_key_down, modifier_keys, minimised,    mouse,
                               mouse_warp,    cursor_show,  joysticks_open, joystick_read, present,
                               clipboard_set, clipboard_get, message_box,  wait_vertical_blank, minimise};

}  // namespace

const HostBackend& headless_backend() { return kHeadless; }

bool headless_backend_start(const HostConfig& config, std::string& message) {
  g = Headless{};
  if (!config.input_script.empty()) {
    std::ifstream f(config.input_script, std::ios::binary);
    if (!f) {
      message = "The input script " + config.input_script + " cannot be read";
      // Kept in the script as well, so that host_script_error reports the unreadable file too.
      g.script.error = message;
      return false;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    if (!input_script_parse(ss.str(), g.script)) {
      message = "The input script " + config.input_script + " has an error: " + g.script.error;
      return false;
    }
  }
  apply_through(0);  // tic 0 is the state the engine starts with
  return true;
}

void host_script_tic(int32_t tic) {
  if (!host_headless()) return;
  g.current_tic = tic;
  apply_through(tic);
}

// Answers carry no tic: they are handed out in the order the script lists them.
int host_script_answer() {
  if (!host_headless() || g.next_answer >= g.script.answers.size()) return 0;
  return g.script.answers[g.next_answer++];
}

// Gives at most one entry per call and leaves pumps untouched on false. With two lines for tic 4,
// two calls at tic 4 succeed and a third returns false.
bool host_script_pumps(int32_t tic, uint32_t& pumps) {
  if (!host_headless() || g.next_pumps >= g.script.pumps.size() || g.script.pumps[g.next_pumps].tic > tic) return false;
  pumps = g.script.pumps[g.next_pumps++].pumps;
  return true;
}

// The binary search relies on the parser having sorted the late tics. Asking uses nothing up.
bool host_script_late(int32_t tic) {
  return host_headless() && std::binary_search(g.script.late.begin(), g.script.late.end(), tic);
}

// Looks at the actions alone; unused answers, pump counts or late tics do not count.
bool host_script_finished() { return g.next_action >= g.script.actions.size(); }

const std::string& host_script_error() { return g.script.error; }
