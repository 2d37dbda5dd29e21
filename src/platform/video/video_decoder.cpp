// Decoding ahead: a thread reads the file, decodes pictures into a small
// queue (already scaled to the size they are shown at) and sound into a ring
// of stereo frames, so that the engine's steps only copy what is due.
// Depends on FFmpeg's libraries and the C++ thread library.
#include "platform/video/video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Plays one video through a single global player shared by two threads. video_open sets up the
// FFmpeg objects and then starts decode_loop, which reads packets and passes decoded frames
// through drain to take_picture or take_sound. These fill a picture queue and a sound ring under
// the lock, and the engine empties them with video_picture_at and video_sound_take, waking the
// decoder when room appears. While the thread runs, the FFmpeg objects belong to it, so
// video_close must stop and join it before free_all.
constexpr int kQueuedPictures = 8;
// Bounds memory too: a 2048 x 2048 picture takes 8 MiB in RGB565, so a full queue holds 64 MiB.
constexpr int32_t kMaxSide = 2048;
// Two seconds of sound at the highest mixing rate.
constexpr int32_t kSoundRingFrames = 2 * 44100;

// The pixel buffer changes hands by swapping, both into the queue and out of it, so no picture is
// copied while the lock is held.
struct QueuedPicture {
  double seconds = 0;
  int32_t number = 0;
  std::vector<uint16_t> pixels;
};

struct VideoPlayer {
  bool opened = false;
  std::string last_error;
  // Set before the thread starts and left alone while it runs, so the decoder reads them without
  // the lock.
  int32_t width = 0, height = 0, audio_rate = 0;

  AVFormatContext* format = nullptr;
  AVCodecContext* video_codec = nullptr;
  AVCodecContext* audio_codec = nullptr;
  int video_stream = -1, audio_stream = -1;
  SwsContext* scaler = nullptr;
  SwrContext* resampler = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;

  std::thread thread;
  std::mutex lock;
  std::condition_variable room;  // the decoder waits here while both queues are full
  std::condition_variable decoded;  // a picture was queued, or the decoder ended
  double picture_time = 0.04;    // how long one picture is shown
  // Atomic because the decoder also tests it without the lock, between packets and frames.
  std::atomic<bool> stop{false};
  bool decoder_done = false;     // under lock

  // Pictures decoded and not yet shown, oldest first (under lock).
  QueuedPicture queue[kQueuedPictures];
  // The next free slot is (queue_first + queue_count) % kQueuedPictures: with first 6 and count 3,
  // slot 1.
  int queue_first = 0, queue_count = 0;
  int32_t pictures_decoded = 0;
  // The picture the engine shows now (owned by the engine's thread).
  QueuedPicture current;
  bool have_current = false;

  // Sound ring (under lock).
  std::vector<int16_t> sound;
  // Counted in stereo frames, so the samples of frame n lie at 2n and 2n + 1.
  int32_t sound_first = 0, sound_count = 0;
  std::vector<uint8_t*> sound_scratch;
};

VideoPlayer player;

void fail(const std::string& why) { player.last_error = why; }

AVCodecContext* open_codec(AVStream* stream) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return nullptr;
  AVCodecContext* c = avcodec_alloc_context3(codec);
  if (!c) return nullptr;
  if (avcodec_parameters_to_context(c, stream->codecpar) < 0 || avcodec_open2(c, codec, nullptr) < 0) {
    avcodec_free_context(&c);
    return nullptr;
  }
  return c;
}

// Must run while no decoder thread exists: after a failed open or after the join in video_close.
// It also copes with a half-finished open, since FFmpeg's free functions accept null. The counters
// go back to zero so that the next video numbers its pictures from 0.
void free_all() {
  sws_freeContext(player.scaler);
  player.scaler = nullptr;
  swr_free(&player.resampler);
  av_frame_free(&player.frame);
  av_packet_free(&player.packet);
  avcodec_free_context(&player.video_codec);
  avcodec_free_context(&player.audio_codec);
  avformat_close_input(&player.format);
  player.video_stream = player.audio_stream = -1;
  player.queue_first = player.queue_count = 0;
  player.sound_first = player.sound_count = 0;
  player.pictures_decoded = 0;
  player.have_current = false;
  player.decoder_done = false;
}

