// The test run: its preparation (globals, the two scene phases, the brains
// compiled, four warm-up passes), the step in its fixed order on the 150-tick
// schedule with pictures dropped when a step is late, the debug line, the
// ending that gives back the project's settings, and the run-result message.
// Depends on core (host input, automation, files, messages), the element
// records and scene settings, the brain compiler and runtime, the scene's
// fonts and sounds, the simulation's races, the 2D layer and the display.
#include "project/run_loop.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "brain/brain.h"
#include "core/arena.h"
#include "core/automation.h"
#include "core/config_files.h"
#include "core/dispatcher.h"
#include "core/element_record.h"
#include "core/files.h"
#include "core/host_input.h"
#include "core/resource_table.h"
#include "core/user_messages.h"
#include "platform/display/display.h"
#include "platform/host/host.h"
#include "project/project_file.h"
#include "project/settings_files.h"
#include "scene/scene.h"
#include "simulation/collisions.h"
#include "simulation/races.h"
#include "ui/ui.h"

namespace {

RunStatistics g_stats;
PictureRoutine g_picture = nullptr;
// The tick count at which the next step is due.
uint32_t g_next_step = 0;
// The player's steps while it runs a project, null in a test run.
const PlayerRunSteps* g_player = nullptr;

// What a run may change and gives back when it ends.
struct SavedSettings {
  // The run sets line 1 and the overlay flag; the fog and background
  // instructions change the scene settings. Both come back whole.
  KelpoIni kelpo;
  SceneSettings scene;
  void (*render_frame)() = nullptr;
  void (*next_tic_reset)() = nullptr;
  void (*debug_line)() = nullptr;
};
SavedSettings g_saved;
uint8_t g_saved_collisions[kCollisionFileSize];

// ---- Waiting for the next step --------------------------------------------------

// A wait sleeps until this many ticks before its deadline and polls the
// clock from there, in short sleeps, so a step starts within a fraction of a
// tick of its time without keeping a core busy.
constexpr int32_t kWakeMarginTicks = 2;
constexpr auto kPollSleep = std::chrono::microseconds(40);
constexpr uint64_t kNanosecondsPerTick = 1000000000ull / kTicksPerSecond;

// False once a sleep showed that the tick clock does not follow real time (a
// virtual clock that advances as it is read): sleeping would then only slow
// the run, so the wait polls the clock without sleeping.
bool g_clock_follows_real_time = true;

// Returns once the tick count has passed the deadline.
void wait_until_passed(uint32_t deadline) {
  for (;;) {
    const uint32_t now = ticks();
    const int32_t remaining = int32_t(deadline - now);
    if (remaining < 0) return;
    if (!g_clock_follows_real_time) continue;
    if (remaining > kWakeMarginTicks) {
      const uint32_t sleep_ticks = uint32_t(remaining - kWakeMarginTicks);
      std::this_thread::sleep_for(std::chrono::nanoseconds(sleep_ticks * kNanosecondsPerTick));
      // A real clock has moved on by at least the time slept (one tick less
      // for the rounding of both readings).
      if (int32_t(ticks() - now) + 1 < int32_t(sleep_ticks)) g_clock_follows_real_time = false;
    } else {
      std::this_thread::sleep_for(kPollSleep);
    }
  }
}

// ---- Pictures ----------------------------------------------------------------------

void draw_picture() {
  if (g_picture) g_picture();
  else run_picture();
  ++g_stats.pictures;
}

// The element's current resource is a frame picture.
bool shows_frame_picture(const ElementState& s) {
  const int slot = resource_index_of(s.current_picture);
  return slot >= 0 && resource_has_tag(resource_entry(slot), "d3f.");
}

// Frame pictures of elements that are on are drawn on the next two pictures,
// so that both display buffers hold them.
void frame_pictures_refresh() {
  const int32_t last = elements.last < kElements ? elements.last : kElements - 1;
  for (int32_t i = 0; i <= last; ++i) {
    ElementState& s = element_state(i);
    if ((s.flags & kFlagOn) && shows_frame_picture(s)) s.dimension[0] = 2;
  }
}

// The globals from base folder + "temp\globvars.dat": one decimal value per
// line, from global 0 to the last; missing lines read as 0.
void globals_load_for_run() {
  TextValue* path = text_take();
  text_copy(*path, file_state.base_folder);
  TextValue name = make_text("temp\\globvars.dat");
  text_append(*path, name);
  if (file_exists(*path)) {
    BrainRuntime& rt = brain_runtime();
    const int32_t first = rt.io_first, last = rt.io_last;
    rt.io_first = 0;
    rt.io_last = kGlobals - 1;
    globals_load_file(*path);
    rt.io_first = first;
    rt.io_last = last;
  }
  text_release(path);
}

void note_step() {
  const uint64_t t = ticks64();
  const uint64_t ns = host_counter();
  if (g_stats.steps == 0) {
    g_stats.first_step_tick = t;
    g_stats.first_step_ns = ns;
  }
  g_stats.last_step_tick = t;
  g_stats.last_step_ns = ns;
  ++g_stats.steps;
}

// The render pass's last drawing before the flip: the debug line, once a
// brain called debug.
void debug_line_when_shown() {
  if (brain_runtime().debug_shown) debug_line_draw();
}

// ---- The run -------------------------------------------------------------------------

void prepare() {
  flush_input();
  wait_mouse_release();
  run_state.run_active = true;

  g_saved.kelpo = settings_files.kelpo_ini;
  g_saved.scene = scene_settings;
  settings_files.kelpo_ini.overlay_flag = 1;
  text_assign(settings_files.kelpo_ini.line1, "0");

  brain_runtime_reset();
  if (g_player) {
    if (g_player->globals_load) g_player->globals_load();
  } else {
    globals_load_for_run();
  }
  brain_runtime().exit_code = kExitContinue;
  elements.start_of_run_variation = true;

  // The player shows its loading picture instead of the notices.
  if (!g_player) status_notice("Loading data, please wait...");
  scene_load_resources();
  if (!g_player) status_notice("Initializing objects, please wait...");
  scene_init_objects();
  if (!g_player) status_notice("Compiling brains, please wait...");
  compile_all_brains(elements.last + 1);
  if (!g_player) status_notice_close();
  if (g_player && g_player->after_compile) g_player->after_compile();

  canvas_clear();
  canvas_present();
  // The 2D overlay takes the screen size from the display mode; while a
  // project runs, sprites clip to their own rectangles.
  ui_state.overlay_project_running = true;
  sound_run_start();
  std::memcpy(g_saved_collisions, area_base(Area::collision_table), sizeof g_saved_collisions);
  font_select(true);

  g_saved.render_frame = brain_runtime_hooks.render_frame;
  g_saved.next_tic_reset = brain_runtime_hooks.next_tic_reset;
  brain_runtime_hooks.render_frame = draw_picture;
  brain_runtime_hooks.next_tic_reset = run_next_step_reset;
  g_saved.debug_line = scene_hooks.render_debug_line;
  scene_hooks.render_debug_line = debug_line_when_shown;

  // The warm-up passes see the joysticks as they are, as the steps do.
  joystick_poll(1);
  joystick_poll(2);
  automation_brains_start(true);
  for (int k = 0; k < 4; ++k) brain_pass();
  draw_picture();

  collision_run_prepare();
  canvas_present();
  frame_pictures_refresh();
  g_next_step = ticks() + kStepTicks;
}

// A brain whose pass did not end was stopped: the run ends with its name
// and the line it was at.
void stopped_brain_message() {
  const BrainStopReport& r = brain_stop_report();
  std::string name = "?";
  if (r.element >= 0 && r.element <= elements.last) name = text_string(field_get(text_values.element_table[r.element], 1, '|'));
  user_message("'" + name + "' brain STOPPED!|It ran for more than two seconds without ending, at line " +
                   std::to_string(r.line) + ".|The test run ends here.",
               " OK ");
}

void run_steps() {
  for (;;) {
    automation_step();
    note_step();
    pump_messages();
    take_key();
    const int32_t typed = input_state.key_scancode;
    race_update();
    collision_pass();
    joystick_poll(1);
    joystick_poll(2);
    automation_brains_start(false);
    brain_pass();
    if (brain_stop_report().stopped) {
      stopped_brain_message();
      break;
    }
    if (brain_runtime().exit_code != kExitContinue) break;
    // Escape ends a test run; in the player only a brain's exit does, or
    // the tic limit of an automated run, as exit(-3) would.
    if (typed == kScanEscape && !g_player) break;
    if (g_player && automation_tic_limit_reached()) {
      brain_runtime().exit_code = -3;
      break;
    }
    // A late step is followed at once by the next one, without a picture,
    // until the schedule is met again: game time never falls behind.
    if (automation_step_late(int32_t(ticks() - g_next_step) > 0)) {
      g_next_step += kStepTicks;
      continue;
    }
    wait_until_passed(g_next_step);
    g_next_step += kStepTicks;
    draw_picture();
  }
}

void finish() {
  // The front buffer still shows the run's last picture: a capture listed
  // for this tic is taken before the screen is cleared.
  automation_capture_now();
  canvas_present();
  font_select(false);
  ui_state.overlay_project_running = false;
  brain_runtime_hooks.render_frame = g_saved.render_frame;
  brain_runtime_hooks.next_tic_reset = g_saved.next_tic_reset;
  scene_hooks.render_debug_line = g_saved.debug_line;

  std::memcpy(area_base(Area::collision_table), g_saved_collisions, sizeof g_saved_collisions);
  elements.start_of_run_variation = false;
  scene_settings = g_saved.scene;
  settings_files.kelpo_ini = g_saved.kelpo;
  run_state.run_active = false;

  scene_teardown();
  wait_mouse_release();
  flush_input();
  routines::stop_task(0, 0, 0, 0, 0);
}

}  // namespace

