// Automated runs: tics, captures, the tic limit, the message and key logs,
// and the message-box hooks of windowless and logged runs.
// Depends on the host and display layers, user messages and host_input.
#include "core/automation.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "core/host_input.h"
#include "core/math_tables.h"
#include "core/startup.h"
#include "core/user_messages.h"
#include "platform/display/display.h"

namespace {

struct Automation {
  HostIni ini;
  int32_t tic = 0;
  bool step_driven = false;        // tics are counted by the run loop's steps
  bool stepped = false;            // the run loop has counted its first step
  bool advanced_since_wait = false;
  int32_t captured_tic = -1;
  FILE* messages = nullptr;
  FILE* keys = nullptr;
};
Automation g;
uint64_t g_virtual_ticks = 0;
bool g_virtual_clock = false;

uint64_t virtual_ticks() { return ++g_virtual_ticks; }

FILE* open_log(const std::string& path) {
  if (path.empty()) return nullptr;
  FILE* f = std::fopen(path.c_str(), "ab");
  if (!f) std::fprintf(stderr, "The log file %s cannot be written\n", path.c_str());
  return f;
}

void write_line(FILE* f, std::string_view label, std::string_view text) {
  if (!f) return;
  std::fwrite(label.data(), 1, label.size(), f);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fwrite("\r\n", 1, 2, f);
  std::fflush(f);  // a run that is killed keeps what it logged
}

bool listed(int32_t tic) {
  return std::find(g.ini.capture_tics.begin(), g.ini.capture_tics.end(), tic) != g.ini.capture_tics.end();
}

void capture(int32_t tic) {
  if (g.ini.capture.empty() || !listed(tic) || g.captured_tic == tic || !display_ready()) return;
  ::mkdir(g.ini.capture.c_str(), 0755);
  char name[32];
  std::snprintf(name, sizeof name, "frame_%05d.png", int(tic));
  if (!display_capture(g.ini.capture + name))
    std::fprintf(stderr, "The frame of tic %d cannot be saved in %s\n", int(tic), g.ini.capture.c_str());
  g.captured_tic = tic;
}

void advance_tic() {
  capture(g.tic);  // the front buffer shows what the tic that ends produced
  ++g.tic;
  g.advanced_since_wait = true;
  host_script_tic(g.tic);
  // The tic limit types Escape; again every 30 tics for a task that did not
  // end at the first one. Keys still waiting are dropped first, so that
  // keys typed faster than a task takes them never keep the Escape behind
  // them or out of a full ring.
  const int32_t m = g.ini.max_tics;
  if (m > 0 && g.tic >= m && (g.tic - m) % 30 == 0) {
    key_ring_clear();
    key_ring_put(27, 0x01);
  }
}

int button_count(const TextValue& buttons) {
  const int32_t n = field_count(buttons, '|');
  return n < 1 ? 1 : n;
}

// The answer typed in the window: Enter the first button, a digit that
// button, Escape the last. Waits at most a minute of ticks.
int answer_from_keys(int count) {
  const uint64_t end = ticks64() + 60ull * kTicksPerSecond;
  while (ticks64() < end) {
    pump_messages();
    take_key();
    if (input_state.key_scancode == kScanEnter) return 1;
    if (input_state.key_scancode == kScanEscape) return count;
    if (input_state.key_character.len == 1) {
      const int d = input_state.key_character.bytes[0] - '0';
      if (d >= 1 && d <= count) return d;
    }
    if (!input_wait()) break;
  }
  return 1;
}

int log_message_box(const TextValue& text, const TextValue& buttons) {
  const int count = button_count(buttons);
  // The box is logged before it is answered, so that whoever drives the run
  // can see it open.
  write_line(g.messages, "message: ", text_view(text));
  write_line(g.messages, "buttons: ", text_view(buttons));
  int answer = input_state.end_requested ? count : host_script_answer();
  if (answer < 1) {
    if (g.ini.answer == 0 && !host_headless()) answer = answer_from_keys(count);
    else answer = g.ini.answer == 2 ? 2 : 1;
  }
  if (answer > count) answer = count;
  write_line(g.messages, "answer: ", std::to_string(answer));
  if (!g.messages) {
    std::fprintf(stderr, "[message] %.*s [%.*s] -> %d\n", int(text.len), reinterpret_cast<const char*>(text.bytes),
                 int(buttons.len), reinterpret_cast<const char*>(buttons.bytes), answer);
  }
  return answer;
}

void log_status_notice(const TextValue& text) {
  if (text.len == 0) write_line(g.messages, "notice closed", "");
  else write_line(g.messages, "notice: ", text_view(text));
}

int system_message_box(const TextValue& text, const TextValue& buttons) {
  // Asked to end: the box is not shown and takes its last answer, as Escape
  // would give it.
  if (input_state.end_requested) return log_message_box(text, buttons);
  std::string list[16];
  int n = 0;
  const std::string_view b = text_view(buttons);
  size_t i = 0;
  while (n < 16) {
    const size_t j = b.find('|', i);
    list[n++] = std::string(b.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i));
    if (j == std::string_view::npos) break;
    i = j + 1;
  }
  const int answer = host_message_box(host_title(kWindowCaption), text_view(text), list, n);
  // The terminal sees every box too, as a windowless run writes it, so that
  // whoever started the engine can tell what it said.
  std::fprintf(stderr, "[message] %.*s [%.*s] -> %d\n", int(text.len), reinterpret_cast<const char*>(text.bytes),
               int(buttons.len), reinterpret_cast<const char*>(buttons.bytes), answer);
  return answer;
}

}  // namespace

