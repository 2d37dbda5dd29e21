// The brain-pass workload as straight C++ (the practical limit): the same
// behaviour over the records, calling the engine's friction_xz,
// velocity_update and distance, which live in another file.
#pragma once

void cpp_peer_tics(int tics);
