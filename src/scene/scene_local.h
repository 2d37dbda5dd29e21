// Private helpers shared by the sources of the scene subsystem.
// Depends on scene/scene.h (and the scene library's box type).
#pragma once
#include <cstdint>

#include "scene/scene.h"

// Gives the most recent slot buffer back to the heap (a loader whose picture
// turned out unusable after its buffer was taken). Any other buffer stays.
void slot_buffer_return(uint8_t* p);

struct RmBox;
// Widens the box of an element (dimension words 0-2 the maxima, 3-5 the
// minima, in thousandths) so that it holds b, a box in scene units; an
// element outside the records is left alone.
void element_box_widen(int32_t element, const RmBox& b);