// The caller holds the lock. With sound, a full picture queue alone does not stop reading: the
// ring must also hold more than 44100 frames, so that sound does not run dry behind waiting
// pictures.
bool queues_full() {
  const bool pictures_full = player.queue_count == kQueuedPictures;
  const bool sound_full = player.audio_rate == 0 || player.sound_count > kSoundRingFrames / 2;
  return pictures_full && (sound_full || player.audio_codec == nullptr);
}

// Gives seconds from the stream's own start, or -1 without a time stamp. With a time base of
// 1/1000 and a start of 500, stamp 1500 gives 1.0.
double frame_seconds(const AVFrame* f, const AVStream* s) {
  int64_t t = f->best_effort_timestamp;
  if (t == AV_NOPTS_VALUE) t = f->pts;
  if (t == AV_NOPTS_VALUE) return -1;
  double start = s->start_time == AV_NOPTS_VALUE ? 0.0 : double(s->start_time) * av_q2d(s->time_base);
  return double(t) * av_q2d(s->time_base) - start;
}

// Called on the decoder thread for each decoded picture.
void take_picture(const AVFrame* f) {
  AVStream* s = player.format->streams[player.video_stream];
  // Reuses the scaler while size and format stay the same and builds a new one when they change in
  // mid-stream.
  player.scaler = sws_getCachedContext(player.scaler, f->width, f->height, AVPixelFormat(f->format), player.width,
                                       player.height, AV_PIX_FMT_RGB565LE, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!player.scaler) return;
  // Scaling goes into a local buffer before the lock is taken, so the engine does not wait for it.
  std::vector<uint16_t> pixels(size_t(player.width) * size_t(player.height));
  uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(pixels.data()), nullptr, nullptr, nullptr};
  int pitches[4] = {player.width * 2, 0, 0, 0};
  sws_scale(player.scaler, f->data, f->linesize, 0, f->height, planes, pitches);

  double seconds = frame_seconds(f, s);
  std::unique_lock<std::mutex> hold(player.lock);
  if (seconds < 0) {
    // No time stamp: the frame rate decides.
    const AVRational rate = av_guess_frame_rate(player.format, s, nullptr);
    // At 30000/1001 pictures a second, picture 30 falls at 30 * 1001 / 30000 = 1.001 seconds;
    // without a known rate, 25 a second is assumed.
    seconds = rate.num > 0 ? double(player.pictures_decoded) * rate.den / rate.num : player.pictures_decoded / 25.0;
  }
  // Waiting releases the lock, so the engine can take pictures meanwhile. The test for stop lets
  // video_close end the wait, and the picture in hand is then dropped.
  player.room.wait(hold, [] { return player.stop.load() || player.queue_count < kQueuedPictures; });
  if (player.stop) return;
  QueuedPicture& q = player.queue[(player.queue_first + player.queue_count) % kQueuedPictures];
  q.seconds = seconds;
  q.number = player.pictures_decoded++;
  q.pixels.swap(pixels);
  ++player.queue_count;
  player.decoded.notify_all();
}

void take_sound(const AVFrame* f) {
  if (!player.resampler) return;
  // An upper bound that includes samples still buffered in the resampler; swr_convert returns the
  // number really written.
  const int out_max = swr_get_out_samples(player.resampler, f->nb_samples);
  if (out_max <= 0) return;
  std::vector<int16_t> out(size_t(out_max) * 2);
  uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(out.data())};
  const int got = swr_convert(player.resampler, planes, out_max, const_cast<const uint8_t**>(f->extended_data),
                              f->nb_samples);
  if (got <= 0) return;
  std::lock_guard<std::mutex> hold(player.lock);
  for (int i = 0; i < got; ++i) {
    // Waiting here instead would stall the pictures too, as one thread decodes both.
    if (player.sound_count == kSoundRingFrames) break;  // the engine takes no sound: drop it
    const int32_t at = (player.sound_first + player.sound_count) % kSoundRingFrames;
    player.sound[size_t(at) * 2] = out[size_t(i) * 2];
    player.sound[size_t(at) * 2 + 1] = out[size_t(i) * 2 + 1];
    ++player.sound_count;
  }
}

