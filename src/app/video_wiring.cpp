// Connects the brains' play statements to the video window.
// Depends on core (the video window) and the brain runtime's hooks.
#include "app/wiring.h"

#include "brain/brain_runtime.h"
#include "core/files.h"
#include "core/video_window.h"

namespace {

bool video_start(const TextValue& file, bool background, const VideoWindow& w) {
  return video_window_start(resolve_path(text_view(file)), background, w.left, w.top, w.width, w.height, w.repeat);
}

}  // namespace

void wire_video() {
  brain_runtime_hooks.video_start = video_start;
  brain_runtime_hooks.video_playing = video_window_playing;
  brain_runtime_hooks.video_stop = video_window_stop;
}
