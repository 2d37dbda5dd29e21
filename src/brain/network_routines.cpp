// The network brain functions that read the session's words: the machine
// number, a machine's status, the mismatch flag, the network mode and the
// host flag. The network layer fills their hooks; without it every one gives 0.
// Depends on the brain runtime's hooks only.
#include "brain/brain_runtime.h"

namespace routines {

int32_t machine_number(int32_t, int32_t, int32_t, int32_t, int32_t) {
  return brain_runtime_hooks.net_machine_number ? brain_runtime_hooks.net_machine_number() : 0;
}

int32_t machine_number_set(int32_t n, int32_t, int32_t, int32_t, int32_t) {
  if (brain_runtime_hooks.net_machine_number_set) brain_runtime_hooks.net_machine_number_set(n);
  return 0;
}

int32_t machine_status(int32_t n, int32_t, int32_t, int32_t, int32_t) {
  return brain_runtime_hooks.net_machine_status ? brain_runtime_hooks.net_machine_status(n) : 0;
}

int32_t network_mismatch(int32_t, int32_t, int32_t, int32_t, int32_t) {
  return brain_runtime_hooks.net_mismatch ? brain_runtime_hooks.net_mismatch() : 0;
}

int32_t network_mode(int32_t, int32_t, int32_t, int32_t, int32_t) {
  return brain_runtime_hooks.net_mode ? brain_runtime_hooks.net_mode() : 0;
}

int32_t host(int32_t, int32_t, int32_t, int32_t, int32_t) {
  return brain_runtime_hooks.net_host ? brain_runtime_hooks.net_host() : 0;
}

}  // namespace routines
