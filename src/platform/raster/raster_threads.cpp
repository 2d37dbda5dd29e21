// The rasteriser's threads: a pool started at the first draw that uses it,
// which wakes for each draw or batch and sleeps again. The calling thread
// starts on the work at once; each pool thread joins in as it wakes, until
// the caller has finished its part, so a thread that wakes late costs the
// draw nothing. Threads wait a moment spinning and then block, so an idle
// pool costs nothing.
// Depends on raster_local.h and the standard library's threads.
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/raster/raster_local.h"

namespace raster {

void cpu_relax() {
#if defined(__SSE2__)
  _mm_pause();
#endif
}

namespace {

// Spins before blocking: a few microseconds, about what waking a sleeping
// thread costs; idle threads must not eat into the engine's share of a core.
constexpr int kSpins = 256;

// In Pool::inside_: set while no thread may join the routine; below it the
// pool threads running the routine now.
constexpr uint32_t kClosed = 0x80000000u;

class Pool {
 public:
  ~Pool() { stop(); }

  bool run(int threads, ThreadRoutine routine, void* context) {
    std::unique_lock<std::mutex> one_draw(busy_, std::try_to_lock);
    if (!one_draw.owns_lock()) return false;
    if (int(workers_.size()) != threads - 1) {
      stop();
      // New threads wait for the next generation from the one before this
      // draw, however late they start.
      const uint32_t before = generation_.load(std::memory_order_acquire);
      try {
        for (int k = 1; k < threads; ++k) workers_.emplace_back([this, k, before] { work(k, before); });
      } catch (...) {  // no threads to be had: draw alone
        stop();
        return false;
      }
    }
    routine_ = routine;
    context_ = context;
    threads_ = threads;
    inside_.store(0, std::memory_order_release);  // open to the pool's threads
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
    routine(context, 0, threads);
    // Threads that have not joined by now never will; wait for those inside.
    uint32_t now = inside_.fetch_or(kClosed, std::memory_order_acq_rel) | kClosed;
    for (int spin = 0; now != kClosed; ++spin) {
      if (spin < kSpins) cpu_relax();
      else inside_.wait(now, std::memory_order_acquire);
      now = inside_.load(std::memory_order_acquire);
    }
    return true;
  }

 private:
  void work(int thread, uint32_t seen) {
    for (;;) {
      uint32_t now = seen;
      for (int spin = 0; now == seen; ++spin) {
        if (spin < kSpins) cpu_relax();
        else generation_.wait(seen, std::memory_order_acquire);
        now = generation_.load(std::memory_order_acquire);
      }
      seen = now;
      if (quit_.load(std::memory_order_acquire)) return;
      // Join unless the caller is done already (then this wake-up is spent).
      uint32_t state = inside_.load(std::memory_order_relaxed);
      while (!(state & kClosed) &&
             !inside_.compare_exchange_weak(state, state + 1, std::memory_order_acquire, std::memory_order_relaxed)) {
      }
      if (state & kClosed) continue;
      routine_(context_, thread, threads_);
      if (inside_.fetch_sub(1, std::memory_order_acq_rel) == kClosed + 1) inside_.notify_one();
    }
  }

  void stop() {
    if (workers_.empty()) return;
    quit_.store(true, std::memory_order_release);
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
    quit_.store(false, std::memory_order_release);
  }

  std::mutex busy_;  // one draw at a time
  std::vector<std::thread> workers_;
  std::atomic<uint32_t> generation_{0};
  std::atomic<uint32_t> inside_{kClosed};
  std::atomic<bool> quit_{false};
  ThreadRoutine routine_ = nullptr;
  void* context_ = nullptr;
  int threads_ = 1;
};

Pool& pool() {
  static Pool p;
  return p;
}

std::atomic<int> g_threads{0};  // 0: not set yet

int default_threads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : (cores > 8 ? 8 : int(cores));
}

}  // namespace

bool run_on_threads(int threads, ThreadRoutine routine, void* context) {
  if (threads < 2 || threads > kMaxThreads) return false;
  return pool().run(threads, routine, context);
}

}  // namespace raster

void raster_threads_set(int count) {
  raster::g_threads.store(count <= 0 ? raster::default_threads() : (count > raster::kMaxThreads ? raster::kMaxThreads : count),
                          std::memory_order_relaxed);
}

int raster_threads() {
  int n = raster::g_threads.load(std::memory_order_relaxed);
  if (n == 0) {
    n = raster::default_threads();
    raster::g_threads.store(n, std::memory_order_relaxed);
  }
  return n;
}
