// Fuzzes the network packet reader on arbitrary bytes against a project of
// ten elements with mixed network words and a list of three shared globals:
// no crash, no read past the input, and a packet either taken whole or
// counted as malformed.
// fuzz-libs: glimmer_net
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_support.h"
#include "net/net.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_init_once();
  static bool ready = false;
  if (!ready) {
    elements.last = 9;
    for (int e = 0; e <= 9; ++e) element_state(e).network_flags = uint32_t(e * 0x123) & 0x7FF;
    run_state.network_list[0] = {1, 0};
    run_state.network_list[1] = {2, 1};
    run_state.network_list[2] = {3, 2};
    run_state.network_list_count = 3;
    network_consistency_compute();
    ready = true;
  }
  network_state_clear();
  network_state().mode = -1;
  network_apply_received();
  std::vector<uint8_t> copy(data, data + size);
  // The fuzzer's first four bytes usually miss the consistency value; put it
  // in place half of the time so that the reader's later checks are reached.
  if (copy.size() >= 4 && (copy[0] & 1)) {
    for (int k = 0; k < 4; ++k) copy[size_t(k)] = uint8_t(run_state.network_consistency >> (8 * k));
  }
  const uint32_t malformed = network_state().packets_malformed;
  const bool taken = network_packet_take(copy.empty() ? nullptr : copy.data(), copy.size());
  if (taken == (network_state().packets_malformed != malformed)) std::abort();
  if (!taken && network_state().packets_received != 0) std::abort();
  return 0;
}
