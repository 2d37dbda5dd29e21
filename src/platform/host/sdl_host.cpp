// The SDL2 backend: one resizable window whose picture is scaled with its
// aspect kept, keyboard and text events turned into key codes and 8-bit
// characters, mouse in picture pixels, joysticks, clipboard, message box.
// Depends on SDL2.
#include <SDL2/SDL.h>

#include <cstdio>
#include <ctime>
#include <vector>

#include "platform/host/sdl_local.h"

namespace {

struct Sdl {
  HostConfig config;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int pic_w = 640, pic_h = 480;
  bool minimised = false;
  bool full = false;     // the window covers its display (Alt+Enter or the fullscreen mode)
  SDL_Rect windowed{};   // the window's place and size to go back to from full screen
  bool has_picture = false;
  uint16_t last_key = 0;  // the key whose character a text event carries
  bool text_dropped = false;  // the last key down was pressed with Alt
  SDL_Joystick* joy[2] = {};
  HostJoystick joy_last[2] = {};
};
Sdl g;

// Gives the place of the picture in output pixels. Drawing and both mouse functions use it, so
// that clicks match what is on screen. Without a usable renderer it is the picture at its own
// size.
HostRect output_rect() {
  int ow = 0, oh = 0;
  if (!g.renderer || SDL_GetRendererOutputSize(g.renderer, &ow, &oh) != 0) return {0, 0, g.pic_w, g.pic_h};
  return letterbox_rect(g.pic_w, g.pic_h, ow, oh, g.config.integer_scaling);
}

// Output pixels per window point (above 1 on high-DPI screens).
void output_per_point(double& sx, double& sy) {
  int ww = 0, wh = 0, ow = 0, oh = 0;
  // Set before the early returns, because mouse_warp divides by these factors.
  sx = sy = 1.0;
  if (!g.window || !g.renderer) return;
  SDL_GetWindowSize(g.window, &ww, &wh);
  if (SDL_GetRendererOutputSize(g.renderer, &ow, &oh) != 0 || ww <= 0 || wh <= 0) return;
  // A window 640 points wide with 1280 output pixels gives 2.0.
  sx = double(ow) / ww;
  sy = double(oh) / wh;
}

// Draws the stored texture again, so an exposed or resized window needs no new frame from the
// engine.
void render() {
  if (!g.renderer) return;
  SDL_SetRenderDrawColor(g.renderer, 0, 0, 0, 255);
  // Clears the whole output, which also blanks the bars beside the picture.
  SDL_RenderClear(g.renderer);
  if (g.texture && g.has_picture) {
    const HostRect r = output_rect();
    // Whole multiples stay sharp with nearest sampling; other sizes are
    // smoothed so that no column is doubled at random.
    const bool whole = r.w % g.pic_w == 0 && r.h % g.pic_h == 0;
    // A 640x480 picture shown at 1280x960 uses nearest sampling; at 1000x750 it is smoothed.
    SDL_SetTextureScaleMode(g.texture, whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    const SDL_Rect dst{r.x, r.y, r.w, r.h};
    SDL_RenderCopy(g.renderer, g.texture, nullptr, &dst);
  }
  SDL_RenderPresent(g.renderer);
}

// A texture cannot change its size, so each new picture size needs a new one. Its contents are
// undefined until the first upload; clearing has_picture makes render show black until then.
bool make_texture() {
  if (g.texture) SDL_DestroyTexture(g.texture);
  g.texture = SDL_CreateTexture(g.renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, g.pic_w, g.pic_h);
  g.has_picture = false;
  return g.texture != nullptr;
}

// Full screen is the window itself, without its frame, placed over its whole
// display by the engine: no window manager has to honour a request for it
// (without one the window would keep its size while the picture was drawn
// for the display's), and going back gives the window its frame, place and
// size again. The picture stays whole, letterboxed, both ways.
void fullscreen_set(bool on) {
  if (!g.window || on == g.full) return;
  if (on) {
    SDL_GetWindowPosition(g.window, &g.windowed.x, &g.windowed.y);
    SDL_GetWindowSize(g.window, &g.windowed.w, &g.windowed.h);
    SDL_Rect bounds{0, 0, g.windowed.w, g.windowed.h};
    const int display = SDL_GetWindowDisplayIndex(g.window);
    SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds);
    SDL_SetWindowBordered(g.window, SDL_FALSE);
    SDL_SetWindowPosition(g.window, bounds.x, bounds.y);
    SDL_SetWindowSize(g.window, bounds.w, bounds.h);
    SDL_RaiseWindow(g.window);
  } else {
    SDL_SetWindowBordered(g.window, SDL_TRUE);
    SDL_SetWindowSize(g.window, g.windowed.w, g.windowed.h);
    SDL_SetWindowPosition(g.window, g.windowed.x, g.windowed.y);
  }
  g.full = on;
  render();
}

// The window's place file: "X Y WIDTH HEIGHT". A file that is missing or
// says something else leaves the place as it was.
void window_place_read(const std::string& path, int& x, int& y, int& w, int& h) {
  if (path.empty()) return;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return;
  int px, py, pw, ph;
  const bool ok = std::fscanf(f, "%d %d %d %d", &px, &py, &pw, &ph) == 4 && pw > 0 && ph > 0 && pw <= 16384 &&
                  ph <= 16384 && px > -16384 && px < 16384 && py > -16384 && py < 16384;
  std::fclose(f);
  if (!ok) return;
  x = px;
  y = py;
  w = pw;
  h = ph;
}

void window_place_write(const std::string& path, int x, int y, int w, int h) {
  const std::string temp = path + ".new";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return;
  const bool ok = std::fprintf(f, "%d %d %d %d\n", x, y, w, h) > 0;
  if (std::fclose(f) == 0 && ok) std::rename(temp.c_str(), path.c_str());
  else std::remove(temp.c_str());
}

bool window_create(std::string_view title, int width, int height, std::string& message) {
  if (g.window) return true;
  g.pic_w = width > 0 ? width : 640;
  g.pic_h = height > 0 ? height : 480;
  SDL_Rect desk{0, 0, 1280, 1024};
  if (SDL_GetDisplayUsableBounds(0, &desk) != 0) SDL_GetDisplayBounds(0, &desk);
  // Leave room for the window's title bar when fitting the desktop.
  const int k = window_scale_for(g.pic_w, g.pic_h, desk.w, window_fit_height(desk.h), g.config.scale);
  const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  const std::string t(title);
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, w = g.pic_w * k, h = g.pic_h * k;
  window_place_read(g.config.place_file, x, y, w, h);
  g.window = SDL_CreateWindow(t.c_str(), x, y, w, h, flags);
  if (!g.window) {
    message = std::string("The window cannot be created: ") + SDL_GetError();
    return false;
  }
  g.renderer = SDL_CreateRenderer(g.window, -1, SDL_RENDERER_ACCELERATED);
  if (!g.renderer) g.renderer = SDL_CreateRenderer(g.window, -1, SDL_RENDERER_SOFTWARE);
  if (!g.renderer || !make_texture()) {
    message = std::string("The display cannot be created: ") + SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(g.window, 160, 120);
  SDL_StartTextInput();
  g.full = false;
  if (g.config.mode == HostMode::fullscreen) fullscreen_set(true);
  render();
  return true;
}

// An unchanged size returns early and keeps the picture. A real change drops it until the next
// present.
void picture_size(int width, int height) {
  if (width <= 0 || height <= 0 || (width == g.pic_w && height == g.pic_h)) return;
  g.pic_w = width;
  g.pic_h = height;
  if (g.renderer) make_texture();
}

void close_host() {
  if (g.window && !g.config.place_file.empty()) {
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(g.window, &x, &y);
    SDL_GetWindowSize(g.window, &w, &h);
    window_place_write(g.config.place_file, x, y, w, h);
  }
  for (auto& j : g.joy)
    if (j) {
      SDL_JoystickClose(j);
      j = nullptr;
    }
  if (g.texture) SDL_DestroyTexture(g.texture);
  if (g.renderer) SDL_DestroyRenderer(g.renderer);
  if (g.window) SDL_DestroyWindow(g.window);
  g.texture = nullptr;
  g.renderer = nullptr;
  g.window = nullptr;
  SDL_Quit();
}

void toggle_fullscreen() { fullscreen_set(!g.full); }

// The character a key gives by itself where the system sends no text:
// Enter, Backspace, Tab, Escape and Ctrl with a letter.
uint8_t control_character(const SDL_Keysym& k) {
  switch (k.scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return 13;
    case SDL_SCANCODE_BACKSPACE: return 8;
    case SDL_SCANCODE_TAB: return 9;
    case SDL_SCANCODE_ESCAPE: return 27;
    default: break;
  }
  // Ctrl+C gives 3, as 'c' is two after 'a'. Other keys return 0 and leave their character to the
  // text event.
  if ((k.mod & KMOD_CTRL) && k.sym >= SDLK_a && k.sym <= SDLK_z) return uint8_t(k.sym - SDLK_a + 1);
  return 0;
}

void gather_events() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        host_queue_push({HostEventKind::close_request, 0, 0});
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            host_queue_push({HostEventKind::activated, 0, 0});
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
            g.minimised = true;
            break;
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED:
          case SDL_WINDOWEVENT_SHOWN:
            g.minimised = false;
            render();
            break;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            render();
            break;
          case SDL_WINDOWEVENT_CLOSE:
            host_queue_push({HostEventKind::close_request, 0, 0});
            break;
          default:
            break;
        }
        break;
      case SDL_KEYDOWN: {
        const SDL_Keysym& k = e.key.keysym;
        const bool alt = (k.mod & KMOD_ALT) && !(k.mod & KMOD_CTRL);
        if (alt && (k.scancode == SDL_SCANCODE_RETURN || k.scancode == SDL_SCANCODE_KP_ENTER)) {
          if (!e.key.repeat) toggle_fullscreen();
          break;
        }
        const uint16_t key = sdl_scancode_key(k.scancode);
        // Keys pressed with Alt are system keys: neither they nor the text
        // the system sends for them reach the key ring.
        g.text_dropped = alt;
        if (!key || alt) break;
        g.last_key = key;
        host_queue_typed_key(key, control_character(k));
        break;
      }
      case SDL_TEXTINPUT: {
        if (g.text_dropped) break;
        const std::string text = utf8_to_latin1(e.text.text);
        for (unsigned char c : text) host_queue_push({HostEventKind::character, c, g.last_key});
        break;
      }
      default:
        break;
    }
  }
}

