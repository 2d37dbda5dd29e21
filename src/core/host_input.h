// Window messages, input and timing as the engine's loops see them: the
// message pump, the typed-key ring and key register, held keys and
// modifiers, the mouse, two joysticks, the 4,500 Hz tick clock, the
// clipboard text buffer and the calendar.
// Depends on the host and display layers and on text values.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "core/text_value.h"
#include "platform/host/host.h"

// ---------------------------------------------------------------------------
// Typed keys

// The set-1 scancodes the engine tests for (keys with the 0xE0 prefix keep
// their plain code here: Delete and keypad point share 0x53).
enum Scancode : int32_t {
  kScanEscape = 0x01,
  kScanOne = 0x02,  // the digit keys run 0x02 (1) to 0x0B (0)
  kScanZero = 0x0B,
  kScanBackspace = 0x0E,
  kScanEnter = 0x1C,
  kScanCtrl = 0x1D,
  kScanShiftLeft = 0x2A,
  kScanC = 0x2E,
  kScanV = 0x2F,
  kScanShiftRight = 0x36,
  kScanAlt = 0x38,
  kScanSpace = 0x39,
  kScanF1 = 0x3B,  // F1 to F10 run 0x3B to 0x44
  kScanF10 = 0x44,
  kScanNumLock = 0x45,
  kScanHome = 0x47,
  kScanUp = 0x48,
  kScanPageUp = 0x49,
  kScanLeft = 0x4B,
  kScanKeypad5 = 0x4C,
  kScanRight = 0x4D,
  kScanEnd = 0x4F,
  kScanDown = 0x50,
  kScanPageDown = 0x51,
  kScanInsert = 0x52,
  kScanDelete = 0x53,
  kScanSysRq = 0x54,
  kScanF11 = 0x57,
  kScanF12 = 0x58,
};

// The ring of typed keys (core's own): 16 entries (bits 0-7 the character, 0
// when the key gave none; bits 16-23 the scancode) and two byte indices
// counting modulo 64. The writer never checks for room: 16 unread entries
// read as an empty ring.
constexpr int kKeyRingEntries = 16;
void key_ring_put(uint8_t character, uint8_t scancode);
// True when no typed key waits to be taken.
bool key_ring_empty();
// Forgets every key not taken yet (the indices back at 0).
void key_ring_clear();
// The entries not taken yet, oldest first; returns how many.
int key_ring_unread(uint32_t out[kKeyRingEntries]);

// Takes the next typed key into the key register (input_state.key_character
// and key_scancode).
void take_key();

// The window's message handling for one event: a close request sets
// end_requested, activation sets the re-activation flag, a key down enters the ring as a
// bare scancode unless its character follows, and a character enters with
// the scancode of its key (digits always with the main-row digit's).
void window_message(const HostEvent& e, bool character_waiting);
// Handles every pending message.
void process_messages();
// Handles every pending message, then reads the mouse (all zero while the
// display is lost, else clamped to the display mode) and counts the pump.
void pump_messages();

// The scancode of the first key held down, in virtual-key order (Backspace,
// Tab, Clear, Enter, then Pause ... F24), or 0. A lost display is restored
// first.
int32_t held_key();
// 3 with Shift held, plus 4 for Ctrl, plus 8 for Alt.
int32_t modifiers();
// Twenty times: handle pending messages, wait until nothing is held, empty
// the ring.
void flush_input();
void wait_mouse_release();
// Waits until no key, mouse button or joystick button is held, then until
// one is.
void wait_press();
// True while any key, mouse button or joystick button is held.
bool any_input_held();

// ---------------------------------------------------------------------------
// Mouse

// Clamps a position to the current display mode (639 x 479, 799 x 599 or
// 1023 x 767 at most, 0 at least).
void mouse_clamp(int32_t& x, int32_t& y);
void mouse_set(int32_t x, int32_t y);

// ---------------------------------------------------------------------------
// Joysticks 1 and 2

struct JoystickState {
  int32_t x, y, z;     // -1000..1000
  int32_t rx, ry, rz;  // as the device reports them
  uint32_t pov[4];     // hundredths of a degree; low 16 bits all ones when centred
  uint32_t buttons;
};
// Reads joystick n (1 or 2) into input_state.joysticks[n - 1].
void joystick_poll(int32_t n);

// ---------------------------------------------------------------------------
// Time

constexpr uint32_t kTicksPerSecond = 4500;
// Start-up step 1: the divisor that turns counter readings into ticks.
void tick_clock_init();
uint64_t ticks64();
// The low 32 bits of the tick count.
uint32_t ticks();
// Replaces the clock (tests, the virtual clock of automated runs); null
// restores the real one.
using TickSource = uint64_t (*)();
void set_tick_source(TickSource source);
void wait_vertical_blank();

// ---------------------------------------------------------------------------
// Clipboard text buffer: the text editor keeps its block text here.

constexpr uint32_t kClipboardMarker = 0x54584554;  // "TEXT"
constexpr uint32_t kClipboardCapacity = 65536;
struct ClipboardBuffer {
  uint32_t marker;  // kClipboardMarker when the buffer holds text
  uint32_t length;
  uint8_t text[kClipboardCapacity];
};
// Buffer text to clipboard text: an LF inserted after every CR.
std::string clipboard_copy_text(const uint8_t* text, uint32_t length);
// Clipboard text into the buffer: every LF and "|" dropped, at most 65,535
// characters.
void clipboard_paste_text(std::string_view text, ClipboardBuffer& buffer);
void clipboard_copy();
void clipboard_paste();

// ---------------------------------------------------------------------------
// The input state: what the message pump, the key register, the mouse and
// joystick reads and the clipboard leave for the engine's loops to read.

struct InputState {
  // The key register: the last key taken. The character as a text of length
  // 1 (empty for character 0) and the scancode (0 when the ring was empty).
  TextValue key_character{0, {}};
  int32_t key_scancode = 0;
  // Set by the first close request (the window's close button, or SIGINT,
  // SIGTERM or SIGHUP): the task is asked to end as Escape would end it.
  // Escape is typed at once and again every 30 pumps, waits give up, message
  // boxes take their last answer (as Escape gives it) and an editor's work is
  // not saved.
  bool end_requested = false;
  // Set when the window is activated again; cleared by its reader.
  bool reactivated = false;
  // The mouse as the latest pump read it.
  int32_t mouse_x = 0;
  int32_t mouse_y = 0;
  uint32_t mouse_buttons = 0;  // bit 0 left, bit 1 right
  // Joysticks 1 and 2 as their latest poll read them.
  JoystickState joysticks[2] = {};
  ClipboardBuffer clipboard_buffer{};
};
extern InputState input_state;

// ---------------------------------------------------------------------------
// Calendar and clock

// 1900 + the two digits, plus 100 below 50 (1950..2049).
int32_t year_from_two_digits(int32_t two_digits);
int32_t year();
int32_t month();
int32_t day();
int32_t hour();
int32_t minute();
int32_t second();
