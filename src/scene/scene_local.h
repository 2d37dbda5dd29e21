// Private helpers shared by the sources of the scene subsystem.
// Depends on scene/scene.h only.
#pragma once
#include <cstdint>

#include "scene/scene.h"

// Gives the most recent slot buffer back to the heap (a loader whose picture
// turned out unusable after its buffer was taken). Any other buffer stays.
void slot_buffer_return(uint8_t* p);