void automation_start(const HostIni& ini) {
  if (g.messages) std::fclose(g.messages);
  if (g.keys) std::fclose(g.keys);
  g = Automation{};
  g.ini = ini;
  g.messages = open_log(ini.messages);
  g.keys = open_log(ini.keys);
  input_record_start(ini.record);
  g_virtual_clock = ini.virtual_clock;
  if (ini.virtual_clock) {
    g_virtual_ticks = 0;
    set_tick_source(virtual_ticks);
  }
  if (host_headless() || !ini.messages.empty()) {
    set_message_box_hook(log_message_box);
    set_status_notice_hook(log_status_notice);
  } else {
    set_message_box_hook(system_message_box);
  }
}

void automation_finish() {
  capture(g.tic);
  input_record_finish();
  if (g.messages) std::fclose(g.messages);
  if (g.keys) std::fclose(g.keys);
  g.messages = g.keys = nullptr;
}

void automation_capture_now() { capture(g.tic); }

void automation_step() {
  g.step_driven = true;
  g.stepped = true;
  advance_tic();
}

void automation_tics_by_steps() { g.step_driven = true; }

bool automation_step_late(bool late) {
  if (late) input_record_late(g.tic);
  return late || host_script_late(g.tic);
}

void automation_brains_start(bool run_start) {
  uint32_t pumps = 0;
  if (host_script_pumps(g.tic, pumps)) random_state.pump_counter = pumps;
  input_record_pass(g.tic, run_start);
}

void automation_pump() {
  if (!g.step_driven && host_headless()) advance_tic();
}

bool input_wait() {
  if (input_state.end_requested) return false;  // asked to end: nobody is going to answer
  if (!host_headless()) {
    host_idle();
    return true;
  }
  if (host_script_finished()) return false;  // nothing held or pressed can change any more
  // Before the first step of a run nothing counts a tic: what the script
  // holds at tic 0 is meant for the run's first brain pass, so a wait for it
  // to be let go of gives up at once.
  if (g.step_driven && !g.stepped) return false;
  if (!g.advanced_since_wait) advance_tic();
  g.advanced_since_wait = false;
  return true;
}

int32_t automation_tic() { return g.tic; }

bool automation_tic_limit_reached() { return g.ini.max_tics > 0 && g.tic >= g.ini.max_tics; }
bool automation_tic_limit_set() { return g.ini.max_tics > 0; }

bool automation_clock_virtual() { return g_virtual_clock; }

void automation_key_taken(uint8_t character, uint8_t scancode) {
  if (!g.keys) return;
  char line[64];
  std::snprintf(line, sizeof line, "tic %d character %u scancode 0x%02X", int(g.tic), unsigned(character),
                unsigned(scancode));
  write_line(g.keys, "key: ", line);
}

void automation_log(std::string_view line) { write_line(g.messages, "", line); }

bool automation_logging() { return g.messages != nullptr; }