// One packet can yield no frame or several, so frames are taken until the codec has no more to
// give. The single player.frame is reused, hence the unref after each.
void drain(AVCodecContext* c, bool video) {
  while (!player.stop && avcodec_receive_frame(c, player.frame) == 0) {
    if (video) take_picture(player.frame);
    else take_sound(player.frame);
    av_frame_unref(player.frame);
  }
}

void decode_loop() {
  while (!player.stop) {
    {
      std::unique_lock<std::mutex> hold(player.lock);
      player.room.wait(hold, [] { return player.stop.load() || !queues_full(); });
    }
    if (player.stop) break;
    const int r = av_read_frame(player.format, player.packet);
    // The end of the file and a read error both end decoding here; pictures already queued are
    // still shown.
    if (r < 0) break;
    const int index = player.packet->stream_index;
    if (index == player.video_stream) {
      if (avcodec_send_packet(player.video_codec, player.packet) == 0) drain(player.video_codec, true);
    } else if (index == player.audio_stream && player.audio_codec) {
      if (avcodec_send_packet(player.audio_codec, player.packet) == 0) drain(player.audio_codec, false);
    }
    av_packet_unref(player.packet);
  }
  // The pictures still held inside the decoder.
  if (!player.stop) {
    // A null packet tells the codec that no more input follows, so it releases the pictures it
    // kept back for reordering.
    avcodec_send_packet(player.video_codec, nullptr);
    drain(player.video_codec, true);
  }
  std::lock_guard<std::mutex> hold(player.lock);
  // Set under the lock so that a wait in video_picture_at cannot miss it; also reached after a
  // stop.
  player.decoder_done = true;
  player.decoded.notify_all();
}

// On failure both the codec and the resampler are null again, and video_open carries on with
// pictures alone.
bool open_sound(int32_t rate) {
  AVStream* s = player.format->streams[player.audio_stream];
  player.audio_codec = open_codec(s);
  if (!player.audio_codec) return false;
  AVChannelLayout stereo;
  av_channel_layout_default(&stereo, 2);
  AVChannelLayout in_layout;
  if (player.audio_codec->ch_layout.nb_channels > 0) av_channel_layout_copy(&in_layout, &player.audio_codec->ch_layout);
  else av_channel_layout_default(&in_layout, 2);
  const int r = swr_alloc_set_opts2(&player.resampler, &stereo, AV_SAMPLE_FMT_S16, rate, &in_layout,
                                    player.audio_codec->sample_fmt, player.audio_codec->sample_rate, 0, nullptr);
  av_channel_layout_uninit(&in_layout);
  av_channel_layout_uninit(&stereo);
  if (r < 0 || !player.resampler || swr_init(player.resampler) < 0) {
    swr_free(&player.resampler);
    avcodec_free_context(&player.audio_codec);
    return false;
  }
  return true;
}

}  // namespace