void idle() {
  // Pumping refreshes the key and mouse state but leaves the events queued for gather_events. The
  // short sleep keeps a waiting loop from using a full processor.
  SDL_PumpEvents();
  SDL_Delay(1);
}

// Searches from the held scancodes back to the key code, so any scancode that maps to the key
// counts. The state is as fresh as the last gather_events or idle.
bool key_down(uint16_t key) {
  int n = 0;
  const Uint8* state = SDL_GetKeyboardState(&n);
  for (int s = 0; s < n; ++s)
    if (state[s] && sdl_scancode_key(s) == key) return true;
  return false;
}

// Counts keys without a key code as well, and modifiers.
bool any_key_down() {
  int n = 0;
  const Uint8* state = SDL_GetKeyboardState(&n);
  for (int s = 0; s < n; ++s)
    if (state[s]) return true;
  return false;
}

uint32_t modifier_keys() {
  const SDL_Keymod m = SDL_GetModState();
  uint32_t r = 0;
  if (m & KMOD_SHIFT) r |= kModShift;
  if (m & KMOD_CTRL) r |= kModCtrl;
  if (m & KMOD_ALT) r |= kModAlt;
  return r;
}

// Asks the window too, as the event that sets the flag may still be waiting.
bool minimised() { return g.minimised || (g.window && (SDL_GetWindowFlags(g.window) & SDL_WINDOW_MINIMIZED)); }

