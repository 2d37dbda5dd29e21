// Fuzzes ground maps: arbitrary bytes loaded as a .m3d and queried by the
// ground and volume instructions at points spread over its grid (nothing may
// read outside the map's block; a chosen triangle lies in it), and arbitrary
// triangles built into maps by both methods, which must give the same bytes.
// The first byte selects the mode (the raw bytes as a map, a map spread from
// a short input, or triangles to build); the next eight give a query point.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/element_state.h"
#include "core/resource_table.h"
#include "fuzz_support.h"
#include "scene/ground.h"
#include "scene/scene.h"
#include "simulation/collisions.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

int32_t ref(int i) { return int32_t(element_ref(i)); }

void query_map(const uint8_t* data, size_t size, int32_t x0, int32_t z0) {
  resource_slots_reset();
  std::memset(element_states(), 0, sizeof(ElementState) * 4);
  std::memset(&resource_entry(1), 0, kResourceEntrySize);
  if (!load_ground_map_bytes(data, uint32_t(size), 1)) return;
  ElementState& boundary = element_state(1);
  boundary.current_picture = boundary.first_picture = resource_addr(1);
  routines::ground_set(ref(1), 0, 0, 0, 0);
  routines::volume_set(ref(1), 0, 0, 0, 0);
  check(collision_state.ground_element == element_ref(1) && collision_state.volume_element == element_ref(1));
  GroundMapView view;
  const bool usable = ground_map_view(resource_entry(1), view);
  const int32_t span = usable ? view.span : 1000;
  ElementState& e = element_state(0);
  const int32_t d[6] = {900, 500, 1200, -700, -500, -1100};
  std::memcpy(e.dimension, d, sizeof d);
  e.radius = 300;
  for (int i = -2; i <= 2; ++i)
    for (int j = -2; j <= 2; ++j) {
      const int32_t px = x0 + int32_t(int64_t(span) * i / 5), pz = z0 + int32_t(int64_t(span) * j / 5);
      const int32_t x = int32_t(uint32_t(px) * 512u), z = int32_t(uint32_t(pz) * 512u);
      ground_height(x, z, x0, 1000);
      if (collision_state.last_ground_triangle) {
        const uint8_t* t = reinterpret_cast<const uint8_t*>(collision_state.last_ground_triangle);
        check(usable && t >= view.block && t + sizeof(GroundTriangle) <= view.block + view.triangle_bytes);
      }
      check(volume_contains(x, z, z0, 100, -100) <= 1);
      e.position[0] = x, e.position[1] = z0, e.position[2] = z;
      e.velocity[0] = i * 3000, e.velocity[2] = j * 3000;
      e.rotation[0] = i * 9000, e.rotation[1] = j * 17000;
      routines::over_ground_slope(ref(0), 10, 500, 0, 0);
      routines::ground_slope(ref(0), 0, 0, 0, 0);
      routines::ground_color_rebound(ref(0), 2000 * 512, 0, 0, 0);
      routines::volume_rebound(ref(0), i == 0 ? 0 : 400 * 512, 0, 0, 0);
      routines::volume_slide(ref(0), 300 * 512, 0, 0, j == 0 ? -1 : j + 2);
    }
  routines::ground_set(0, 0, 0, 0, 0);
  routines::volume_set(0, 0, 0, 0, 0);
}

void compare_builds(const uint8_t* data, size_t size) {
  // The straightforward build tests all 16,384 cells per triangle: a few suffice.
  const int32_t count = int32_t(std::min<size_t>(size / sizeof(GroundTriangle), 4));
  const size_t capacity = kGroundHeaderBytes + size_t(count) * sizeof(GroundTriangle) + kGroundGridBytes + (1u << 20);
  // Two maps of exactly the capacity (a write past it is caught), made once
  // for each triangle count and cleared for every run: a fresh megabyte each
  // run cost more than the builds.
  static std::vector<uint8_t> kept[5][2];
  std::vector<uint8_t>& slow = kept[count][0];
  std::vector<uint8_t>& fast = kept[count][1];
  slow.resize(capacity);
  fast.resize(capacity);
  std::memset(slow.data(), 0, capacity);
  std::memset(fast.data(), 0, capacity);
  if (count > 0) {
    std::memcpy(slow.data() + kGroundHeaderBytes, data, size_t(count) * sizeof(GroundTriangle));
    std::memcpy(fast.data() + kGroundHeaderBytes, data, size_t(count) * sizeof(GroundTriangle));
  }
  const uint32_t a = ground_map_build(slow.data(), uint32_t(capacity), count, 5, 64, GroundMapMethod::reference);
  const uint32_t b = ground_map_build(fast.data(), uint32_t(capacity), count, 5, 64, GroundMapMethod::fast);
  check(a == b);
  check(a == 0 || std::memcmp(slow.data(), fast.data(), a) == 0);
  if (a == 0) return;
  // The map just built loads and answers queries too.
  query_map(fast.data(), a, 0, 0);
}

// A map of the right shape from a short input: the header as given (tag
// set), half the rest as triangles, every cell word taken in turn from the
// other half, which also follows the grid as the cell lists.
std::vector<uint8_t> spread_map(const uint8_t* data, size_t size) {
  GroundMapHeader h{};
  std::memcpy(&h, data, std::min(size, sizeof h));
  std::memcpy(h.tag, "d3m.", 4);
  const uint8_t* payload = data + std::min(size, sizeof h);
  const size_t n = size - std::min(size, sizeof h);
  const uint32_t t = uint32_t(n / 2 / sizeof(GroundTriangle) * sizeof(GroundTriangle));
  h.grid = h.triangles + t;
  const uint8_t* words = payload + t;
  const size_t word_bytes = n - t;
  std::vector<uint8_t> file(sizeof h + t + kGroundGridBytes + word_bytes);
  std::memcpy(file.data(), &h, sizeof h);
  if (t) std::memcpy(file.data() + sizeof h, payload, t);
  uint8_t* grid = file.data() + sizeof h + t;
  for (uint32_t k = 0; word_bytes >= 4 && k < kGroundGridBytes; k += 4)
    std::memcpy(grid + k, words + (k % (word_bytes & ~size_t(3))), 4);
  if (word_bytes) std::memcpy(grid + kGroundGridBytes, words, word_bytes);
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_init_once();
  if (size < 9 || size > (4u << 20)) return 0;
  int32_t x0, z0;
  std::memcpy(&x0, data + 1, 4);
  std::memcpy(&z0, data + 5, 4);
  // An exact-size copy, so that a read past the end is caught.
  std::vector<uint8_t> rest(data + 9, data + size);
  switch (data[0] % 3) {
    case 0:
      query_map(rest.data(), rest.size(), x0 >> 8, z0 >> 8);
      break;
    case 1:
      compare_builds(rest.data(), rest.size());
      break;
    default: {
      const std::vector<uint8_t> file = spread_map(rest.data(), rest.size());
      query_map(file.data(), file.size(), x0 >> 8, z0 >> 8);
    }
  }
  return 0;
}
