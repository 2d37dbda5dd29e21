// Fuzzes track files (.i3d) on arbitrary bytes: the loader takes the file
// as a track element's resource, and the element plays it forwards, looping
// and backwards from arbitrary play positions. No crash, no read outside
// the track's data, and nothing changed but the played element's velocity
// and spin and the track element's play position.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/core.h"
#include "fuzz_support.h"
#include "scene/scene.h"
#include "simulation/races.h"

namespace {

std::string g_file;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_init_once();
  if (g_file.empty()) g_file = fuzz_scratch_folder() + "track.i3d";
  // The first 8 bytes choose play positions; the rest is the file.
  uint32_t picks[2] = {0, 0};
  std::memcpy(picks, data, size < 8 ? size : 8);
  const uint8_t* body = size > 8 ? data + 8 : data;
  const size_t body_size = size > 8 ? size - 8 : 0;
  if (!fuzz_write_file(g_file, body, body_size)) return 0;

  resource_slots_reset();
  const int slot = 7;
  load_track(make_text(g_file), slot);
  ElementState& mover = element_state(0);
  ElementState& track = element_state(1);
  std::memset(&mover, 0, sizeof mover);
  std::memset(&track, 0, sizeof track);
  track.current_picture = resource_addr(slot);
  // Kept between runs: a fresh copy of this size each run costs more than
  // the run itself.
  static std::vector<uint8_t> others;
  others.assign(reinterpret_cast<uint8_t*>(&element_state(2)),
                reinterpret_cast<uint8_t*>(&element_state(2)) + 254 * sizeof(ElementState));
  const int32_t e = int32_t(element_ref(0)), t = int32_t(element_ref(1));
  routines::track_play_reset(t, int32_t(picks[0] % 4096), 0, 0, 0);
  for (int k = 0; k < 64; ++k) {
    routines::track_play(e, t, 0, 0, 0);
    routines::track_play_loop(e, t, 0, 0, 0);
    routines::track_play_back(e, t, 0, 0, 0);
  }
  // A play position written by a brain: any word at all.
  reinterpret_cast<uint32_t*>(&track)[36] = picks[1];
  routines::track_play(e, t, 0, 0, 0);
  routines::track_play_back(e, t, 0, 0, 0);
  if (std::memcmp(others.data(), &element_state(2), others.size()) != 0) std::abort();
  return 0;
}
