// The message pump, typed keys, held keys, mouse, joysticks, tick clock,
// clipboard and calendar.
// Depends on the host and display layers, automation and the math tables'
// pump counter.
#include "core/host_input.h"

#include <ctime>

#include "core/automation.h"
#include "core/config_files.h"
#include "core/math_tables.h"
#include "platform/display/display.h"

// Host events and device readings become state that the engine's loops can poll. Each pump drains
// the pending events, which feed the typed-key ring, and then samples the mouse into input_state;
// take_key later moves one ring entry at a time into the key register. Joysticks are read only by
// joystick_poll, so a loop that needs them polls after pumping. The wait loops give up as soon as
// input_wait returns false, so returning from one does not prove that its condition was met. The
// tick clock, clipboard conversion and calendar stand apart from the pump.
InputState input_state{};

namespace {

// The typed keys not taken yet.
struct KeyRing {
  uint32_t entries[kKeyRingEntries];
  uint32_t write;
  uint32_t read;
};
KeyRing g_keys{};
// Pumps since the first close request: a task that did not end at the first
// Escape is given another one every 30 pumps.
uint32_t g_pumps_since_end_request = 0;

// Set here as well as in tick_clock_init, so ticks64 has a usable divisor from the start.
uint64_t g_tick_divisor = kHostCounterFrequency / kTicksPerSecond;
TickSource g_tick_source = nullptr;

// Virtual-key order of the held-key query: each row is the key (or the two
// keys) that one virtual-key code stands for; the result is the key's
// scancode. Shift, Ctrl and Alt (16 to 18) are not part of it.
constexpr uint16_t E = kExtendedKey;
struct VirtualKey {
  uint8_t vk;
  uint16_t key;
  uint16_t key2;
};
// Row order decides which key held_key reports when several are down: with Enter and A both held,
// Enter's row comes first and 0x1C is returned.
constexpr VirtualKey kVirtualKeys[] = {
    {8, 0x0E, 0},       {9, 0x0F, 0},       {13, 0x1C, E | 0x1C}, {19, 0x45, 0},      {20, 0x3A, 0},
    {27, 0x01, 0},      {32, 0x39, 0},      {33, E | 0x49, 0},    {34, E | 0x51, 0},  {35, E | 0x4F, 0},
    {36, E | 0x47, 0},  {37, E | 0x4B, 0},  {38, E | 0x48, 0},    {39, E | 0x4D, 0},  {40, E | 0x50, 0},
    {44, E | 0x37, 0},  {45, E | 0x52, 0},  {46, E | 0x53, 0},    {48, 0x0B, 0},      {49, 0x02, 0},
    {50, 0x03, 0},      {51, 0x04, 0},      {52, 0x05, 0},        {53, 0x06, 0},      {54, 0x07, 0},
    {55, 0x08, 0},      {56, 0x09, 0},      {57, 0x0A, 0},        {65, 0x1E, 0},      {66, 0x30, 0},
    {67, 0x2E, 0},      {68, 0x20, 0},      {69, 0x12, 0},        {70, 0x21, 0},      {71, 0x22, 0},
    {72, 0x23, 0},      {73, 0x17, 0},      {74, 0x24, 0},        {75, 0x25, 0},      {76, 0x26, 0},
    {77, 0x32, 0},      {78, 0x31, 0},      {79, 0x18, 0},        {80, 0x19, 0},      {81, 0x10, 0},
    {82, 0x13, 0},      {83, 0x1F, 0},      {84, 0x14, 0},        {85, 0x16, 0},      {86, 0x2F, 0},
    {87, 0x11, 0},      {88, 0x2D, 0},      {89, 0x15, 0},        {90, 0x2C, 0},      {91, E | 0x5B, 0},
    {92, E | 0x5C, 0},  {93, E | 0x5D, 0},  {96, 0x52, 0},        {97, 0x4F, 0},      {98, 0x50, 0},
    {99, 0x51, 0},      {100, 0x4B, 0},     {101, 0x4C, 0},       {102, 0x4D, 0},     {103, 0x47, 0},
    {104, 0x48, 0},     {105, 0x49, 0},     {106, 0x37, 0},       {107, 0x4E, 0},     {109, 0x4A, 0},
    {110, 0x53, 0},     {111, E | 0x35, 0}, {112, 0x3B, 0},       {113, 0x3C, 0},     {114, 0x3D, 0},
    {115, 0x3E, 0},     {116, 0x3F, 0},     {117, 0x40, 0},       {118, 0x41, 0},     {119, 0x42, 0},
    {120, 0x43, 0},     {121, 0x44, 0},     {122, 0x57, 0},       {123, 0x58, 0},     {124, 0x64, 0},
    {125, 0x65, 0},     {126, 0x66, 0},     {127, 0x67, 0},       {128, 0x68, 0},     {129, 0x69, 0},
    {130, 0x6A, 0},     {131, 0x6B, 0},     {132, 0x6C, 0},       {133, 0x6D, 0},     {134, 0x6E, 0},
    {135, 0x76, 0},
};

// Nothing held by the keyboard or the mouse (virtual keys 1 to 255).
bool keyboard_or_mouse_held() {
  if (host_any_key_down()) return true;
  int32_t x, y;
  uint32_t b;
  host_mouse(x, y, b);
  return b != 0;
}

}  // namespace

