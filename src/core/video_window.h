// The video window: one video at a time, played from a file by the brains'
// play statements. In the foreground it takes the screen inside its
// rectangle until it has played its number of times; in the background it is
// drawn over each game picture while the run goes on. Its sound goes to the
// audio layer at the sound system's rate.
// Depends on the video, display and audio layers, host input and automation.
#pragma once
#include <cstdint>
#include <string>

// Opens the file and starts playing it in the rectangle (left, top, width,
// height) of the display, repeat times (at least once). Closes a video
// playing before. False when the file cannot be opened or decoded; an
// automated run's message log then says why.
bool video_window_start(const std::string& path, bool background, int32_t left, int32_t top, int32_t width,
                        int32_t height, int32_t repeat);
// Advances the video to the time that has passed: in the foreground the due
// picture is drawn and shown, and each 1/30 s of it is one step of an
// automated run. True while the video still plays.
bool video_window_playing();
// Draws a background video's due picture on the back buffer, before the
// flip of a game picture.
void video_window_overlay();
// Closes the video and its sound; nothing when none plays.
void video_window_stop();
