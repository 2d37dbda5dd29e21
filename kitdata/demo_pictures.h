// Picture helpers shared by the demo's and the kit's picture writers: a quick
// reduction of large pictures to 256 colours. Depends on pictures.h.
#pragma once
#include "kitdata/pictures.h"

namespace demo {

// The palette from a sample of every fourth pixel of every fourth row (median
// cut), every pixel then mapped to its nearest colour through a table of 6
// bits per channel, with an ordered dither when asked. Pixels equal to
// reserved_zero, when given, get index 0 (the transparent colour of sprites).
kitdata::Indexed quantise(const kitdata::Image& image, const kitdata::Rgb* reserved_zero = nullptr, bool dither = false);

}  // namespace demo