// Every typed key enters here, the Escapes made for a close request included, so the input
// recorder is told of them all.
void key_ring_put(uint8_t character, uint8_t scancode) {
  g_keys.entries[(g_keys.write & 63) / 4] = uint32_t(character) | (uint32_t(scancode) << 16);
  // The index counts bytes, four to an entry: 60 selects entry 15, and the next step wraps to 0.
  g_keys.write = (g_keys.write + 4) & 63;
  input_record_key(character, scancode);
}

// Leaves the read index alone, so the keys can still be taken; the recorder uses this to list keys
// waiting when a run starts.
int key_ring_unread(uint32_t out[kKeyRingEntries]) {
  int n = 0;
  for (uint32_t r = g_keys.read & 63; r != (g_keys.write & 63) && n < kKeyRingEntries; r = (r + 4) & 63)
    out[n++] = g_keys.entries[r / 4];
  return n;
}

bool key_ring_empty() { return (g_keys.read & 63) == (g_keys.write & 63); }

void key_ring_clear() { g_keys.read = g_keys.write = 0; }

void take_key() {
  if (key_ring_empty()) {
    input_state.key_character.len = 0;
    input_state.key_scancode = 0;
    return;
  }
  const uint32_t e = g_keys.entries[(g_keys.read & 63) / 4];
  g_keys.read = (g_keys.read + 4) & 63;
  const uint8_t c = uint8_t(e & 0xFF);
  input_state.key_scancode = int32_t((e >> 16) & 0xFF);
  // A key without a character gives an empty text but keeps its scancode: F1 leaves length 0 and
  // 0x3B, while an empty ring leaves 0 in both.
  input_state.key_character.len = c ? 1 : 0;
  input_state.key_character.bytes[0] = c;
  automation_key_taken(c, uint8_t(input_state.key_scancode));
}

void window_message(const HostEvent& e, bool character_waiting) {
  switch (e.kind) {
    case HostEventKind::close_request:
      // Ending from outside goes the way Escape goes, so that the task ends
      // through its own exit and nothing is left half-written.
      if (!input_state.end_requested) key_ring_put(27, 0x01);
      // Set after the test above, so only the first request types Escape here; pump_messages does
      // the repeating.
      input_state.end_requested = true;
      break;
    case HostEventKind::activated:
      input_state.reactivated = true;
      break;
    case HostEventKind::key_down:
      // When the character follows, its own event enters the ring, and entering this one too would
      // make one keystroke count twice.
      if (!character_waiting) key_ring_put(0, uint8_t(e.key & 0xFF));
      break;
    case HostEventKind::character: {
      uint8_t scancode = uint8_t(e.key & 0xFF);
      // Keypad and main-row digits give the main row's scancode.
      if (e.character >= '1' && e.character <= '9') scancode = uint8_t(e.character - '1' + kScanOne);
      if (e.character == '0') scancode = kScanZero;
      key_ring_put(e.character, scancode);
      break;
    }
  }
}