void run_picture_routine_set(PictureRoutine routine) { g_picture = routine; }

const RunStatistics& run_statistics() { return g_stats; }

void run_next_step_reset() { g_next_step = ticks() + kStepTicks; }

void test_run() {
  g_stats = RunStatistics{};
  g_clock_follows_real_time = true;
  prepare();
  run_steps();
  finish();
}

void player_run(const PlayerRunSteps& steps) {
  g_player = &steps;
  test_run();
  g_player = nullptr;
}

void run_picture() { render_pass(); }

void debug_line_draw() {
  const int32_t value = brain_runtime().debug_value;
  std::string text = "Debug value: ";
  text += text_string(int_to_text(value));
  text += " (HEX: 0x";
  text += text_string(int_to_hex(value));
  text += ")";
  // Rows 470 to 479, or as many more as the run's font needs.
  const int32_t glyph_rows = font_current().height;
  int32_t top = 470;
  if (glyph_rows > 0 && kCanvasHeight - 1 - glyph_rows < top) top = kCanvasHeight - 1 - glyph_rows;
  if (top < 0) top = 0;
  fill_rect(0, top, kCanvasWidth - 1, kCanvasHeight - 1, kColourBlack);
  const int32_t colour = ui_state.text_colour;
  text_colour_set(kColourWhite);
  write_text_at(make_text(text), 0, top);
  text_colour_set(colour);

  // The band goes over the picture on the back surface, opaque.
  if (!display_ready()) return;
  int32_t pitch = 0;
  uint16_t* pixels = display_lock(DisplayBuffer::back, pitch);
  if (!pixels) return;
  int32_t ox = 0, oy = 0;
  mode_offset(ui_display_mode(), ox, oy);
  const uint16_t* table = global_pixel_table();
  for (int32_t y = top; y < kCanvasHeight; ++y) {
    if (oy + y >= display_height()) break;
    const uint8_t* row = canvas_row(y);
    uint16_t* out = pixels + int64_t(oy + y) * pitch + ox;
    for (int32_t x = 0; x < kCanvasWidth && ox + x < display_width(); ++x) out[x] = table[row[x]];
  }
  display_unlock(DisplayBuffer::back);
}

void run_result_message() {
  const int32_t code = brain_runtime().exit_code;
  if (code == kExitContinue) return;
  std::string text;
  if (code == -2) text = "When compiled, exit to end screen";
  else if (code == -3) text = "When compiled, exit directly to Windows";
  else text = "When compiled, exit to sub-project " + text_string(int_to_text(code));
  user_message(text, " OK ");
}

void run_loop_tasks_fill(DispatcherTasks& tasks) {
  tasks.task[1] = test_run;
  tasks.run_result_message = run_result_message;
}
