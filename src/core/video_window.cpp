// The video window over the video layer: the play clock, the repeats, the
// picture drawn into the display and the sound fed to the audio stream.
// Depends on the video, display and audio layers, host input and automation.
#include "core/video_window.h"

#include <algorithm>
#include <vector>

#include "core/automation.h"
#include "core/host_input.h"
#include "platform/audio/audio.h"
#include "platform/display/display.h"
#include "platform/video/video.h"

namespace {

// Steps of an automated run per second of foreground video.
constexpr int32_t kStepsPerSecond = 30;

struct VideoWindowState {
  bool playing = false;
  bool background = false;
  std::string path;
  int32_t left = 0, top = 0, width = 0, height = 0;
  int32_t repeats_left = 0;
  uint64_t start_tick = 0;    // the start of the current pass
  uint64_t first_tick = 0;    // the start of the first pass
  int32_t shown = -1;        // the number of the picture on screen
  int64_t steps_counted = 0;  // foreground: automated steps passed so far
  std::vector<int16_t> sound;
};

VideoWindowState video_state;

void log_refusal(const std::string& path, const std::string& why) {
  if (automation_logging()) automation_log("video: " + path + ": " + why + "; nothing played");
}


// How long a step may wait for a picture the decoder has not delivered: in
// the foreground the video is all there is; in the background the game must
// go on; on the virtual clock of automated runs the video keeps its place
// whatever the machine's speed.
int32_t decode_wait_ms() {
  if (automation_clock_virtual()) return 2000;
  return video_state.background ? 5 : 100;
}

// The video's clock. On the virtual clock of automated runs a foreground
// video counts one step per call instead, so that each step shows the
// picture of its 1/30 s however the engine waits between calls.
bool counts_steps() { return !video_state.background && automation_clock_virtual(); }

uint64_t video_ticks() {
  if (counts_steps()) return video_state.first_tick + uint64_t(video_state.steps_counted) * (kTicksPerSecond / kStepsPerSecond);
  return ticks64();
}

double seconds_played() { return double(video_ticks() - video_state.start_tick) / kTicksPerSecond; }

bool open_pass() {
  if (!video_open(video_state.path, video_state.width, video_state.height, audio_rate())) return false;
  video_state.start_tick = video_ticks();
  video_state.shown = -1;
  return true;
}

void feed_sound() {
  if (!audio_stream_opened()) {
    // Without a sound device the decoder is not asked for sound at all.
    return;
  }
  const int32_t room = audio_stream_room();
  if (room <= 0) return;
  video_state.sound.resize(size_t(room) * 2);
  const int32_t got = video_sound_take(video_state.sound.data(), room);
  if (got > 0) audio_stream_feed(video_state.sound.data(), got);
}

// The picture copied into the buffer's rectangle, clipped to the buffer.
void draw_picture(DisplayBuffer buffer, const uint16_t* pixels) {
  if (!display_ready()) return;
  int32_t pitch = 0;
  uint16_t* out = display_lock(buffer, pitch);
  if (!out) return;
  const int32_t x1 = std::max(0, video_state.left);
  const int32_t y1 = std::max(0, video_state.top);
  const int32_t x2 = std::min(display_width(), video_state.left + video_state.width);
  const int32_t y2 = std::min(display_height(), video_state.top + video_state.height);
  for (int32_t y = y1; y < y2; ++y) {
    const uint16_t* row = pixels + size_t(y - video_state.top) * size_t(video_state.width);
    std::copy(row + (x1 - video_state.left), row + (x2 - video_state.left), out + int64_t(y) * pitch + x1);
  }
  display_unlock(buffer);
}

// Moves the video on; false once its last pass has ended.
bool advance(const uint16_t** pixels, bool* changed) {
  *changed = false;
  for (int tries = 0; tries < 2; ++tries) {
    const int32_t n = video_picture_at(seconds_played(), pixels, decode_wait_ms());
    if (n >= 0) {
      *changed = n != video_state.shown;
      video_state.shown = n;
      return true;
    }
    if (n == -1) return true;  // the first picture is still being decoded
    // The pass has ended: play it again while repeats are left.
    if (--video_state.repeats_left <= 0 || !open_pass()) return false;
  }
  return true;
}

}  // namespace

bool video_window_start(const std::string& path, bool background, int32_t left, int32_t top, int32_t width,
                        int32_t height, int32_t repeat) {
  video_window_stop();
  if (path.empty()) return false;
  if (width <= 0 || height <= 0) {
    log_refusal(path, "the video window has no area");
    return false;
  }
  video_state = VideoWindowState{};
  video_state.path = path;
  video_state.background = background;
  video_state.left = left;
  video_state.top = top;
  video_state.width = std::min(width, 2048);
  video_state.height = std::min(height, 2048);
  video_state.repeats_left = std::max(1, repeat);
  video_state.first_tick = ticks64();
  if (!open_pass()) {
    log_refusal(path, video_last_error());
    return false;
  }
  audio_stream_open();
  video_state.playing = true;
  return true;
}

bool video_window_playing() {
  if (!video_state.playing) return false;
  if (video_state.background) {
    // Drawn with the game's pictures; here only whether it still plays.
    return video_state.playing;
  }
  if (counts_steps()) ++video_state.steps_counted;
  const uint16_t* pixels = nullptr;
  bool changed = false;
  const bool more = advance(&pixels, &changed);
  feed_sound();
  if (changed && pixels) {
    draw_picture(DisplayBuffer::front, pixels);
    display_present();
  }
  // An automated run's input script and captures follow the video's time.
  const int64_t steps = int64_t((video_ticks() - video_state.first_tick) * kStepsPerSecond / kTicksPerSecond);
  if (counts_steps()) automation_step();
  else
    while (video_state.steps_counted < steps) {
      ++video_state.steps_counted;
      automation_step();
    }
  if (!more) video_window_stop();
  return more;
}

void video_window_overlay() {
  if (!video_state.playing || !video_state.background) return;
  const uint16_t* pixels = nullptr;
  bool changed = false;
  const bool more = advance(&pixels, &changed);
  feed_sound();
  if (pixels && video_state.shown >= 0) draw_picture(DisplayBuffer::back, pixels);
  if (!more) video_window_stop();
}

void video_window_stop() {
  if (!video_state.playing && !video_opened()) return;
  video_close();
  audio_stream_close();
  // The window goes: what lay under it is black until the game draws there.
  if (video_state.playing && display_ready()) {
    const DisplayRect r{video_state.left, video_state.top, video_state.left + video_state.width,
                        video_state.top + video_state.height};
    display_fill(DisplayBuffer::back, &r, 0);
    display_fill(DisplayBuffer::front, &r, 0);
  }
  video_state.playing = false;
  video_state.shown = -1;
}
