// The kit's WAVE writer: 16-bit mono PCM RIFF files. Standard library only.
#pragma once
#include <cstdint>
#include <vector>

#include "kitdata/kitdata.h"

namespace kitdata {

// A RIFF WAVE file of 16-bit signed mono samples at rate samples per second.
Bytes wave_file(const std::vector<int16_t>& samples, uint32_t rate);

}  // namespace kitdata
