// The video layer: one video file decoded at a time on a thread of its own,
// its pictures scaled to the size the caller shows them at (RGB565) and its
// sound resampled to interleaved 16-bit stereo at the caller's rate.
// Built on FFmpeg's libavformat, libavcodec, libswscale and libswresample,
// whose headers stay inside this folder. Depends on nothing else.
#pragma once
#include <cstdint>
#include <string>

// Opens path and starts decoding ahead: pictures scaled to width x height
// (1..2048 each), sound at audio_rate Hz (0: the sound is not decoded).
// Closes a video opened before. False, with video_last_error, when the file
// cannot be opened or holds no video stream that can be decoded.
bool video_open(const std::string& path, int32_t width, int32_t height, int32_t audio_rate);
bool video_opened();
// Why the last video_open failed, for the message log.
const std::string& video_last_error();
// Stops the decoding thread and frees everything.
void video_close();

// The picture due at `seconds` from the start of the video: the last one
// whose time has come. Returns its number (0 for the first picture), or -1
// while none is due yet, or -2 once the video has ended (every picture shown
// and nothing more to decode). `pixels` then points to width x height RGB565
// pixels, row after row, valid until the next call. When the due picture has
// not been decoded yet, waits for it up to wait_ms milliseconds.
int32_t video_picture_at(double seconds, const uint16_t** pixels, int32_t wait_ms);

// Up to max_frames stereo frames of decoded sound (2 samples each) into out;
// returns how many were taken.
int32_t video_sound_take(int16_t* out, int32_t max_frames);
