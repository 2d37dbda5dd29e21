// Recording a run's input as an input script (host.ini record = FILE): the
// keys that reached the key ring, the held keys, the mouse, the joysticks
// and the window's state, each at the tic the brains saw it, the message
// pump's count where it did not advance by one a step, and the answers of
// the message boxes. A headless engine given the file as its input script
// replays the run step for step.
// Depends on host_input, automation and the host layer.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/automation.h"
#include "core/host_input.h"
#include "core/math_tables.h"
#include "platform/host/host.h"

namespace {

struct Recorder {
  std::string path;  // "" = not recording
  std::string lines;
  std::string answers;
  bool running = false;            // a run's first brain pass has been seen
  std::vector<uint32_t> keys;      // ring entries since the last brain pass
  uint32_t pumps = 0;              // the pump count at the last brain pass
  std::vector<bool> held = std::vector<bool>(kKeyCodes, false);
  int32_t mouse[3] = {};
  JoystickState joy[2] = {};
  bool joy_named[2] = {};
  bool minimised = false;
};
Recorder r;

void line(int32_t tic, const std::string& command) {
  r.lines += std::to_string(tic) + " " + command + "\n";
}

std::string hex(uint32_t v, int digits) {
  char s[16];
  std::snprintf(s, sizeof s, "0x%0*X", digits, v);
  return s;
}

// A ring entry as the key command that puts it back: the scancode and the
// character (quoted when it prints, so the script reads as what was typed).
std::string key_command(uint32_t entry) {
  const unsigned c = entry & 0xFF, scancode = (entry >> 16) & 0xFF;
  std::string t = "key " + hex(scancode, 2) + " ";
  if (c > 32 && c < 127) t += std::string("'") + char(c) + "'";
  else t += std::to_string(c);
  return t;
}

std::string key_word(uint16_t key) {
  const char* name = host_key_name(key);
  return name ? std::string(name) : hex(key, 2);
}

void keys_write(int32_t tic, const uint32_t* entries, size_t n) {
  for (size_t i = 0; i < n; ++i) line(tic, key_command(entries[i]));
}

void held_write(int32_t tic) {
  std::vector<bool> now(kKeyCodes, false);
  for (int k = 1; k < kKeyCodes; ++k) now[size_t(k)] = host_key_down(uint16_t(k));
  if (now == r.held) return;
  std::string t = "hold";
  for (int k = 1; k < kKeyCodes; ++k)
    if (now[size_t(k)]) t += " " + key_word(uint16_t(k));
  line(tic, t);
  r.held = now;
}

void mouse_write(int32_t tic) {
  const int32_t now[3] = {input_state.mouse_x, input_state.mouse_y, int32_t(input_state.mouse_buttons)};
  if (std::memcmp(now, r.mouse, sizeof now) == 0) return;
  line(tic, "mouse " + std::to_string(now[0]) + " " + std::to_string(now[1]) + " " + std::to_string(now[2]));
  std::memcpy(r.mouse, now, sizeof now);
}

// A joystick is written whole the first time it reads anything (a script
// that names a joystick attaches it with its hats centred), then by the
// parts that change.
void joystick_write(int32_t tic, int n) {
  const JoystickState& j = input_state.joysticks[n];
  JoystickState& was = r.joy[n];
  if (std::memcmp(&j, &was, sizeof j) == 0) return;
  const bool first = !r.joy_named[n];
  const std::string id = std::to_string(n + 1);
  if (first || j.x != was.x || j.y != was.y || j.z != was.z || j.rx != was.rx || j.ry != was.ry || j.rz != was.rz)
    line(tic, "joy " + id + " " + std::to_string(j.x) + " " + std::to_string(j.y) + " " + std::to_string(j.z) + " " +
                  std::to_string(j.rx) + " " + std::to_string(j.ry) + " " + std::to_string(j.rz));
  if (first || std::memcmp(j.pov, was.pov, sizeof j.pov) != 0) {
    std::string t = "hat " + id;
    for (uint32_t p : j.pov) t += " " + (p == 0xFFFFFFFFu ? std::string("-1") : std::to_string(p));
    line(tic, t);
  }
  if (first || j.buttons != was.buttons) line(tic, "buttons " + id + " " + hex(j.buttons, 1));
  r.joy_named[n] = true;
  was = j;
}

}  // namespace

void input_record_start(const std::string& path) {
  r = Recorder{};
  r.path = path;
}

void input_record_key(uint8_t character, uint8_t scancode) {
  if (r.path.empty() || !r.running) return;
  r.keys.push_back(uint32_t(character) | (uint32_t(scancode) << 16));
}

void input_record_answer(int answer) {
  if (r.path.empty()) return;
  r.answers += "answer " + std::to_string(answer) + "\n";
}

void input_record_pass(int32_t tic, bool run_start) {
  if (r.path.empty()) return;
  if (run_start) {
    // The state the run's first brain passes see; the keys typed while it
    // was prepared wait in the ring for its first step.
    line(tic, "pumps " + std::to_string(random_state.pump_counter));
    if (host_minimised() != r.minimised) line(tic, host_minimised() ? "minimise" : "restore");
    r.minimised = host_minimised();
    held_write(tic);
    mouse_write(tic);
    joystick_write(tic, 0);
    joystick_write(tic, 1);
    uint32_t waiting[kKeyRingEntries];
    keys_write(tic + 1, waiting, size_t(key_ring_unread(waiting)));
    r.keys.clear();
    r.running = true;
    r.pumps = random_state.pump_counter;
    return;
  }
  // One pump a step is what a replay does by itself; anything else (a
  // message box, a pause, a window being moved) is written down.
  if (random_state.pump_counter != r.pumps + 1) line(tic, "pumps " + std::to_string(random_state.pump_counter));
  r.pumps = random_state.pump_counter;
  if (host_minimised() != r.minimised) line(tic, host_minimised() ? "minimise" : "restore");
  r.minimised = host_minimised();
  keys_write(tic, r.keys.data(), r.keys.size());
  r.keys.clear();
  held_write(tic);
  mouse_write(tic);
  joystick_write(tic, 0);
  joystick_write(tic, 1);
}

void input_record_late(int32_t tic) {
  if (!r.path.empty() && r.running) line(tic, "late");
}

void input_record_finish() {
  if (r.path.empty()) return;
  const std::string text =
      "# Input script recorded from a run of the engine: what each tic's brains saw.\n"
      "# Replay it with a headless engine given this file as its input script.\n" +
      r.lines + r.answers;
  // Written beside its name and renamed into place: an old recording stays
  // whole until the new one is complete.
  const std::string temp = r.path + ".new";
  FILE* f = std::fopen(temp.c_str(), "wb");
  bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (f && std::fclose(f) != 0) ok = false;
  if (ok) ok = std::rename(temp.c_str(), r.path.c_str()) == 0;
  if (!ok) {
    std::remove(temp.c_str());
    std::fprintf(stderr, "The input record %s cannot be written\n", r.path.c_str());
  }
  r.path.clear();
}
