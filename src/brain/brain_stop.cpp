// Leaving a brain pass that does not end: a watch thread marks a pass that
// has run for more than two seconds; brain code then asks at every goto back and
// after every execute whether the run is to end (Escape typed, the window
// closed or a signal received, an automated run's tic limit) and returns at
// once when it is, so that the run can end with a message naming the brain.
// Depends on core (host input, automation, element records) and the brain state.
#include <time.h>

#include <atomic>
#include <thread>

#include "brain/brain.h"
#include "brain_runtime_local.h"
#include "core/automation.h"
#include "core/host_input.h"

namespace {

constexpr uint64_t kPassLimitNs = 2'000'000'000;
// A stuck pass looks at the window at most this often.
constexpr uint64_t kPollIntervalNs = 20'000'000;
constexpr uint64_t kWatchIntervalNs = 50'000'000;

uint64_t monotonic_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return uint64_t(t.tv_sec) * 1'000'000'000u + uint64_t(t.tv_nsec);
}

struct BrainStopState {
  // Written by the engine's thread, read by the watch thread.
  std::atomic<uint64_t> pass_started_ns{0};  // 0 outside a pass
  std::atomic<bool> watch_running{false};
  uint64_t last_poll_ns = 0;
  BrainStopReport report;
};

BrainStopState stop_state;

// The watch thread: it only ever sets the brain state's stop word, which
// brain code reads as one aligned 32-bit word.
void watch_loop() {
  uint32_t* word = &brain_runtime().stop_watch;
  for (;;) {
    timespec pause{0, long(kWatchIntervalNs)};
    nanosleep(&pause, nullptr);
    const uint64_t started = stop_state.pass_started_ns.load(std::memory_order_acquire);
    if (started != 0 && monotonic_ns() - started > kPassLimitNs) __atomic_store_n(word, 1u, __ATOMIC_RELEASE);
  }
}

void watch_start_once() {
  if (stop_state.watch_running.exchange(true)) return;
  std::thread(watch_loop).detach();
}

bool stop_wanted() {
  pump_messages();
  if (input_state.end_requested || automation_tic_limit_set()) return true;
  // Keys typed while the pass was stuck: Escape among them ends the run.
  for (int i = 0; i < 256; ++i) {
    take_key();
    if (input_state.key_scancode == 0) break;
    if (input_state.key_scancode == 1) return true;
  }
  return false;
}

}  // namespace

void brain_stop_pass_begin() {
  watch_start_once();
  stop_state.pass_started_ns.store(monotonic_ns(), std::memory_order_release);
}

void brain_stop_pass_end() {
  stop_state.pass_started_ns.store(0, std::memory_order_release);
  // A stopped run keeps the word set, so every brain leaves at its first
  // check until the run has ended.
  if (!stop_state.report.stopped) __atomic_store_n(&brain_runtime().stop_watch, 0u, __ATOMIC_RELEASE);
}

void brain_stop_watch_restart() {
  if (stop_state.pass_started_ns.load(std::memory_order_acquire) != 0)
    stop_state.pass_started_ns.store(monotonic_ns(), std::memory_order_release);
  if (!stop_state.report.stopped) __atomic_store_n(&brain_runtime().stop_watch, 0u, __ATOMIC_RELEASE);
}

const BrainStopReport& brain_stop_report() { return stop_state.report; }

void brain_stop_clear() {
  stop_state.report = BrainStopReport{};
  stop_state.last_poll_ns = 0;
  __atomic_store_n(&brain_runtime().stop_watch, 0u, __ATOMIC_RELEASE);
}

namespace routines {

int32_t brain_stop_poll(int32_t line, int32_t element, int32_t, int32_t, int32_t) {
  BrainStopState& st = stop_state;
  if (st.report.stopped) return 1;
  const uint64_t now = monotonic_ns();
  if (now - st.last_poll_ns < kPollIntervalNs) return 0;
  st.last_poll_ns = now;
  if (!stop_wanted()) return 0;
  st.report.stopped = true;
  st.report.element = element_index_of(uint32_t(element));
  st.report.line = line;
  return 1;
}

}  // namespace routines
