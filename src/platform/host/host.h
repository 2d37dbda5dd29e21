// The host layer: the engine's one window, its events, keyboard, mouse,
// joysticks, clipboard, system message box and the monotonic counter. Two
// backends sit behind this contract, chosen once by host_open: SDL2 (a real
// window) and headless (no window; input from an input script).
// Depends on SDL2 (the window backend) and POSIX only; knows nothing of core.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// ---------------------------------------------------------------------------
// Opening and closing

enum class HostMode : uint8_t { window, fullscreen, headless };

struct HostConfig {
  HostMode mode = HostMode::window;
  int scale = 0;                 // window size as a multiple of the picture; 0 = fit the desktop
  bool integer_scaling = false;  // present only whole multiples of the picture
  std::string input_script;      // headless: the input script file ("" = none)
  // Window: a file that keeps the window's place and size from one launch
  // to the next ("X Y WIDTH HEIGHT"): read when the window opens, written
  // when it closes ("" = none; the window opens centred).
  std::string place_file;
};

// Chooses the backend and prepares it; no window yet. False when the window
// backend cannot start (no display); the message says why.
bool host_open(const HostConfig& config, std::string& message);
bool host_headless();
// Creates the window titled with the caption (trailing blanks dropped), sized
// for a picture of width x height. False with a message on failure.
bool host_window_create(std::string_view caption, int width, int height, std::string& message);
// Changes the picture size the window presents (a new display mode).
void host_picture_size(int width, int height);
// Destroys the window and releases the joysticks.
void host_close();

// The caption as a window title: trailing blanks dropped.
std::string host_title(std::string_view caption);

// ---------------------------------------------------------------------------
// Events

// Key codes are PC keyboard set-1 scancodes; keys sent with an E0 prefix
// (arrows, the editing block, right Ctrl and Alt, keypad Enter and "/") carry
// kExtendedKey in addition, and their low byte is the code after E0.
constexpr uint16_t kExtendedKey = 0x100;
constexpr int kKeyCodes = 0x200;

enum class HostEventKind : uint8_t {
  key_down,       // key: the key pressed (repeats while held)
  character,      // character: the 8-bit character typed; key: the key that produced it
  activated,      // the window became active again
  close_request,  // someone asked the window to close, or the engine to end (a signal)
};

struct HostEvent {
  HostEventKind kind;
  uint8_t character;
  uint16_t key;
};

// Collects what the system has pending into the event queue. The first
// SIGINT, SIGTERM or SIGHUP the engine received becomes a close_request.
void host_gather_events();
// True once one of those signals arrived (from host_open on they no longer
// end the process at once; see end_signals.cpp).
bool host_end_signalled();
// Takes the next queued event; false when the queue is empty.
bool host_next_event(HostEvent& e);
// True when the next queued event is a character (the one the last key down
// produced).
bool host_character_waiting();
// Lets time pass inside a wait loop: the window backend sleeps a moment and
// refreshes the key and button state; the headless backend returns at once
// (its state changes only with the input script's tics).
void host_idle();

// ---------------------------------------------------------------------------
// Keyboard and mouse state

bool host_key_down(uint16_t key);
// Any key at all held (modifiers included).
bool host_any_key_down();

enum : uint32_t { kModShift = 1, kModCtrl = 2, kModAlt = 4 };
uint32_t host_modifier_keys();

// True while the window is minimised: the display's surfaces are lost then.
bool host_minimised();
// Asks for the window to be minimised (nothing without a window).
void host_window_minimise();

// Cursor position in picture pixels (may lie outside the picture) and the
// buttons: bit 0 left, bit 1 right.
void host_mouse(int32_t& x, int32_t& y, uint32_t& buttons);
void host_mouse_warp(int32_t x, int32_t y);
void host_cursor_show(bool shown);

// ---------------------------------------------------------------------------
// Joysticks: two devices in the engine's units.

struct HostJoystick {
  int32_t x, y, z;     // -1000..1000, 15 % dead zone
  int32_t rx, ry, rz;  // as the device reports them: 0..65535
  uint32_t pov[4];     // hundredths of a degree clockwise from up; 0xFFFFFFFF centred
  uint32_t buttons;    // bit n set while button n is down
};