// Neither reads the mouse nor counts a pump. host_character_waiting is asked after the event has
// been taken off the queue, so it concerns what comes next.
void process_messages() {
  host_gather_events();
  HostEvent e;
  while (host_next_event(e)) window_message(e, host_character_waiting());
}

void mouse_clamp(int32_t& x, int32_t& y) {
  int32_t w, h;
  display_mode_size(config_state.display_mode_code, w, h);
  x = x < 0 ? 0 : x > w - 1 ? w - 1 : x;
  y = y < 0 ? 0 : y > h - 1 ? h - 1 : y;
}

void pump_messages() {
  automation_pump();
  process_messages();
  if (display_lost()) {
    input_state.mouse_x = input_state.mouse_y = 0;
    input_state.mouse_buttons = 0;
  } else {
    int32_t x, y;
    uint32_t b;
    host_mouse(x, y, b);
    mouse_clamp(x, y);
    input_state.mouse_x = x;
    input_state.mouse_y = y;
    // Only the left and right bits are kept, so wait_mouse_release and any_input_held ignore other
    // buttons.
    input_state.mouse_buttons = b & 3u;
  }
  // The recorder compares this count between brain passes and writes it down when it has not
  // advanced by exactly one; an extra pump call in a step therefore shows up in recordings.
  ++random_state.pump_counter;
  // The counter moves only once an end is requested, so Escape is typed again on the 30th, 60th
  // and later such pumps.
  if (input_state.end_requested && ++g_pumps_since_end_request % 30 == 0) key_ring_put(27, kScanEscape);
}

int32_t held_key() {
  while (display_lost()) {
    pump_messages();
    if (display_restore()) break;
    // Giving up here still lets the key scan below run, with the display left lost.
    if (!input_wait()) break;
  }
  // Either key of a row yields the first key's code without its extended mark, so keypad Enter
  // reads as 0x1C and the separate Delete key as 0x53.
  for (const VirtualKey& v : kVirtualKeys)
    if (host_key_down(v.key) || (v.key2 && host_key_down(v.key2))) return v.key & 0xFF;
  return 0;
}

// The sums stay distinct: Shift with Ctrl gives 7, and all three give 15.
int32_t modifiers() {
  const uint32_t m = host_modifier_keys();
  int32_t r = 0;
  if (m & kModShift) r += 3;
  if (m & kModCtrl) r += 4;
  if (m & kModAlt) r += 8;
  return r;
}

void flush_input() {
  for (int i = 0; i < 20; ++i) {
    process_messages();
    // A false input_wait ends only this inner wait; the remaining rounds still run and empty the
    // ring.
    while (keyboard_or_mouse_held())
      if (!input_wait()) break;
    while (held_key() != 0)
      if (!input_wait()) break;
    g_keys.read = g_keys.write;
  }
}

void wait_mouse_release() {
  for (;;) {
    pump_messages();
    if (!input_state.mouse_buttons) return;
    if (!input_wait()) return;
  }
}

// Keys are asked of the host now, but mouse and joystick buttons are as last stored, so callers
// pump and poll both joysticks first, as wait_press does.
bool any_input_held() {
  return host_any_key_down() || input_state.mouse_buttons || input_state.joysticks[0].buttons || input_state.joysticks[1].buttons;
}

