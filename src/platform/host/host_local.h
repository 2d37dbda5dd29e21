// Inside the host layer: the backend table both backends fill, the shared
// event queue, and the key tables.
// Depends on host.h only.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host/host.h"

struct HostBackend {
  bool (*window_create)(std::string_view title, int width, int height, std::string& message);
  void (*picture_size)(int width, int height);
  void (*close)();
  void (*gather_events)();
  void (*idle)();
  bool (*key_down)(uint16_t key);
  bool (*any_key_down)();
  uint32_t (*modifier_keys)();
  bool (*minimised)();
  void (*mouse)(int32_t& x, int32_t& y, uint32_t& buttons);
  void (*mouse_warp)(int32_t x, int32_t y);
  void (*cursor_show)(bool shown);
  void (*joysticks_open)();
  void (*joystick_read)(int n, HostJoystick& state);
  void (*present)(const uint16_t* pixels, int width, int height, int pitch);
  void (*clipboard_set)(std::string_view latin1);
  std::string (*clipboard_get)();
  int (*message_box)(std::string_view title, std::string_view text, const std::string* buttons, int count);
  void (*wait_vertical_blank)();
  void (*minimise)();
};

// The backends. sdl_backend_start fails without a display.
const HostBackend& headless_backend();
bool headless_backend_start(const HostConfig& config, std::string& message);
const HostBackend& sdl_backend();
bool sdl_backend_start(const HostConfig& config, std::string& message);

// The end signals: installed by host_open; the close request they make is
// queued by host_gather_events.
void host_end_signals_install();
void host_end_signal_events();

// The event queue both backends fill.
void host_queue_push(const HostEvent& e);
void host_queue_clear();

// A typed key as the system delivers it: the key down, then, when the key
// gives one, its character.
void host_queue_typed_key(uint16_t key, uint8_t character);

// Keys by name and by character (US layout), for input scripts.
struct KeyName {
  const char* name;
  uint16_t key;
  uint8_t character;  // typed without Shift; 0 when the key gives none
  uint8_t shifted;    // typed with Shift; 0 when none
};
const KeyName* key_by_name(std::string_view name);
// The key that types c on a US keyboard (0 when none).
uint16_t key_for_character(uint8_t c);

// 8-bit text and UTF-8.
std::string latin1_to_utf8(std::string_view latin1);
std::string utf8_to_latin1(std::string_view utf8);