// Rounds down for a positive b, where plain division rounds toward zero. With -640 and 1280 it
// gives -1, so a point just left of the picture is not taken for column 0.
int32_t floor_div(int64_t a, int64_t b) { return int32_t(a >= 0 ? a / b : -((-a + b - 1) / b)); }

void mouse(int32_t& x, int32_t& y, uint32_t& buttons) {
  int wx = 0, wy = 0;
  const Uint32 b = SDL_GetMouseState(&wx, &wy);
  buttons = ((b & SDL_BUTTON_LMASK) ? 1u : 0u) | ((b & SDL_BUTTON_RMASK) ? 2u : 0u);
  double sx, sy;
  output_per_point(sx, sy);
  const HostRect r = output_rect();
  if (r.w <= 0 || r.h <= 0) {
    x = y = 0;
    return;
  }
  // Window points become output pixels first, because the picture rectangle is in output pixels.
  const int64_t px = int64_t(wx * sx), py = int64_t(wy * sy);
  // With the picture at 160, 1280 wide and 640 columns, output pixel 800 gives column 320. The
  // result is not clamped: the bars give values below 0 or from pic_w up.
  x = floor_div((px - r.x) * g.pic_w, r.w);
  y = floor_div((py - r.y) * g.pic_h, r.h);
}

