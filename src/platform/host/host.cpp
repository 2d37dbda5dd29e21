// The host layer's front: hands every call to the backend chosen at start-up,
// keeps the event queue, and holds the backend-independent conversions
// (letterbox, window scale, joystick units, text encodings).
#include <algorithm>
#include <deque>

#include "platform/host/host_local.h"

namespace {
// Routes the engine's window, input and picture calls through a table of functions picked by
// host_open, and checks arguments that the backends take on trust. Events travel another way:
// backends and the end signals push them into one shared queue, from which host_next_event takes
// them in order. The rest are pure conversions without shared state, for scaling, joystick values
// and text. Until a backend has been chosen, calls fall through to the headless one.
const HostBackend* g_backend = nullptr;
bool g_headless = false;
std::deque<HostEvent> g_queue;
constexpr size_t kQueueLimit = 4096;  // a flood of events never grows without bound

const HostBackend& backend() {
  // Before host_open the headless backend answers (all zero, nothing shown).
  return g_backend ? *g_backend : headless_backend();
}
}  // namespace

// The two modes differ on failure. Headless sets g_backend first, so it stays chosen even when the
// script has an error; the window backend is set only after it has started, so a failed first
// start leaves the pointer null and host_headless true.
bool host_open(const HostConfig& config, std::string& message) {
  g_queue.clear();
  host_end_signals_install();
  if (config.mode == HostMode::headless) {
    g_headless = true;
    g_backend = &headless_backend();
    return headless_backend_start(config, message);
  }
  g_headless = false;
  if (!sdl_backend_start(config, message)) return false;
  g_backend = &sdl_backend();
  return true;
}

bool host_headless() { return g_headless || !g_backend; }

bool host_window_create(std::string_view caption, int width, int height, std::string& message) {
  return backend().window_create(host_title(caption), width, height, message);
}
void host_picture_size(int width, int height) { backend().picture_size(width, height); }
// The chosen backend stays set, so later calls still reach it. The queue is emptied last, which
// also drops anything queued while closing.
void host_close() {
  backend().close();
  g_queue.clear();
}

std::string host_title(std::string_view caption) {
  size_t n = caption.size();
  while (n > 0 && caption[n - 1] == ' ') --n;
  return std::string(caption.substr(0, n));
}

void host_queue_push(const HostEvent& e) {
  // When full, the oldest event gives way, so a new close request still gets in.
  if (g_queue.size() >= kQueueLimit) g_queue.pop_front();
  g_queue.push_back(e);
}
void host_queue_clear() { g_queue.clear(); }

// The order matters: once the key down is taken, host_character_waiting finds its character at the
// front.
void host_queue_typed_key(uint16_t key, uint8_t character) {
  host_queue_push({HostEventKind::key_down, 0, key});
  if (character) host_queue_push({HostEventKind::character, character, key});
}

// The signal's close request goes in after the backend's events, so input already pending is
// handled before it.
void host_gather_events() {
  backend().gather_events();
  host_end_signal_events();
}
bool host_next_event(HostEvent& e) {
  if (g_queue.empty()) return false;
  e = g_queue.front();
  g_queue.pop_front();
  return true;
}
bool host_character_waiting() { return !g_queue.empty() && g_queue.front().kind == HostEventKind::character; }
void host_idle() { backend().idle(); }

// The range check must come first, because the headless backend indexes an array with the key.
bool host_key_down(uint16_t key) { return key < kKeyCodes && backend().key_down(key); }
bool host_any_key_down() { return backend().any_key_down(); }
uint32_t host_modifier_keys() { return backend().modifier_keys(); }
bool host_minimised() { return backend().minimised(); }
void host_window_minimise() { backend().minimise(); }
void host_mouse(int32_t& x, int32_t& y, uint32_t& buttons) { backend().mouse(x, y, buttons); }
void host_mouse_warp(int32_t x, int32_t y) { backend().mouse_warp(x, y); }
void host_cursor_show(bool shown) { backend().cursor_show(shown); }
void host_joysticks_open() { backend().joysticks_open(); }
void host_joystick_read(int n, HostJoystick& state) {
  if (n < 0 || n > 1) {
    state = HostJoystick{};
    return;
  }
  backend().joystick_read(n, state);
}
void host_present(const uint16_t* pixels, int width, int height, int pitch) {
  // The pitch counts pixels, not bytes, so a value below the width cannot describe whole rows.
  if (!pixels || width <= 0 || height <= 0 || pitch < width) return;
  backend().present(pixels, width, height, pitch);
}
void host_clipboard_set(std::string_view latin1) { backend().clipboard_set(latin1); }
std::string host_clipboard_get() { return backend().clipboard_get(); }
int host_message_box(std::string_view title, std::string_view text, const std::string* buttons, int button_count) {
  return backend().message_box(title, text, buttons, button_count);
}
void host_wait_vertical_blank() { backend().wait_vertical_blank(); }

// A fixed answer, 21, that does not depend on the backend or the desktop.
uint32_t host_display_modes() { return 1u | 4u | 16u; }