void wait_press() {
  // Waiting for release first keeps a key or button that is already down from counting as the new
  // press.
  for (;;) {
    pump_messages();
    joystick_poll(1);
    joystick_poll(2);
    if (!any_input_held()) break;
    if (!input_wait()) return;
  }
  for (;;) {
    pump_messages();
    joystick_poll(1);
    joystick_poll(2);
    if (any_input_held()) return;
    if (!input_wait()) return;
  }
}

// Leaves input_state.mouse_x and mouse_y to the next pump, which reads the position back from the
// host.
void mouse_set(int32_t x, int32_t y) { host_mouse_warp(x, y); }

void joystick_poll(int32_t n) {
  // Any other number leaves the stored joystick states unchanged.
  if (n < 1 || n > 2) return;
  HostJoystick s{};
  host_joystick_read(n - 1, s);
  JoystickState& j = input_state.joysticks[n - 1];
  j.x = s.x;
  j.y = s.y;
  j.z = s.z;
  j.rx = s.rx;
  j.ry = s.ry;
  j.rz = s.rz;
  for (int i = 0; i < 4; ++i) j.pov[i] = s.pov[i];
  j.buttons = s.buttons;
}

// ---------------------------------------------------------------------------

void tick_clock_init() { g_tick_divisor = kHostCounterFrequency / kTicksPerSecond; }

uint64_t ticks64() {
  // A replacement source must return ticks, not raw counter readings, because its value is not
  // divided.
  if (g_tick_source) return g_tick_source();
  return host_counter() / g_tick_divisor;
}

// Wraps after 2^32 / 4500 seconds, about 11 days; an unsigned difference of two readings stays
// right across one wrap.
uint32_t ticks() { return uint32_t(ticks64()); }

void set_tick_source(TickSource source) { g_tick_source = source; }

void wait_vertical_blank() { host_wait_vertical_blank(); }

// ---------------------------------------------------------------------------

std::string clipboard_copy_text(const uint8_t* text, uint32_t length) {
  std::string out;
  out.reserve(length + length / 8);
  for (uint32_t i = 0; i < length; ++i) {
    out += char(text[i]);
    if (text[i] == '\r') out += '\n';
  }
  return out;
}

void clipboard_paste_text(std::string_view text, ClipboardBuffer& buffer) {
  uint32_t n = 0;
  for (char c : text) {
    if (n >= 65535) break;
    // Dropping LF turns a CR LF line end into the lone CR that clipboard_copy_text expands again.
    if (c == '\n' || c == '|') continue;
    buffer.text[n++] = uint8_t(c);
  }
  // Marked even when nothing was kept, so an empty paste leaves a valid text of length 0.
  buffer.marker = kClipboardMarker;
  buffer.length = n;
}

void clipboard_copy() {
  // Without the marker the system clipboard keeps its present contents.
  if (input_state.clipboard_buffer.marker != kClipboardMarker) return;
  // The limit keeps the copy from reading past the text array if the stored length is too large.
  const uint32_t n = input_state.clipboard_buffer.length < kClipboardCapacity ? input_state.clipboard_buffer.length : kClipboardCapacity;
  host_clipboard_set(clipboard_copy_text(input_state.clipboard_buffer.text, n));
}

void clipboard_paste() { clipboard_paste_text(host_clipboard_get(), input_state.clipboard_buffer); }

// ---------------------------------------------------------------------------

namespace {
// Each calendar function reads the clock anew, so values from separate calls may belong to
// different moments.
std::tm now_local() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}
}  // namespace

int32_t year_from_two_digits(int32_t two_digits) { return 1900 + two_digits + (two_digits < 50 ? 100 : 0); }
// tm_year counts from 1900, so 124 becomes 24 and then 2024.
int32_t year() { return year_from_two_digits(now_local().tm_year % 100); }
int32_t month() { return now_local().tm_mon + 1; }
int32_t day() { return now_local().tm_mday; }
int32_t hour() { return now_local().tm_hour; }
int32_t minute() { return now_local().tm_min; }
int32_t second() { return now_local().tm_sec; }