void mouse_warp(int32_t x, int32_t y) {
  if (!g.window) return;
  double sx, sy;
  output_per_point(sx, sy);
  const HostRect r = output_rect();
  // The centre of the picture pixel, in window points.
  const double px = r.x + (x + 0.5) * r.w / g.pic_w;
  // The half keeps rounding from landing on a neighbour. With 480 rows shown 720 high from the
  // top, row 1 goes to 2.25, cut to 2, which mouse reads as row 1. Its edge, 1.5, would be cut to
  // 1 and read as row 0.
  const double py = r.y + (y + 0.5) * r.h / g.pic_h;
  SDL_WarpMouseInWindow(g.window, int(px / sx), int(py / sy));
}

void cursor_show(bool shown) { SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE); }

void joysticks_open() {
  // Joysticks are started here, not with the video. On failure the handles stay null and
  // joystick_read reports an empty state.
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return;
  const int n = SDL_NumJoysticks();
  for (int i = 0; i < n && i < 2; ++i) g.joy[i] = SDL_JoystickOpen(i);
}

// n counts from 0 and must be 0 or 1, as it indexes the arrays directly.
void joystick_read(int n, HostJoystick& state) {
  SDL_Joystick* j = g.joy[n];
  if (!j) {
    state = HostJoystick{};
    return;
  }
  // Fetches fresh values, so a read does not depend on gather_events having run.
  SDL_JoystickUpdate();
  if (!SDL_JoystickGetAttached(j)) {
    state = g.joy_last[n];  // input lost: keep what was read before
    return;
  }
  HostJoystick s{};
  const int axes = SDL_JoystickNumAxes(j);
  // An axis the device lacks reads as 0, the centre.
  auto axis = [&](int a) { return a < axes ? int32_t(SDL_JoystickGetAxis(j, a)) : 0; };
  s.x = joystick_axis_value(axis(0));
  s.y = joystick_axis_value(axis(1));
  s.z = joystick_axis_value(axis(2));
  // Rotation axes in the device's own range, 0..65535, centred at 32768.
  s.rx = axes > 3 ? axis(3) + 32768 : 0;
  // A missing rotation axis stays 0, while a present one at rest gives 32768.
  s.ry = axes > 4 ? axis(4) + 32768 : 0;
  s.rz = axes > 5 ? axis(5) + 32768 : 0;
  const int hats = SDL_JoystickNumHats(j);
  for (int h = 0; h < 4; ++h) s.pov[h] = h < hats ? joystick_hat_value(SDL_JoystickGetHat(j, h)) : 0xFFFFFFFFu;
  const int buttons = SDL_JoystickNumButtons(j);
  // The button word has 32 bits, so further buttons are left out.
  for (int b = 0; b < buttons && b < 32; ++b)
    if (SDL_JoystickGetButton(j, b)) s.buttons |= 1u << b;
  g.joy_last[n] = s;
  state = s;
}