// ---------------------------------------------------------------------------

HostRect letterbox_rect(int pic_w, int pic_h, int out_w, int out_h, bool integer_scaling) {
  // Catches zero sizes before the divisions below; the whole output is returned, with negative
  // sizes raised to 0.
  if (pic_w <= 0 || pic_h <= 0 || out_w <= 0 || out_h <= 0) return {0, 0, std::max(out_w, 0), std::max(out_h, 0)};
  int w, h;
  // An output smaller than the picture has no whole multiple and falls through to the proportional
  // cases. For 640 x 480 in 1920 x 1080, k is min(3, 2) = 2, giving 1280 x 960 at (320, 60).
  if (integer_scaling && out_w >= pic_w && out_h >= pic_h) {
    const int k = std::min(out_w / pic_w, out_h / pic_h);
    w = pic_w * k;
    h = pic_h * k;
  } else if (int64_t(out_w) * pic_h <= int64_t(out_h) * pic_w) {
    // The width limits: full width, height from the aspect.
    w = out_w;
    // 640 x 480 in 1000 x 1000 becomes 1000 x 750 with bars of 125 above and below. The products
    // are 64-bit so that large sizes do not overflow.
    h = int(int64_t(out_w) * pic_h / pic_w);
  } else {
    // The height limits: 640 x 480 in 1920 x 1080 becomes 1440 x 1080, with 240 free on each side.
    h = out_h;
    w = int(int64_t(out_h) * pic_w / pic_h);
  }
  return {(out_w - w) / 2, (out_h - h) / 2, w, h};
}

// A positive setting is capped at 16 but not compared with the desktop. Otherwise 640 x 480 on
// 1920 x 1040 gives min(3, 2) = 2, and a desktop smaller than the picture still gives 1.
int window_scale_for(int pic_w, int pic_h, int desktop_w, int desktop_h, int scale_setting) {
  if (scale_setting > 0) return std::min(scale_setting, 16);
  if (pic_w <= 0 || pic_h <= 0) return 1;
  return std::max(1, std::min(desktop_w / pic_w, desktop_h / pic_h));
}

int window_fit_height(int desktop_h) {
  constexpr int kTitleBarRoom = 40;  // a title bar and the frame's edges
  return desktop_h - kTitleBarRoom;
}

int32_t joystick_axis_value(int32_t raw) {
  constexpr int32_t kFull = 32767;
  constexpr int32_t kDead = kFull * 1500 / 10000;  // 15 % in units of 1/10,000
  // Cutting -32768 to -32767 makes both directions symmetric, so each end reaches exactly 1000.
  const int32_t a = std::clamp(raw, -kFull, kFull);
  const int32_t m = a < 0 ? -a : a;
  if (m <= kDead) return 0;
  // Measured from the dead zone's edge (4915), so the value grows from 0 without a jump: raw 20000
  // gives 15085 * 1000 / 27852 = 541.
  const int32_t v = (m - kDead) * 1000 / (kFull - kDead);
  return a < 0 ? -v : v;
}

uint32_t joystick_hat_value(uint8_t hat) {
  // Bits: 1 up, 2 right, 4 down, 8 left.
  switch (hat & 15) {
    case 1: return 0;
    case 3: return 4500;
    case 2: return 9000;
    case 6: return 13500;
    case 4: return 18000;
    case 12: return 22500;
    case 8: return 27000;
    case 9: return 31500;
    // Centred (0) and contradictory positions such as up with down (5) end here.
    default: return 0xFFFFFFFFu;
  }
}

std::string latin1_to_utf8(std::string_view latin1) {
  std::string out;
  out.reserve(latin1.size());
  // The bytes must be unsigned: as negative chars, those from 0x80 up would pass the ASCII test.
  // Two bytes suffice for each of them; 0xE9 becomes 0xC3 0xA9.
  for (unsigned char c : latin1) {
    if (c < 0x80) {
      out += char(c);
    } else {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The lead byte sets how many continuation bytes follow and gives the top bits of the code point.
// Each output byte uses up at least one input byte, so the reserved size is enough.
std::string utf8_to_latin1(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    int extra = 0;
    uint32_t cp = c;
    if (c >= 0xF0 && c < 0xF8) {
      extra = 3;
      cp = c & 7;
    } else if (c >= 0xE0) {
      extra = 2;
      cp = c & 15;
    } else if (c >= 0xC0) {
      extra = 1;
      cp = c & 31;
    } else if (c >= 0x80) {
      out += '?';  // a stray continuation byte
      ++i;
      continue;
    }
    ++i;
    int k = 0;
    // Stops at the first byte that is not a continuation, which is then read as the start of the
    // next character: 0xC3 followed by "A" gives "?A".
    while (k < extra && i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) {
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
      ++i;
      ++k;
    }
    if (k < extra) {
      out += '?';
      continue;
    }
    // 0xC3 0xA9 yields 0xE9 and is kept; the euro sign, 0x20AC, has no 8-bit form here and becomes
    // "?".
    out += cp <= 0xFF ? char(cp) : '?';
  }
  return out;
}
