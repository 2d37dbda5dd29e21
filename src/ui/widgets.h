// The editor widgets: windows and panels drawn from the panel image, the
// 50-slot control table of buttons and fields with its hit test, in-place
// field editing, word wrapping, and the three modal dialogs every tool uses
// (message box, input box, option menu). Part of the 2D layer's contract.
// Depends on the canvas, panel image and fonts, and on core's input.
#pragma once
#include <cstdint>
#include <string_view>

#include "core/text_value.h"

// ---------------------------------------------------------------------------
// Control table and window buttons
// ---------------------------------------------------------------------------

constexpr int32_t kControlSlots = 50;
// The hit test's answer for the close box of the last window.
constexpr int32_t kCloseCode = 0x7FFFFFFF;
// Bit 15 of x1 marks a field; x1 = -1 (0xFFFF) marks a free slot.
constexpr uint16_t kFieldBit = 0x8000;
constexpr int16_t kFreeSlot = -1;

enum : int32_t { kStyleButton = 0, kStyleField = 1 };

// An inclusive rectangle on the canvas.
struct ControlRect {
  int16_t x1, y1, x2, y2;
};
static_assert(sizeof(ControlRect) == 8);

// The controls of the current screen and the buttons of the last window.
struct ControlTable {
  ControlRect slots[kControlSlots];
  int32_t count;  // -1 after controls_clear, raised per registration; nobody reads it back
  // The last window's close box (corners included) and whether it can be
  // closed; the minimize button is the same box 18 pixels further left.
  int32_t close_x1, close_y1, close_x2, close_y2;
  bool closable;
};
extern ControlTable controls;

// ---------------------------------------------------------------------------
// Windows, panels and controls
// ---------------------------------------------------------------------------

// A window: corners aligned down to 4 (and x2, y2 moved 4 in), background,
// frame tiles, title bar, minimize (and close) buttons. The close box is
// registered; then waits until no mouse button is pressed.
void draw_window(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t closable);
// A window body without title bar or buttons.
void draw_panel(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Every slot free.
void controls_clear();
// Draws a button (style 0) or a field (style 1) and registers it in the
// first free slot; returns its index, or -1 (drawn, not registered) when all
// 50 slots are taken.
int32_t add_control(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t style);
// The frame of a button or field without filling or registering.
void draw_control_frame(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t style);
// The text centred in button index, in the current text colour; nothing for
// a field, an empty text or a slot that holds no control.
void draw_caption(const TextValue& text, int32_t index);
// Clears the control's interior to index 210 and draws the text in it.
void show_field_text(const TextValue& text, int32_t index);
// Applies one key or click to field index. state is "left|right", the text
// before and after the caret; the key is the typed key's text and its
// scancode the key register's. Returns the new state (in R); nothing changes
// while Ctrl or Alt is held or when index is not a field.
TextValue& edit_field_step(const TextValue& state, const TextValue& key, int32_t index);
// The control under the pointer: the close code over the last window's close
// box (when it can be closed), otherwise the first slot containing the
// pointer, or -1. A left click on the minimize button minimizes the engine
// and gives -1. -1 at once when the surfaces are not ready.
int32_t control_at_pointer();
// Minimizes the engine's window and waits until it is active again and the
// display surfaces are restored.
void minimise_application();

// ---------------------------------------------------------------------------
// Word wrapping
// ---------------------------------------------------------------------------

constexpr int32_t kWrapWidth = 560;
// The text rebuilt word by word, every word followed by one blank, with "|"
// inserted before the first word that makes a line wider than 560 pixels.
// A "|" already in the text stays and starts a new line; the pieces on both
// sides of it count toward their lines. Result in R.
TextValue& wrap_text(const TextValue& text);

// ---------------------------------------------------------------------------
// Message box, input box, option menu
// ---------------------------------------------------------------------------

// With captions: a question with two buttons; returns 1 or 2 (Enter gives 1,
// Delete 2, a click the button's number). Without captions: a notice drawn
// and left on screen, the pointer hidden, result 0 at once. All three empty:
// closes a notice (pointer shown again, canvas and screen cleared), 0.
int32_t message_box(const TextValue& text, const TextValue& caption1, const TextValue& caption2);
int32_t message_box(std::string_view text, std::string_view caption1, std::string_view caption2);

// Asks for one line of text in a window of width pixels (wider for long
// prompt lines). Ends on Enter, Esc, the right button or the close box;
// returns the edited text (in R) however it ended.
TextValue& input_box(int32_t width, const TextValue& text, const TextValue& prompt);
TextValue& input_box(int32_t width, std::string_view text, std::string_view prompt);

// A column of buttons, one per "|"-separated choice. Returns the number of
// the choice clicked or picked with F1-F12 (1 for the first), 0 for Esc;
// a click on the close box gives -2147483648.
int32_t option_menu(const TextValue& choices);
int32_t option_menu(std::string_view choices);

// ---------------------------------------------------------------------------
// The engine's message hooks
// ---------------------------------------------------------------------------

// The engine's message box as a widget question: the first two captions of
// the "|"-separated list, a single caption standing on both buttons.
int widget_message_hook(const TextValue& text, const TextValue& buttons);
// A status notice as a widget notice; an empty text closes it.
void widget_notice_hook(const TextValue& text);

// Call once after the automation settings are taken (host.ini) and the 2D
// layer's display hooks are set. In a window, the engine's message boxes
// become widget questions and its status notices widget notices. In a
// headless run or one with a message log, the automation's hooks stay in
// place and the widget boxes answer through them: a question is drawn,
// logged and answered by the input script (or the default answer) without
// waiting for a person, a notice is drawn and logged.
void widgets_install_hooks();
// Undoes widgets_install_hooks: the boxes wait for input again and hooks it
// installed are removed.
void widgets_remove_hooks();