// Opens the first two attached joysticks (a missing one reads as all zero).
void host_joysticks_open();
// Reads joystick n (0 or 1) into state. A device that is absent leaves all
// zero; one that lost its connection keeps the previous values.
void host_joystick_read(int n, HostJoystick& state);

// Converts a raw axis value (-32768..32767) to -1000..1000 with the dead zone.
int32_t joystick_axis_value(int32_t raw);
// Converts a hat position (bits: 1 up, 2 right, 4 down, 8 left) to a
// point-of-view value in hundredths of a degree, 0xFFFFFFFF when centred.
uint32_t joystick_hat_value(uint8_t hat);

// ---------------------------------------------------------------------------
// Presentation: the display layer hands its front buffer here.

// Shows an RGB565 picture (pitch in pixels) scaled into the window.
void host_present(const uint16_t* pixels, int width, int height, int pitch);

struct HostRect {
  int x, y, w, h;
};
// Where a picture of pic_w x pic_h goes in an output of out_w x out_h: as large
// as fits with the aspect kept, centred (black bars beside or above it). With
// integer scaling only whole multiples are used (at least 1).
HostRect letterbox_rect(int pic_w, int pic_h, int out_w, int out_h, bool integer_scaling);
// Picture size and window size from the scale setting: the multiple, or for
// fit (0) the largest whole multiple that fits in the desktop (at least 1).
int window_scale_for(int pic_w, int pic_h, int desktop_w, int desktop_h, int scale_setting);
// The height a fitted window's picture may take on a desktop of this height:
// what is left beside the window's title bar.
int window_fit_height(int desktop_h);

// Display modes this machine offers as 16-bit modes: bit 0 640 x 480,
// bit 2 800 x 600, bit 4 1024 x 768 (the engine's mode codes).
uint32_t host_display_modes();

// ---------------------------------------------------------------------------
// Clipboard, message box, clock

// Plain text on the system clipboard, as 8-bit text (characters above 255
// become "?").
void host_clipboard_set(std::string_view latin1);
std::string host_clipboard_get();

// A modal system message box with a title, text lines and buttons. Returns
// the button number from 1. The headless backend never shows anything and
// returns 1.
int host_message_box(std::string_view title, std::string_view text, const std::string* buttons, int button_count);

// Nanoseconds of the monotonic clock and its frequency (counts per second).
uint64_t host_counter();
constexpr uint64_t kHostCounterFrequency = 1000000000ull;
// Waits until the display's next vertical blank ends (the window backend
// rounds to the next 1/60 second; headless returns at once).
void host_wait_vertical_blank();

// ---------------------------------------------------------------------------
// Single instance: one engine per caption and display at a time.

// Takes the lock keyed to the caption and the display the window opens on.
// False when another engine holds it. The lock ends with the process.
bool instance_lock_acquire(std::string_view caption);
void instance_lock_release();
// The lock file's name for a key (for tests): in the runtime folder.
std::string instance_lock_path(std::string_view caption, std::string_view display);

// ---------------------------------------------------------------------------
// Headless automation: the input script.

// Advances the input script to the given tic and applies what it says for
// that tic: typed keys become events, held keys, mouse and joysticks change.
// Only the headless backend has a script; the call does nothing otherwise.
void host_script_tic(int32_t tic);
// The answer the script gives for the next message box, from 1; 0 when it
// gives none.
int host_script_answer();
// The pump count the script gives for the brains of a tic: the next of its
// "pumps" lines when that line's tic has come (each line is given once).
// False when there is none.
bool host_script_pumps(int32_t tic, uint32_t& pumps);
// True when the script says the step of this tic was late (no picture).
bool host_script_late(int32_t tic);
// The name of a key in input scripts ("a", "up", "f1"), nullptr for a key
// without one.
const char* host_key_name(uint16_t key);
// True when the script has nothing left to say after the current tic.
bool host_script_finished();
// Where the script could not be read: line number and reason, "" when fine.
const std::string& host_script_error();
