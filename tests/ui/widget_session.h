// Test helper of the widget tests: a headless engine with an input script,
// the kit's panels.pcx and UI font, a 640 x 480 display wired to the 2D
// layer, and the canvas as it was last presented; canvas pictures compared
// with golden PNGs beside the tests.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/headless_session.h"
#include "scene/scene.h"
#include "support/golden.h"
#include "ui/ui.h"
#include "ui/widgets.h"

namespace widget_test {

// The last canvas shown on the front surface that was not blank: the screen
// of a dialog as the user saw it, before the dialog cleared it.
inline std::vector<uint8_t>& last_screen() {
  static std::vector<uint8_t> screen;
  return screen;
}
inline int& presents() {
  static int n = 0;
  return n;
}

// The engine's lock; locking the front buffer (presenting) also notes what
// the canvas shows.
inline bool test_lock(SurfaceKind which, Surface& s) {
  if (!ui_display_of_buffers().lock(which, s)) return false;
  if (which == SurfaceKind::front) {
    const uint8_t* c = canvas_pixels();
    if (std::any_of(c, c + kCanvasBytes, [](uint8_t b) { return b != 0; })) {
      last_screen().assign(c, c + kCanvasBytes);
      ++presents();
    }
  }
  return true;
}

// The engine's display hooks with that lock.
inline UiDisplay test_display() {
  UiDisplay d = ui_display_of_buffers();
  d.lock = test_lock;
  return d;
}

// Sessions alive: text is measured in the kit's UI font only inside one.
inline int& sessions_alive() {
  static int n = 0;
  return n;
}

class WidgetSession : public HeadlessSession {
 public:
  explicit WidgetSession(const std::string& script = "", HostIni ini = HostIni{}) : HeadlessSession(script, ini) {
    ++sessions_alive();
    text_assign(file_state.data_folder, test_support::kit_data_view());
    canvas_init();
    panels_load();
    fonts_forget();
    text_state_reset();
    display_create(640, 480);
    ui_display_set(test_display());
    controls_clear();
    ui_state.pointer_hidden = false;
    last_screen().clear();
    presents() = 0;
  }
  ~WidgetSession() {
    --sessions_alive();
    widgets_remove_hooks();
    ui_display_set(UiDisplay{});
    fonts_forget();
    ui_state.pointer_hidden = false;
  }
};

// The 8-bit canvas (or a saved copy of it) through the UI palette.
inline RgbImage canvas_image(const uint8_t* canvas) {
  RgbImage img;
  img.width = kCanvasWidth;
  img.height = kCanvasHeight;
  img.rgb.resize(size_t(kCanvasBytes) * 3);
  const uint8_t* pal = ui_palette();
  for (uint32_t i = 0; i < kCanvasBytes; ++i)
    for (int c = 0; c < 3; ++c) img.rgb[i * 3 + c] = pal[canvas[i] * 3 + c];
  return img;
}

inline std::string golden_path(const std::string& name) {
  return (std::filesystem::path(__FILE__).parent_path() / "golden" / (name + ".png")).string();
}

// Exact match: the canvas is made of palette indices, so any difference is a
// difference in what was drawn.
inline void expect_golden(const uint8_t* canvas, const std::string& name) {
  const test_support::GoldenResult r = test_support::golden_compare(canvas_image(canvas), golden_path(name), 0, 0);
  EXPECT_TRUE(r.ok) << name << ": " << r.message;
}

// The width of a text in the kit's UI font, as the widgets measure it.
inline int32_t width_of(std::string_view s) {
  if (sessions_alive() == 0) {
    WidgetSession measuring;
    return width_of(s);
  }
  const TextValue t = make_text(s);
  return text_width(t);
}

}  // namespace widget_test