bool video_open(const std::string& path, int32_t width, int32_t height, int32_t audio_rate) {
  // Comes before the argument checks, so even a call that fails closes the earlier video.
  video_close();
  player.last_error.clear();
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
    fail("the picture size is out of range");
    return false;
  }
  av_log_set_level(AV_LOG_QUIET);
  if (avformat_open_input(&player.format, path.c_str(), nullptr, nullptr) < 0) {
    fail("the file cannot be opened as a video");
    // avformat_open_input frees its context on failure, so nothing is left for free_all.
    player.format = nullptr;
    return false;
  }
  if (avformat_find_stream_info(player.format, nullptr) < 0) {
    fail("the file holds no readable streams");
    free_all();
    return false;
  }
  player.video_stream = av_find_best_stream(player.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (player.video_stream < 0) {
    fail("the file holds no video stream");
    free_all();
    return false;
  }
  player.video_codec = open_codec(player.format->streams[player.video_stream]);
  if (!player.video_codec) {
    fail("the video stream cannot be decoded");
    free_all();
    return false;
  }
  player.width = width;
  player.height = height;
  player.audio_rate = audio_rate > 0 ? audio_rate : 0;
  if (player.audio_rate > 0) {
    player.audio_stream = av_find_best_stream(player.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // With -1 no packet matches the sound stream, and decode_loop skips its packets.
    if (player.audio_stream >= 0 && !open_sound(player.audio_rate)) player.audio_stream = -1;
  }
  player.packet = av_packet_alloc();
  player.frame = av_frame_alloc();
  if (!player.packet || !player.frame) {
    fail("out of memory");
    free_all();
    return false;
  }
  player.sound.assign(size_t(kSoundRingFrames) * 2, 0);
  {
    AVStream* s = player.format->streams[player.video_stream];
    const AVRational rate = av_guess_frame_rate(player.format, s, nullptr);
    player.picture_time = rate.num > 0 && rate.den > 0 ? double(rate.den) / rate.num : 0.04;
  }
  // Still true from an earlier video_close; it must be cleared before the thread starts, or
  // decode_loop would end at once.
  player.stop = false;
  player.opened = true;
  player.thread = std::thread(decode_loop);
  return true;
}

bool video_opened() { return player.opened; }

const std::string& video_last_error() { return player.last_error; }

void video_close() {
  if (!player.opened) return;
  {
    std::lock_guard<std::mutex> hold(player.lock);
    // Set under the lock so that the decoder cannot test it, miss the change and then sleep
    // through the notify below.
    player.stop = true;
  }
  player.room.notify_all();
  if (player.thread.joinable()) player.thread.join();
  free_all();
  player.opened = false;
}

int32_t video_picture_at(double seconds, const uint16_t** pixels, int32_t wait_ms) {
  if (!player.opened) return -2;
  bool took = false;
  bool ended = false;
  {
    std::unique_lock<std::mutex> hold(player.lock);
    // A picture is due that the decoder has not delivered yet: wait for it
    // as long as the caller allows.
    const auto behind = [seconds] {
      if (player.decoder_done || player.queue_count > 0) return false;
      return !player.have_current || player.current.seconds + player.picture_time <= seconds;
    };
    if (wait_ms > 0 && behind())
      player.decoded.wait_for(hold, std::chrono::milliseconds(wait_ms), [&] { return !behind(); });
    // Skips pictures whose time has passed: with 0.04, 0.08 and 0.12 queued and seconds at 0.10,
    // it ends on 0.08 and leaves 0.12.
    while (player.queue_count > 0) {
      QueuedPicture& q = player.queue[player.queue_first];
      // The first picture shows at once; the others when their time comes.
      if (player.have_current && q.seconds > seconds) break;
      player.current.seconds = q.seconds;
      player.current.number = q.number;
      // The buffer shown before goes into the queue slot, where the decoder later replaces it;
      // this is why an earlier pixel pointer is valid only until the next call.
      player.current.pixels.swap(q.pixels);
      player.have_current = true;
      player.queue_first = (player.queue_first + 1) % kQueuedPictures;
      --player.queue_count;
      took = true;
      if (player.current.seconds >= seconds) break;
    }
    ended = player.decoder_done && player.queue_count == 0;
  }
  if (took) player.room.notify_all();
  // Before the first picture arrives the answer is -1, or -2 if decoding ended without one.
  if (!player.have_current) return ended ? -2 : -1;
  // The last picture stays for one picture's time before the video ends.
  if (ended && !took && seconds >= player.current.seconds + player.picture_time) return -2;
  if (pixels) *pixels = player.current.pixels.data();
  return player.current.number;
}

int32_t video_sound_take(int16_t* out, int32_t max_frames) {
  if (!player.opened || !out || max_frames <= 0) return 0;
  int32_t n = 0;
  {
    std::lock_guard<std::mutex> hold(player.lock);
    // Takes what is there and never waits, so the caller has to handle a short count, 0 included.
    n = std::min(max_frames, player.sound_count);
    for (int32_t i = 0; i < n; ++i) {
      const int32_t at = (player.sound_first + i) % kSoundRingFrames;
      out[size_t(i) * 2] = player.sound[size_t(at) * 2];
      out[size_t(i) * 2 + 1] = player.sound[size_t(at) * 2 + 1];
    }
    player.sound_first = (player.sound_first + n) % kSoundRingFrames;
    player.sound_count -= n;
  }
  // Taking sound can bring the ring down to half or less, which lets a decoder waiting in
  // decode_loop read on.
  if (n > 0) player.room.notify_all();
  return n;
}
