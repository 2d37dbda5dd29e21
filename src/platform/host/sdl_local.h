// Inside the host layer's SDL backend: the scancode table.
// Depends on host_local.h.
#pragma once
#include <cstdint>

#include "platform/host/host_local.h"

// The set-1 key code of an SDL scancode (0 for keys a PC keyboard lacks).
uint16_t sdl_scancode_key(int sdl_scancode);