void present(const uint16_t* pixels, int width, int height, int pitch) {
  if (!g.renderer) return;
  // A frame of another size replaces the texture before the upload.
  if (width != g.pic_w || height != g.pic_h) picture_size(width, height);
  if (!g.texture) return;
  // pitch counts pixels of two bytes and SDL wants bytes: 640 becomes 1280. The pixels are copied,
  // so the caller may reuse its buffer.
  SDL_UpdateTexture(g.texture, nullptr, pixels, pitch * 2);
  g.has_picture = true;
  render();
}

void clipboard_set(std::string_view latin1) {
  const std::string u = latin1_to_utf8(latin1);
  SDL_SetClipboardText(u.c_str());
}

std::string clipboard_get() {
  char* t = SDL_GetClipboardText();
  std::string r = t ? utf8_to_latin1(t) : std::string();
  // SDL allocates the text, so it is released with SDL_free once converted.
  SDL_free(t);
  return r;
}

// Returns the number of the chosen button, counted from 1. A '|' in the text starts a new line.
int message_box(std::string_view title, std::string_view text, const std::string* buttons, int count) {
  std::string t(title), body(text);
  for (char& c : body)
    if (c == '|') c = '\n';
  std::vector<SDL_MessageBoxButtonData> data;
  std::vector<std::string> labels;
  for (int i = 0; i < count; ++i) {
    std::string l = buttons[i];
    while (!l.empty() && l.front() == ' ') l.erase(l.begin());
    while (!l.empty() && l.back() == ' ') l.pop_back();
    labels.push_back(l.empty() ? std::string("OK") : l);
  }
  if (labels.empty()) labels.push_back("OK");
  // Runs after the labels are complete, because data keeps pointers into them and a growing vector
  // would move the strings.
  for (size_t i = 0; i < labels.size(); ++i) {
    Uint32 flags = 0;
    if (i == 0) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    // Enter picks the first button and Escape the last; a single button gets both.
    if (i + 1 == labels.size()) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    data.push_back({flags, int(i + 1), labels[i].c_str()});
  }
  const SDL_MessageBoxData box{SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT,
                               g.window,
                               t.c_str(),
                               body.c_str(),
                               int(data.size()),
                               data.data(),
                               nullptr};
  int answer = 1;
  // A failed box, or one closed without a choice, counts as the first button.
  if (SDL_ShowMessageBox(&box, &answer) != 0 || answer < 1) answer = 1;
  render();  // the box may have covered the picture
  return answer;
}

void wait_vertical_blank() {
  // No blanking signal is visible through SDL: wait for the next 1/60 s.
  constexpr uint64_t kFrame = kHostCounterFrequency / 60;
  const uint64_t now = host_counter();
  // The next multiple of the frame length: 2.3 frames in, it waits 0.7 of a frame. Exactly on a
  // multiple it waits a whole one.
  const uint64_t next = (now / kFrame + 1) * kFrame;
  const uint64_t wait = next - now;
  timespec ts{time_t(wait / 1000000000ull), long(wait % 1000000000ull)};
  nanosleep(&ts, nullptr);
}

void minimise() {
  if (g.window) SDL_MinimizeWindow(g.window);
}

// Entries are matched by position and must follow the field order of HostBackend. Several share a
// signature, such as close_host, gather_events and idle, so a swap would still compile.
const HostBackend kSdl = {window_create, picture_size, close_host,    gather_events, idle,
                          key_down,      any_key_down, modifier_keys, minimised,     mouse,
                          mouse_warp,    cursor_show,  joysticks_open, joystick_read, present,
                          clipboard_set, clipboard_get, message_box,  wait_vertical_blank, minimise};

}  // namespace

const HostBackend& sdl_backend() { return kSdl; }

bool sdl_backend_start(const HostConfig& config, std::string& message) {
  // Forgets the old handles without closing them, so an earlier run must have gone through
  // close_host first.
  g = Sdl{};
  g.config = config;
  // Signals keep their ordinary meaning: the engine ignores close requests,
  // so SIGINT and SIGTERM must still end it.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Keeps the screensaver off while the program runs. Both hints are set before SDL_Init so that
  // they hold from the start.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    message = std::string("The window system cannot be used: ") + SDL_GetError();
    return false;
  }
  return true;
}
